#pragma once
// The demo backend's accounts, one per role, and the tokens it issued to them.
// Passwords are made at random on a data folder's first start and kept in its
// "accounts.json" (owner-only), so a later start with the same folder prints the same.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace demobackend {

struct DemoAccount {
    std::string role; // "user", "reporter", "agency", "admin", "sales_manager"
    std::string email;
    std::string password;
};

class DemoAccounts {
public:
    static const std::vector<std::string>& roles();

    // Reads or makes the accounts file in `dataFolder`; false with `error` set.
    bool load(const std::string& dataFolder, std::string* error);
    std::vector<DemoAccount> all() const;

    // The role of the account these credentials sign in (e-mail in any case).
    std::optional<std::string> signIn(const std::string& email, const std::string& password) const;
    // Replaces the password of `role` when `current` is its password now, and keeps the
    // new one in the accounts file; false (nothing changed) otherwise.
    bool changePassword(const std::string& role, const std::string& current, const std::string& next);
    // 40 random hexadecimal digits from the kernel's random source.
    static std::string freshToken();
    // A fresh token for `role`; it stays valid while the server runs.
    std::string issue(const std::string& role);
    // The role a token was issued to; none for a token this server never issued.
    std::optional<std::string> roleOf(const std::string& token) const;

private:
    bool save(std::string* error) const;

    std::string path_;
    std::vector<DemoAccount> accounts_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> tokens_; // token -> role
};

} // namespace demobackend
