#include "support/turn_desk.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>

namespace testsupport {

void TurnDesk::expectBearer(std::string token)
{
    std::lock_guard lock(mutex_);
    bearer_ = std::move(token);
}

void TurnDesk::script(int status, std::string body)
{
    std::lock_guard lock(mutex_);
    reply_ = {status, std::move(body)};
}

void TurnDesk::hold(bool on)
{
    {
        std::lock_guard lock(mutex_);
        hold_ = on;
        releasing_ = !on;
    }
    cv_.notify_all();
}

void TurnDesk::release() { hold(false); }

std::vector<TurnDesk::Asked> TurnDesk::asked()
{
    std::lock_guard lock(mutex_);
    return asked_;
}

std::size_t TurnDesk::askedCount() { return asked().size(); }

std::string TurnDesk::credentialFor(const std::string& secret, const std::string& user)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macSize = 0;
    HMAC(EVP_sha1(), secret.data(), int(secret.size()), reinterpret_cast<const unsigned char*>(user.data()), user.size(), mac,
         &macSize);
    std::string out(4 * ((macSize + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), mac, int(macSize));
    out.resize(std::size_t(written));
    return out;
}

TurnDesk::Minted TurnDesk::mint(const std::string& secret, const std::string& name)
{
    const auto expiry = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch() + std::chrono::hours(6))
                            .count();
    const std::string user = std::to_string(expiry) + ":" + name;
    return {user, credentialFor(secret, user)};
}

TurnDesk::Reply TurnDesk::answer(const std::string& keyId, const std::string& authorization, const std::string& body)
{
    std::unique_lock lock(mutex_);
    asked_.push_back({keyId, authorization, body});
    if (hold_) {
        cv_.wait(lock, [this] { return releasing_; });
    }
    if (!bearer_.empty() && authorization != "Bearer " + bearer_)
        return {401, R"({"success":false})"};
    return reply_;
}

} // namespace testsupport
