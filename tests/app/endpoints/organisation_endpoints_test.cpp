// What the backend sees of the agency, reporter, edition-record and follow-up
// operations; the two calls checked by the caller's own password keep the session.
#include "endpoint_test_support.h"

#include <QTimeZone>

using namespace endpointtest;

namespace {

using Q = QString;

class OrganisationEndpoints : public EndpointFixture {};

TEST_F(OrganisationEndpoints, RecordedRequests)
{
    AgencyLogo still{2.4996, file("logo.png"), true, 30, Q("{\"s\":1}"), std::nullopt};
    AgencyLogo clip{1.5, file("logo.webm"), false, 0, Q("{}"), file("thumb.png")};
    ResellerRecord required{Q("Acme"), Q("Acme News"), Q("com.acme.news"), Q("ACME_1")};
    ResellerRecord some = required;
    some.mailAppSecret = Q("ms");
    some.companyName = Q("Acme Ltd");
    some.resellerType = Q("brisquel");
    some.status = false;
    const std::vector<ResellerIntegration> apps{{Q("youtube"), Q(" id "), Q(""), Q("")}};
    const QDateTime local(QDate(2026, 3, 1), QTime(9, 30, 0, 5), QTimeZone(5 * 3600 + 1800));

    const std::vector<Row> rows = {
        {"getAgencies no search", [] { return auth().getAgencies(Q("")); }, "GET", "admin/agencies", ""},
        {"getAgencies search", [] { return auth().getAgencies(Q("a b&c")); }, "GET", "admin/agencies?search=a+b%26c", ""},
        {"createAgency", [] { return auth().createAgency(Q("N"), Q("e@x"), Q("pw"), Q("1"), Q("K"), false); }, "POST",
         "admin/agency_create",
         R"({"name":"N","email":"e@x","password":"pw","reseller_key":"K","phone":"1","can_create_agencies":false})"},
        {"updateAgency", [] { return auth().updateAgency(3, true, Q("N"), Q("")); }, "POST", "admin/agency_update",
         R"({"agency_id":3,"name":"N","phone":"","can_create_agencies":true})"},
        {"setAgencyRefer without referrer", [] { return auth().setAgencyRefer(3, std::nullopt); }, "POST",
         "admin/set_agency_refer", R"({"agency_id":3,"refer_id":0})"},
        {"adminSetAgencyFrameLimit", [] { return auth().adminSetAgencyFrameLimit(3, 20); }, "POST",
         "admin/agency_frame_limit", R"({"agency_id":3,"limit":20})"},
        {"adminUploadAgencyLogo without thumbnail", [still] { return auth().adminUploadAgencyLogo(3, still); }, "POST",
         "admin/agency_logo", "agency_id=3|is_image=1|duration_ms=2500|min_scale=30|studio_json={\"s\":1}|image@logo.png"},
        {"adminDeleteAgencyLogo", [] { return auth().adminDeleteAgencyLogo(3); }, "POST", "admin/agency_logo_delete",
         R"({"agency_id":3})"},
        {"adminSetAgencyLogoMinScale", [] { return auth().adminSetAgencyLogoMinScale(3, 0); }, "POST",
         "admin/agency_logo_min_scale", R"({"agency_id":3,"min_scale":0})"},
        {"getAgencyReporters", [] { return auth().getAgencyReporters(3); }, "GET", "admin/agency_reporters?agency_id=3", ""},
        {"resetReporterDevice passes the platform", [] { return auth().resetReporterDevice(Q("linux"), 8); }, "POST",
         "admin/reporter_reset_device", R"({"reporter_id":8,"platform":"linux"})"},

        {"getSubAgencies", [] { return auth().getSubAgencies(); }, "GET", "agency/sub_agencies", ""},
        {"createSubAgency", [] { return auth().createSubAgency(Q("sub1"), Q("Sub"), Q("pw")); }, "POST",
         "agency/sub_agency_create", R"({"name":"Sub","login_id":"sub1","password":"pw"})"},
        {"updateSubAgency", [] { return auth().updateSubAgency(Q("Sub"), Q("9"), 4); }, "POST",
         "agency/sub_agency_update", R"({"sub_agency_id":4,"name":"Sub","phone":"9"})"},
        {"resetSubAgencyPassword", [] { return auth().resetSubAgencyPassword(Q("mine"), Q("new"), 4); }, "POST",
         "agency/sub_agency_reset_password", R"({"sub_agency_id":4,"password":"new","my_password":"mine"})"},
        {"resetSubAgencyDevice sends all", [] { return auth().resetSubAgencyDevice(4); }, "POST",
         "agency/sub_agency_reset_device", R"({"sub_agency_id":4,"platform":"all"})"},
        {"getSubAgencyReporters", [] { return auth().getSubAgencyReporters(4); }, "GET",
         "agency/sub_agency_reporters?sub_agency_id=4", ""},
        {"resetSubAgencyReporterDevice sends all", [] { return auth().resetSubAgencyReporterDevice(8); }, "POST",
         "agency/sub_agency_reporter_reset_device", R"({"reporter_id":8,"platform":"all"})"},
        {"setSubAgencyLogo clip with thumbnail", [clip] { return auth().setSubAgencyLogo(4, clip); }, "POST",
         "agency/sub_agency_logo",
         "sub_agency_id=4|is_image=0|duration_ms=1500|min_scale=0|studio_json={}|image@logo.webm|thumb@thumb.png"},
        {"deleteSubAgencyLogo", [] { return auth().deleteSubAgencyLogo(4); }, "POST", "agency/sub_agency_logo_delete",
         R"({"sub_agency_id":4})"},
        {"setSubAgencyLogoMinScale", [] { return auth().setSubAgencyLogoMinScale(50, 4); }, "POST",
         "agency/sub_agency_logo_min_scale", R"({"sub_agency_id":4,"min_scale":50})"},

        {"getReporters", [] { return auth().getReporters(); }, "GET", "agency/reporters", ""},
        {"createReporter", [] { return auth().createReporter(Q("agency-pw"), Q("rep1"), Q("Rep"), Q("pw")); }, "POST",
         "agency/reporter_create", R"({"name":"Rep","login_id":"rep1","password":"pw","agency_password":"agency-pw"})"},
        {"setReporterStatus", [] { return auth().setReporterStatus(8, true); }, "POST", "agency/reporter_status",
         R"({"reporter_id":8,"status":true})"},
        {"logoutReporter", [] { return auth().logoutReporter(8); }, "POST", "agency/reporter_logout",
         R"({"reporter_id":8})"},
        {"resetReporterPassword", [] { return auth().resetReporterPassword(Q("pw2"), 8); }, "POST",
         "agency/reporter_reset_password", R"({"reporter_id":8,"password":"pw2"})"},
        {"setReporterPermissions", [] { return auth().setReporterPermissions(8, {true, false, true, false}); }, "POST",
         "agency/reporter_permissions",
         R"({"reporter_id":8,"pc_login_allowed":true,"can_make_news":false,"can_export_video":true,"can_save_gallery":false})"},
        {"getAgencyContent", [] { return auth().getAgencyContent(); }, "GET", "agency/content", ""},
        {"getAgencyContentIds", [] { return auth().getAgencyContentIds(); }, "GET", "agency/content_ids", ""},
        {"toggleAgencyContent", [] { return auth().toggleAgencyContent(false, Q("home_sub"), 12); }, "POST",
         "agency/content_toggle", R"({"kind":"home_sub","ref_id":12,"allowed":false})"},
        {"getMyReferers", [] { return auth().getMyReferers(); }, "GET", "referral/my_referers", ""},

        {"getResellers", [] { return auth().getResellers(); }, "GET", "admin/resellers?page=1", ""},
        {"getResellers search", [] { return auth().getResellers(Q("x y")); }, "GET", "admin/resellers?page=1&search=x+y", ""},
        {"getReseller", [] { return auth().getReseller(2); }, "GET", "admin/reseller/2", ""},
        {"createReseller required only: six keys", [required] { return auth().createReseller(required); }, "POST",
         "admin/reseller_create",
         R"({"name":"Acme","app_display_name":"Acme News","package_id":"com.acme.news","reseller_key":"ACME_1",)"
         R"("reseller_type":"standard","status":1})"},
        {"updateReseller every key with nulls, never the key", [some] { return auth().updateReseller(2, some); }, "POST",
         "admin/reseller_update",
         R"({"id":2,"name":"Acme","app_display_name":"Acme News","package_id":"com.acme.news","app_id":null,)"
         R"("mail_app_key":null,"mail_app_secret":"ms","theme_primary_hex":null,"feature_flags_json":null,)"
         R"("company_name":"Acme Ltd","company_email":null,"company_address":null,"reseller_mobile":null,)"
         R"("reseller_whatsapp":null,"play_store_url":null,"app_store_url":null,"reseller_type":"brisquel","status":0})"},
        {"deleteReseller", [] { return auth().deleteReseller(2); }, "DELETE", "admin/reseller/2", ""},
        {"setResellerStatus", [] { return auth().setResellerStatus(2, true); }, "POST", "admin/reseller_status",
         R"({"id":2,"status":1})"},
        {"getResellerIntegrations", [] { return auth().getResellerIntegrations(2); }, "GET",
         "admin/reseller_integrations/2", ""},
        {"updateResellerIntegrations trims", [apps] { return auth().updateResellerIntegrations(apps, 2); }, "POST",
         "admin/reseller_integrations_update",
         R"({"reseller_id":2,"integrations":[{"provider":"youtube","client_id":"id","client_id_dev":"","client_secret":""}]})"},
        {"testMailForReseller", [] { return auth().testMailForReseller(Q("a@x"), Q("ACME_1")); }, "POST",
         "admin/mail_test", R"({"recipient":"a@x","reseller_key":"ACME_1"})"},
        {"addFollowup nothing optional", [] { return auth().addFollowup(std::nullopt, Q(""), Q(""), 7); }, "POST",
         "admin/followup_add", R"({"user_id":7})"},
        {"addFollowup in UTC with milliseconds", [local] { return auth().addFollowup(local, Q("n"), Q("busy"), 7); },
         "POST", "admin/followup_add",
         R"({"user_id":7,"note":"n","outcome":"busy","next_followup_at":"2026-03-01T04:00:00.005Z"})"},
    };
    expectRows(rows);
}

TEST_F(OrganisationEndpoints, OwnPasswordChecksKeepTheSessionOnA401)
{
    int signOuts = 0;
    auth().addSignOutHook([&signOuts] { ++signOuts; });
    ApiService::instance().setToken(Q("tok"));
    for (const char* path : {"agency/sub_agency_reset_password", "agency/reporter_create"})
        backend.on("POST", std::string(kPrefix) + path,
                   FakeResponse::json({{"status", false}, {"message", "Wrong password"}}, 401));
    EXPECT_EQ(run(auth().resetSubAgencyPassword(Q("bad"), Q("n"), 4))["message"], "Wrong password");
    EXPECT_EQ(run(auth().createReporter(Q("bad"), Q("r"), Q("R"), Q("p")))["message"], "Wrong password");
    QCoreApplication::processEvents();
    EXPECT_EQ(ApiService::instance().token().value_or(Q()), Q("tok"));
    EXPECT_EQ(signOuts, 0);
}

TEST_F(OrganisationEndpoints, TheEditionRecordIsPrintedMasked)
{
    backend.on("GET", std::string(kPrefix) + "admin/reseller/2",
               FakeResponse::json({{"status", true}, {"reseller", {{"name", "Acme"}, {"mail_app_secret", "mail-s3cr3t"}}}}));
    run(auth().getReseller(2));
    EXPECT_FALSE(console.join(QLatin1Char('\n')).contains(Q("mail-s3cr3t")));
}

} // namespace
