#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <memory>
#include <optional>

// Read-only tests over the signed-in user's map: roles, user type, reporter rights,
// facts for headers and menus, and the agency logo and frame facts. Nothing here
// calls the backend. With no user (signed out) every test is false and every fact
// has its default.
//
// These are client-side gates only; the backend enforces roles, blocks and rights on
// every call.
class UserRoles {
public:
    using Json = nlohmann::ordered_json;

    UserRoles() = default;
    // `user` is the user map (a JSON object) or null when nobody is signed in.
    explicit UserRoles(std::shared_ptr<const Json> user, bool agencyBlocked = false);

    bool signedIn() const;

    // ---- roles ("role") ----
    bool isAdmin() const;
    bool isSubAdmin() const;
    bool isDesigner() const;
    bool isReseller() const;
    bool isSalesManager() const;
    bool hasAdminPanelAccess() const; // any of the five roles above
    bool canManageUserList() const;   // admin, sub-admin, reseller or sales manager

    // ---- user type ("user_type") ----
    QString userType() const; // "user" when signed out or missing
    bool isReporter() const;
    bool isAgency() const;
    bool isDistributor() const; // agency whose can_create_agencies is exactly true

    // ---- reporter rights (every other user type has them all) ----
    bool canExportVideo() const; // reporters: unless can_export_video is exactly false
    bool canMakeNews() const;    // reporters: unless can_make_news is exactly false
    bool canSaveGallery() const; // reporters: only when can_save_gallery is exactly true

    // ---- facts ----
    QString userRole() const;  // "user" when signed out or missing
    QString userEmail() const; // empty when signed out or missing
    QString userName() const;
    std::optional<QString> userPreferredLanguage() const;
    std::optional<QString> userResellerKey() const;
    QString uploadAgencyKey() const; // agency: own id; others: parent_agency_id; "" when missing or "null"
    bool isAgencyBlocked() const;
    bool mustChangePassword() const;

    // ---- agency logo and frames ----
    bool isAgencyLogoManaged() const; // agency or reporter
    std::optional<QString> agencyLogoPath() const;
    bool isAgencyLogoLocked() const;
    bool isAgencyLogoBlocked() const;
    std::optional<QString> agencyLogoThumbPath() const;
    std::optional<QString> agencyLogoStudioJson() const;
    bool agencyLogoIsImage() const; // false only when agency_logo_is_image is exactly false
    int agencyLogoDurationMs() const; // 0 when missing or unreadable
    int agencyLogoMinScale() const;   // 0 when missing or unreadable
    int agencyFrameLimit() const;     // 15 when missing or not an integer

    // The text form of a JSON value as the user map's facts use it: a text as it is,
    // a number in decimal, true/false, "null" for null.
    static QString textOf(const Json& value);

private:
    const Json* field(const char* key) const;
    bool isExactly(const char* key, bool value) const;
    std::optional<QString> nonEmptyText(const char* key) const;
    std::optional<int> intOf(const char* key) const;
    bool roleIs(const char* role) const;

    std::shared_ptr<const Json> user_;
    bool agencyBlocked_ = false;
};
