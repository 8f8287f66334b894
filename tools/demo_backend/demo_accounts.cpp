/*
 * Keeps one demo account per role, with passwords held in a JSON file and sign-in tokens held in
 * memory. Loading reads the stored passwords, makes the ones that are lacking and writes the file
 * back, so the next start finds the same set. It takes no lock and therefore has to finish before
 * other threads use the object. After that the mutex guards accounts and tokens alike. Tokens are
 * not written to the file, so they end with the object.
 */
#include "demo_accounts.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <random>

#include "core/util/json_reader.h"

namespace demobackend {

namespace {

using Json = nlohmann::ordered_json;

// `alphabet` must not be empty, as size() - 1 would wrap around. The distribution includes both
// ends, hence the - 1.
std::string randomText(size_t length, const std::string& alphabet)
{
    std::random_device device; // the kernel's random source
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string out;
    for (size_t i = 0; i < length; ++i)
        out += alphabet[pick(device)];
    return out;
}

std::string lowered(std::string s)
{
    // The character goes through unsigned char because std::tolower is undefined for negative
    // values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Compares without stopping at the first differing character (a password's length
// is no secret here: they are all made 12 long).
bool sameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    // Collects the differing bits of all positions. One mismatch leaves a bit set, and no later
    // match can clear it.
    unsigned diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= unsigned(static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]));
    return diff == 0;
}

} // namespace

const std::vector<std::string>& DemoAccounts::roles()
{
    static const std::vector<std::string> all = {"user", "reporter", "agency", "admin", "sales_manager", "reseller"};
    return all;
}

bool DemoAccounts::load(const std::string& dataFolder, std::string* error)
{
    path_ = dataFolder + "/accounts.json";
    std::ifstream in(path_, std::ios::binary);
    std::string text;
    if (in)
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Without a readable value a null Json stands in, and each role then gets a new password.
    const Json stored = tarnwick::readJson(text, std::size_t(1) << 20).value_or(Json());
    accounts_.clear();
    for (const std::string& role : roles()) {
        DemoAccount a{role, role + "@demo.example", ""};
        if (stored.is_object() && stored.contains(role) && stored[role].is_string())
            a.password = stored[role].get<std::string>();
        // The alphabet leaves out l, o, I, O, 0 and 1, which are easily confused when a printed
        // password is typed in.
        if (a.password.empty())
            a.password = randomText(12, "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
        accounts_.push_back(a);
    }
    return save(error);
}

// Takes no lock itself: changePassword calls it with the mutex held, and std::mutex can't be
// locked twice by one thread.
bool DemoAccounts::save(std::string* error) const
{
    Json out = Json::object();
    for (const DemoAccount& a : accounts_)
        out[a.role] = a.password;
    // With this mask a new file has mode 0600 from the moment it is created. The chmod below
    // handles a file that already existed, whose mode opening does not change.
    const mode_t previous = ::umask(077);
    std::ofstream file(path_, std::ios::trunc);
    file << out.dump(2) << '\n';
    ::umask(previous);
    ::chmod(path_.c_str(), 0600);
    if (!file) {
        if (error)
            *error = "cannot write " + path_;
        return false;
    }
    return true;
}

bool DemoAccounts::changePassword(const std::string& role, const std::string& current, const std::string& next)
{
    std::lock_guard lock(mutex_);
    for (DemoAccount& a : accounts_)
        if (a.role == role && sameText(current, a.password)) {
            a.password = next;
            return save(nullptr);
        }
    return false;
}

// Hands out a copy made under the lock, so the caller can read it while a password changes.
std::vector<DemoAccount> DemoAccounts::all() const
{
    std::lock_guard lock(mutex_);
    return accounts_;
}

std::optional<std::string> DemoAccounts::signIn(const std::string& email, const std::string& password) const
{
    std::lock_guard lock(mutex_);
    // Only the typed address needs lowering, since the stored ones are built from lower-case role
    // names.
    for (const DemoAccount& a : accounts_)
        if (lowered(email) == a.email && sameText(password, a.password))
            return a.role;
    return std::nullopt;
}

std::string DemoAccounts::freshToken()
{
    // 40 digits of 4 bits each make 160 random bits.
    return randomText(40, "0123456789abcdef");
}

std::string DemoAccounts::issue(const std::string& role)
{
    // Made before locking, as it touches no shared state.
    const std::string token = freshToken();
    std::lock_guard lock(mutex_);
    tokens_[token] = role;
    return token;
}

std::optional<std::string> DemoAccounts::roleOf(const std::string& token) const
{
    std::lock_guard lock(mutex_);
    auto it = tokens_.find(token);
    return it == tokens_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

} // namespace demobackend
