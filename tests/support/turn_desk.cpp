#include "support/turn_desk.h"

#include <nlohmann/json.hpp>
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
    secret_.clear();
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

void TurnDesk::mintFor(std::string secret, std::vector<std::string> relayUrls, std::string stunUrl)
{
    std::lock_guard lock(mutex_);
    secret_ = std::move(secret);
    relayUrls_ = std::move(relayUrls);
    stunUrl_ = std::move(stunUrl);
}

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

// With the lock held.
std::string TurnDesk::_minted()
{
    const auto expiry = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch() + std::chrono::hours(6))
                            .count();
    const std::string user = std::to_string(expiry) + ":studio";
    nlohmann::json urls = nlohmann::json::array();
    if (!stunUrl_.empty())
        urls.push_back(stunUrl_);
    for (const std::string& url : relayUrls_)
        urls.push_back(url);
    return nlohmann::json{{"iceServers", {{"urls", urls}, {"username", user}, {"credential", credentialFor(secret_, user)}}}}
        .dump();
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
    if (!secret_.empty())
        return {201, _minted()};
    return reply_;
}

} // namespace testsupport
