// The organisation endpoints of the session service: agencies and their logos,
// sub-agencies, reporters and their rights, the catalogue content an agency opens to
// its reporters, referrals, edition records with their connected apps, and follow-ups.
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cmath>

#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_helpers.h"
#include "app/services/multipart_form.h"
#include "app/utils/query_string.h"

using endpoint::api;
using endpoint::object;
using endpoint::postOne;
using endpoint::putIfGiven;
using endpoint::text;
using endpoint::withId;
using Json = AuthService::Json;

namespace {

// Builds the two-key body shared by the small setters. The value arrives as Json, so its type on
// the wire is the one the caller passes: setReporterStatus sends true or false, setResellerStatus
// sends 1 or 0, and the integrations call sends a whole array. Changing an argument's type
// therefore changes the request.
QCoro::Task<Json> postPair(const char* path, const char* key, qint64 id, const char* valueKey, const Json& value)
{
    Json body = object();
    body[key] = id;
    body[valueKey] = value;
    return api().post(QLatin1String(path), std::move(body));
}

// `<owner key>`, is_image, duration_ms, min_scale, studio_json; image, then thumb.
QCoro::Task<Json> sendLogo(const char* path, const char* ownerKey, qint64 ownerId, const AgencyLogo& logo)
{
    MultipartForm form;
    // The scene length is held in seconds but sent as whole milliseconds. Rounding instead of
    // cutting keeps the nearest value: 2.5 becomes 2500, and 1.9996 gives 1999.6 and goes out as
    // 2000, where a plain cast would send 1999. The flag goes as the text 1 or 0, since form
    // fields carry text.
    form.field(ownerKey, ownerId)
        .field("is_image", logo.isImage ? QStringLiteral("1") : QStringLiteral("0"))
        .field("duration_ms", qint64(std::llround(logo.durationSeconds * 1000.0)))
        .field("min_scale", qint64(logo.minScale))
        .field("studio_json", logo.studioJson)
        .fileIfGiven("image", logo.image)
        .fileIfGiven("thumb", logo.thumbnail);
    return form.send(QLatin1String(path));
}

// Device resets of sub-agencies clear every platform.
QCoro::Task<Json> resetAllDevices(const char* path, const char* key, qint64 id)
{
    return postPair(path, key, id, "platform", "all");
}

Json organisationTextOrNull(const std::optional<QString>& value)
{
    // An absent value becomes JSON null, while a present but empty text stays an empty text, so
    // the backend can tell the two apart. The conversion to std::string yields UTF-8, which the
    // JSON library expects.
    return value ? Json(value->toStdString()) : Json(nullptr);
}

} // namespace

// ---- agencies ----

QCoro::Task<Json> AuthService::getAgencies(const QString& search)
{
    // An empty search leaves the parameter out, so the plain list path is requested. The text goes
    // through the query builder because it may hold spaces or signs that have a meaning in a URL.
    QueryString path(QStringLiteral("admin/agencies"));
    if (!search.isEmpty())
        path.form("search", search);
    return api().get(path);
}

// Each of the six keys is sent, with an empty text where the caller has none. Name, email,
// password, phone and reseller key are neighbouring texts of one type, so a swapped pair would
// compile unnoticed.
QCoro::Task<Json> AuthService::createAgency(const QString& name, const QString& email, const QString& password,
                                            const QString& phone, const QString& resellerKey, bool mayCreateAgencies)
{
    Json body = object();
    body["name"] = text(name);
    body["email"] = text(email);
    body["password"] = text(password);
    body["reseller_key"] = text(resellerKey);
    body["phone"] = text(phone);
    body["can_create_agencies"] = mayCreateAgencies;
    return api().post(QStringLiteral("admin/agency_create"), std::move(body));
}

// Email, password and reseller key are not part of this request. Name and phone cannot be left
// out, so a caller that changes just one of them has to pass the current value of the other.
QCoro::Task<Json> AuthService::updateAgency(qint64 agencyId, bool mayCreateAgencies, const QString& name,
                                            const QString& phone)
{
    Json body = object();
    body["agency_id"] = agencyId;
    body["name"] = text(name);
    body["phone"] = text(phone);
    body["can_create_agencies"] = mayCreateAgencies;
    return api().post(QStringLiteral("admin/agency_update"), std::move(body));
}

// No referrer is sent as the number 0, not as null and not by leaving the key out. For agency 5
// without a referrer the body holds agency_id 5 and refer_id 0, so a real referrer must not have
// the id 0.
QCoro::Task<Json> AuthService::setAgencyRefer(qint64 agencyId, std::optional<qint64> referrerId)
{
    return postPair("admin/set_agency_refer", "agency_id", agencyId, "refer_id", referrerId.value_or(0));
}

QCoro::Task<Json> AuthService::adminSetAgencyFrameLimit(qint64 agencyId, int limit)
{
    return postPair("admin/agency_frame_limit", "agency_id", agencyId, "limit", limit);
}

// Uses the same form as setSubAgencyLogo; just the path and the owner key differ. A change to the
// fields in sendLogo reaches both endpoints.
QCoro::Task<Json> AuthService::adminUploadAgencyLogo(qint64 agencyId, const AgencyLogo& logo)
{
    return sendLogo("admin/agency_logo", "agency_id", agencyId, logo);
}

QCoro::Task<Json> AuthService::adminDeleteAgencyLogo(qint64 agencyId)
{
    return postOne("admin/agency_logo_delete", "agency_id", agencyId);
}

// Changes the scale limit alone, without sending the images again.
QCoro::Task<Json> AuthService::adminSetAgencyLogoMinScale(qint64 agencyId, int minScale)
{
    return postPair("admin/agency_logo_min_scale", "agency_id", agencyId, "min_scale", minScale);
}

QCoro::Task<Json> AuthService::getAgencyReporters(qint64 agencyId)
{
    return api().get(QueryString(QStringLiteral("admin/agency_reporters")).number("agency_id", agencyId));
}

// Resets the device of one named platform. The sub-agency resets further down go through
// resetAllDevices instead and give the caller no choice of platform.
QCoro::Task<Json> AuthService::resetReporterDevice(const QString& platform, qint64 reporterId)
{
    return postPair("admin/reporter_reset_device", "reporter_id", reporterId, "platform", text(platform));
}

// ---- sub-agencies ----

QCoro::Task<Json> AuthService::getSubAgencies()
{
    return api().get(QStringLiteral("agency/sub_agencies"));
}

// The parameters are in alphabetical order, so the login id comes before the name, while the body
// starts with the name. All three are texts, and the compiler will not notice a mix-up.
QCoro::Task<Json> AuthService::createSubAgency(const QString& loginId, const QString& name, const QString& password)
{
    Json body = object();
    body["name"] = text(name);
    body["login_id"] = text(loginId);
    body["password"] = text(password);
    return api().post(QStringLiteral("agency/sub_agency_create"), std::move(body));
}

QCoro::Task<Json> AuthService::updateSubAgency(const QString& name, const QString& phone, qint64 subAgencyId)
{
    Json body = object();
    body["sub_agency_id"] = subAgencyId;
    body["name"] = text(name);
    body["phone"] = text(phone);
    return api().post(QStringLiteral("agency/sub_agency_update"), std::move(body));
}

// Two passwords meet here. The new one for the sub-agency goes out as password, the caller's own
// as my_password. Both are texts, so exchanging the arguments compiles and would send the caller's
// own password as the new one.
QCoro::Task<Json> AuthService::resetSubAgencyPassword(const QString& ownPassword, const QString& newPassword,
                                                      qint64 subAgencyId)
{
    Json body = object();
    body["sub_agency_id"] = subAgencyId;
    body["password"] = text(newPassword);
    body["my_password"] = text(ownPassword);
    // The last argument is true here and in createReporter, the two requests in this group that
    // carry the acting account's own password next to the new one. The other posts leave it at its
    // default.
    return api().post(QStringLiteral("agency/sub_agency_reset_password"), std::move(body), true);
}

QCoro::Task<Json> AuthService::resetSubAgencyDevice(qint64 subAgencyId)
{
    return resetAllDevices("agency/sub_agency_reset_device", "sub_agency_id", subAgencyId);
}

QCoro::Task<Json> AuthService::getSubAgencyReporters(qint64 subAgencyId)
{
    return api().get(QueryString(QStringLiteral("agency/sub_agency_reporters")).number("sub_agency_id", subAgencyId));
}

QCoro::Task<Json> AuthService::resetSubAgencyReporterDevice(qint64 reporterId)
{
    return resetAllDevices("agency/sub_agency_reporter_reset_device", "reporter_id", reporterId);
}

// The sub-agency's id takes the place of the agency's as the owner field of the form; images and
// timing are handled as in sendLogo.
QCoro::Task<Json> AuthService::setSubAgencyLogo(qint64 subAgencyId, const AgencyLogo& logo)
{
    return sendLogo("agency/sub_agency_logo", "sub_agency_id", subAgencyId, logo);
}

QCoro::Task<Json> AuthService::deleteSubAgencyLogo(qint64 subAgencyId)
{
    return postOne("agency/sub_agency_logo_delete", "sub_agency_id", subAgencyId);
}

QCoro::Task<Json> AuthService::setSubAgencyLogoMinScale(int minScale, qint64 subAgencyId)
{
    return postPair("agency/sub_agency_logo_min_scale", "sub_agency_id", subAgencyId, "min_scale", minScale);
}

// ---- reporters, content and referrals ----

QCoro::Task<Json> AuthService::getReporters()
{
    return api().get(QStringLiteral("agency/reporters"));
}

// The agency confirms the request with its own password, sent as agency_password, while password
// is the one the new reporter will use. The agency's comes first in the parameter list and last in
// the body.
QCoro::Task<Json> AuthService::createReporter(const QString& agencyPassword, const QString& loginId,
                                              const QString& name, const QString& password)
{
    Json body = object();
    body["name"] = text(name);
    body["login_id"] = text(loginId);
    body["password"] = text(password);
    body["agency_password"] = text(agencyPassword);
    return api().post(QStringLiteral("agency/reporter_create"), std::move(body), true);
}

// The status goes out as a JSON boolean, unlike the reseller status below, which is 1 or 0. The
// two endpoints are not interchangeable in this respect.
QCoro::Task<Json> AuthService::setReporterStatus(qint64 reporterId, bool active)
{
    return postPair("agency/reporter_status", "reporter_id", reporterId, "status", active);
}

QCoro::Task<Json> AuthService::logoutReporter(qint64 reporterId)
{
    return postOne("agency/reporter_logout", "reporter_id", reporterId);
}

// Carries no agency password, unlike createReporter; the reporter's id and the new password are
// the whole body.
QCoro::Task<Json> AuthService::resetReporterPassword(const QString& password, qint64 reporterId)
{
    return postPair("agency/reporter_reset_password", "reporter_id", reporterId, "password", text(password));
}

// The four rights go out together, so there is no way to change a single one. Fill the record from
// the reporter's current rights first, or a right left at its default is sent as if it had been
// chosen.
QCoro::Task<Json> AuthService::setReporterPermissions(qint64 reporterId, const ReporterRights& r)
{
    Json body = object();
    body["reporter_id"] = reporterId;
    body["pc_login_allowed"] = r.pcLoginAllowed;
    body["can_make_news"] = r.canMakeNews;
    body["can_export_video"] = r.canExportVideo;
    body["can_save_gallery"] = r.canSaveGallery;
    return api().post(QStringLiteral("agency/reporter_permissions"), std::move(body));
}

QCoro::Task<Json> AuthService::getAgencyContent()
{
    return api().get(QStringLiteral("agency/content"));
}

QCoro::Task<Json> AuthService::getAgencyContentIds()
{
    return api().get(QStringLiteral("agency/content_ids"));
}

// Sends the wanted state rather than asking for a flip, so repeating a call repeats the same
// request. The kind has to go along because the reference id alone does not say which sort of
// content is meant.
QCoro::Task<Json> AuthService::toggleAgencyContent(bool allowed, const QString& kind, qint64 referenceId)
{
    Json body = object();
    body["kind"] = text(kind);
    body["ref_id"] = referenceId;
    body["allowed"] = allowed;
    return api().post(QStringLiteral("agency/content_toggle"), std::move(body));
}

QCoro::Task<Json> AuthService::getMyReferers()
{
    return api().get(QStringLiteral("referral/my_referers"));
}

// ---- resellers and follow-ups ----

QCoro::Task<Json> AuthService::getResellers(const QString& search)
{
    QueryString path(QStringLiteral("admin/resellers"));
    // The page is fixed at 1, so a caller cannot page through the list; narrowing it down goes
    // through the search text.
    path.number("page", 1);
    if (!search.isEmpty())
        path.form("search", search);
    return api().get(path);
}

QCoro::Task<Json> AuthService::getReseller(qint64 id)
{
    // The id is part of the path here. deleteReseller uses the same path and differs just in the
    // HTTP method.
    return api().get(withId("admin/reseller/", id));
}

QCoro::Task<Json> AuthService::createReseller(const ResellerRecord& r)
{
    Json body = object();
    body["name"] = text(r.name);
    body["app_display_name"] = text(r.appDisplayName);
    body["package_id"] = text(r.packageId);
    body["reseller_key"] = text(r.resellerKey);
    // The optional fields go through putIfGiven on creation, whereas updateReseller writes an
    // explicit null for each absent one. Keep the two lists of keys in step when a field is added.
    putIfGiven(body, "app_id", r.appId);
    putIfGiven(body, "mail_app_key", r.mailAppKey);
    putIfGiven(body, "mail_app_secret", r.mailAppSecret);
    putIfGiven(body, "theme_primary_hex", r.themePrimaryHex);
    putIfGiven(body, "feature_flags_json", r.featureFlagsJson);
    putIfGiven(body, "company_name", r.companyName);
    putIfGiven(body, "company_email", r.companyEmail);
    putIfGiven(body, "company_address", r.companyAddress);
    putIfGiven(body, "reseller_mobile", r.resellerMobile);
    putIfGiven(body, "reseller_whatsapp", r.resellerWhatsapp);
    putIfGiven(body, "play_store_url", r.playStoreUrl);
    putIfGiven(body, "app_store_url", r.appStoreUrl);
    body["reseller_type"] = text(r.resellerType);
    // The boolean is turned into the number 1 or 0, as in the update and in setResellerStatus;
    // assigning it directly would send true or false.
    body["status"] = r.status ? 1 : 0;
    return api().post(QStringLiteral("admin/reseller_create"), std::move(body));
}

// Sends the full record, not just the changes. Each optional field left unset goes out as null, so
// start from the record as loaded and alter that. The reseller key is not among the keys sent, so
// a changed key in the record has no effect here.
QCoro::Task<Json> AuthService::updateReseller(qint64 id, const ResellerRecord& r)
{
    Json body = object();
    body["id"] = id;
    body["name"] = text(r.name);
    body["app_display_name"] = text(r.appDisplayName);
    body["package_id"] = text(r.packageId);
    body["app_id"] = organisationTextOrNull(r.appId);
    body["mail_app_key"] = organisationTextOrNull(r.mailAppKey);
    body["mail_app_secret"] = organisationTextOrNull(r.mailAppSecret);
    body["theme_primary_hex"] = organisationTextOrNull(r.themePrimaryHex);
    body["feature_flags_json"] = organisationTextOrNull(r.featureFlagsJson);
    body["company_name"] = organisationTextOrNull(r.companyName);
    body["company_email"] = organisationTextOrNull(r.companyEmail);
    body["company_address"] = organisationTextOrNull(r.companyAddress);
    body["reseller_mobile"] = organisationTextOrNull(r.resellerMobile);
    body["reseller_whatsapp"] = organisationTextOrNull(r.resellerWhatsapp);
    body["play_store_url"] = organisationTextOrNull(r.playStoreUrl);
    body["app_store_url"] = organisationTextOrNull(r.appStoreUrl);
    body["reseller_type"] = text(r.resellerType);
    body["status"] = r.status ? 1 : 0;
    return api().post(QStringLiteral("admin/reseller_update"), std::move(body));
}

QCoro::Task<Json> AuthService::deleteReseller(qint64 id)
{
    return api().del(withId("admin/reseller/", id));
}

QCoro::Task<Json> AuthService::setResellerStatus(qint64 id, bool active)
{
    return postPair("admin/reseller_status", "id", id, "status", active ? 1 : 0);
}

QCoro::Task<Json> AuthService::getResellerIntegrations(qint64 resellerId)
{
    return api().get(withId("admin/reseller_integrations/", resellerId));
}

QCoro::Task<Json> AuthService::updateResellerIntegrations(const std::vector<ResellerIntegration>& integrations,
                                                          qint64 resellerId)
{
    // Starting from an explicit array matters for an empty list: it goes out as an empty array,
    // where a default Json value would be null.
    Json list = Json::array();
    for (const ResellerIntegration& i : integrations) {
        Json entry = object();
        entry["provider"] = text(i.provider);
        // Spaces and line ends around pasted credentials are cut off, so " abc " is sent as "abc".
        // The provider name is sent untrimmed. A credential that is empty after trimming still
        // goes out as an empty text.
        entry["client_id"] = text(i.clientId.trimmed());
        entry["client_id_dev"] = text(i.clientIdDev.trimmed());
        entry["client_secret"] = text(i.clientSecret.trimmed());
        list.push_back(std::move(entry));
    }
    // All entries travel in one request under the reseller's id, so one call stands for the whole
    // set.
    return postPair("admin/reseller_integrations_update", "reseller_id", resellerId, "integrations", list);
}

QCoro::Task<Json> AuthService::testMailForReseller(const QString& recipient, const QString& resellerKey)
{
    Json body = object();
    body["recipient"] = text(recipient);
    body["reseller_key"] = text(resellerKey);
    return api().post(QStringLiteral("admin/mail_test"), std::move(body));
}

QCoro::Task<Json> AuthService::addFollowup(const std::optional<QDateTime>& nextFollowupAt, const QString& note,
                                           const QString& outcome, qint64 userId)
{
    Json body = object();
    body["user_id"] = userId;
    // Note and outcome are left out when empty, so the backend sees a missing key and not an empty
    // text. A follow-up with neither still goes out with the user id.
    if (!note.isEmpty())
        body["note"] = text(note);
    if (!outcome.isEmpty())
        body["outcome"] = text(outcome);
    // The Z in the format is a quoted letter and converts nothing, so the time must be turned into
    // UTC first. 15:30 at an offset of +05:30 becomes 10:00:00.000Z; without the conversion it
    // would claim 15:30 UTC. An absent time leaves the key out.
    if (nextFollowupAt)
        body["next_followup_at"] = text(nextFollowupAt->toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz'Z'")));
    return api().post(QStringLiteral("admin/followup_add"), std::move(body));
}
