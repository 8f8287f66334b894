/*
 * Answers questions about the signed-in user from a shared, read-only JSON map. Every key lookup
 * goes through field, which gives null when nobody is signed in or the key is missing, and the
 * typed helpers turn that null into false, nothing or a default. Wrongly typed values are
 * tolerated rather than raised, so each test decides for itself what a missing or odd value means.
 */
#include "app/services/user_roles.h"

#include <nlohmann/json.hpp>

UserRoles::UserRoles(std::shared_ptr<const Json> user, bool agencyBlocked)
    : user_(std::move(user))
    , agencyBlocked_(agencyBlocked)
{
}

// A user value that is not a JSON object counts as signed out, which lets field call find without
// checking the type again.
bool UserRoles::signedIn() const
{
    return user_ && user_->is_object();
}

// The pointer leads into the shared map and is valid only while this object, or another owner,
// holds it. A key that is present with a JSON null still gives a pointer, so callers test for null
// themselves.
const UserRoles::Json* UserRoles::field(const char* key) const
{
    if (!signedIn())
        return nullptr;
    auto it = user_->find(key);
    if (it == user_->end())
        return nullptr;
    return &*it;
}

// False for a missing key and for look-alikes such as 1 or "true", whichever value is asked for.
// Callers pick the default by negating or not: a missing can_export_video leaves export allowed, a
// missing can_save_gallery leaves saving refused.
bool UserRoles::isExactly(const char* key, bool value) const
{
    const Json* v = field(key);
    return v && v->is_boolean() && v->get<bool>() == value;
}

QString UserRoles::textOf(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// An empty text counts as missing, as does anything that is not a text.
std::optional<QString> UserRoles::nonEmptyText(const char* key) const
{
    const Json* v = field(key);
    if (!v || !v->is_string())
        return std::nullopt;
    QString text = QString::fromStdString(v->get<std::string>());
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Accepts integers and texts that hold one: 12 and " 12 " both give 12. The number 2.5 becomes the
// text "2.5", which toInt refuses, so the result is empty and the caller's default applies.
std::optional<int> UserRoles::intOf(const char* key) const
{
    const Json* v = field(key);
    if (!v || v->is_null())
        return std::nullopt;
    if (v->is_number_integer())
        return int(v->get<long long>());
    bool ok = false;
    const int n = textOf(*v).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

// The match is exact and case-sensitive, and a role that is not a text matches nothing.
bool UserRoles::roleIs(const char* role) const
{
    const Json* v = field("role");
    return v && v->is_string() && v->get<std::string>() == role;
}

bool UserRoles::isAdmin() const { return roleIs("admin"); }
bool UserRoles::isSubAdmin() const { return roleIs("sub_admin"); }
bool UserRoles::isDesigner() const { return roleIs("designer"); }
bool UserRoles::isReseller() const { return roleIs("reseller"); }
bool UserRoles::isSalesManager() const { return roleIs("sales_manager"); }

bool UserRoles::hasAdminPanelAccess() const
{
    return isAdmin() || isSubAdmin() || isDesigner() || isReseller() || isSalesManager();
}

// The same roles as hasAdminPanelAccess except the designer, who can open the panel but not manage
// users.
bool UserRoles::canManageUserList() const
{
    return isAdmin() || isSubAdmin() || isReseller() || isSalesManager();
}

QString UserRoles::userType() const
{
    const Json* v = field("user_type");
    if (!v || v->is_null())
        return QStringLiteral("user");
    return textOf(*v);
}

bool UserRoles::isReporter() const { return userType() == QLatin1String("reporter"); }
bool UserRoles::isAgency() const { return userType() == QLatin1String("agency"); }
bool UserRoles::isDistributor() const { return isAgency() && isExactly("can_create_agencies", true); }

// Someone who is not a reporter passes these three tests at once, and that includes nobody signed
// in, since userType is then "user".
bool UserRoles::canExportVideo() const { return !isReporter() || !isExactly("can_export_video", false); }
bool UserRoles::canMakeNews() const { return !isReporter() || !isExactly("can_make_news", false); }
bool UserRoles::canSaveGallery() const { return !isReporter() || isExactly("can_save_gallery", true); }

QString UserRoles::userRole() const
{
    const Json* v = field("role");
    if (!v || v->is_null())
        return QStringLiteral("user");
    return textOf(*v);
}

QString UserRoles::userEmail() const
{
    const Json* v = field("email");
    return v && !v->is_null() ? textOf(*v) : QString();
}

QString UserRoles::userName() const
{
    const Json* v = field("name");
    return v && !v->is_null() ? textOf(*v) : QString();
}

std::optional<QString> UserRoles::userPreferredLanguage() const
{
    const Json* v = field("preferred_language");
    if (!v || v->is_null())
        return std::nullopt;
    return textOf(*v);
}

std::optional<QString> UserRoles::userResellerKey() const
{
    const Json* v = field("reseller_key");
    if (!v || v->is_null())
        return std::nullopt;
    return textOf(*v);
}

// An id stored as the number 42 comes back as "42".
QString UserRoles::uploadAgencyKey() const
{
    const Json* v = field(isAgency() ? "id" : "parent_agency_id");
    if (!v)
        return {};
    const QString text = textOf(*v);
    // Catches a JSON null, which textOf turns into "null", and the literal text "null" as well.
    return text == QLatin1String("null") ? QString() : text;
}

bool UserRoles::isAgencyBlocked() const { return agencyBlocked_; }
bool UserRoles::mustChangePassword() const { return isExactly("must_change_password", true); }

bool UserRoles::isAgencyLogoManaged() const { return isAgency() || isReporter(); }
std::optional<QString> UserRoles::agencyLogoPath() const { return nonEmptyText("agency_logo_path"); }
// For an agency or reporter exactly one of locked and blocked is true, depending on whether a logo
// path is set; for other users both are false.
bool UserRoles::isAgencyLogoLocked() const { return isAgencyLogoManaged() && agencyLogoPath().has_value(); }
bool UserRoles::isAgencyLogoBlocked() const { return isAgencyLogoManaged() && !agencyLogoPath().has_value(); }
std::optional<QString> UserRoles::agencyLogoThumbPath() const { return nonEmptyText("agency_logo_thumb_path"); }
std::optional<QString> UserRoles::agencyLogoStudioJson() const { return nonEmptyText("agency_logo_studio"); }
bool UserRoles::agencyLogoIsImage() const { return !isExactly("agency_logo_is_image", false); }
int UserRoles::agencyLogoDurationMs() const { return intOf("agency_logo_duration_ms").value_or(0); }
int UserRoles::agencyLogoMinScale() const { return intOf("agency_logo_min_scale").value_or(0); }
int UserRoles::agencyFrameLimit() const { return intOf("agency_frame_limit").value_or(15); }
