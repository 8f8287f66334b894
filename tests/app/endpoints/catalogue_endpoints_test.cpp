// What the backend sees of every template and catalogue operation, and the encoding of
// query values.
#include "endpoint_test_support.h"

#include <stdexcept>

#include "app/utils/query_string.h"

using namespace endpointtest;

namespace {

using Q = QString;

// Pins down what each template and catalogue call puts on the wire: method, route, query and body.
// The main test builds a few forms, lists each call beside the request it should cause, and hands
// the table to expectRows(). The lambdas capture the forms by copy, so a row does not depend on
// what happens to the originals. Two smaller tests cover words that must be refused before a
// request is made and typed text that must survive the query encoding.
class CatalogueEndpoints : public EndpointFixture {};

// A row holds a label, the call, the method, the route with its query, and the body. The body is
// empty for GET and DELETE, JSON text for calls that send JSON, and otherwise a list of form parts
// in sending order, joined by "|": "name=value" for text and "name@file" for an attachment.
TEST_F(CatalogueEndpoints, RecordedRequests)
{
    // Every optional field is set, so createTemplate shows its complete part list. The same form
    // sent through createUserTemplate or agencyCreateFrame loses subcategory_id and keywords,
    // which those two requests do not carry.
    TemplateForm full;
    full.name = Q("Lower third");
    full.templateJson = Q("{}");
    full.subcategoryId = 9;
    full.chromaJson = Q("[1]");
    full.keywords = Q("news");
    full.gfx = file("a.gfx"); // given before the image: the image still goes first
    full.image = file("a.png");
    // The copy keeps subcategory 9 while the clear flag is set as well, so the two contradict each
    // other. The flag wins: the update sends "subcategory_id=" with no value instead of 9.
    TemplateForm clearing = full;
    clearing.clearSubcategory = true;
    // With both files removed the update carries text parts only. A file that is not given is left
    // out of the request, not sent as an empty part.
    clearing.image.reset();
    clearing.gfx.reset();
    // The untouched form shows how the calls differ on missing values. createTemplate still sends
    // name, template_json and keywords, all empty. updateTemplate sends nothing but the template
    // id. agencyUpdateFrame sends the id with an empty name and template_json.
    TemplateForm bare;
    // The values go by position: name, sort order, date, show on home, keywords, image. The
    // missing date is treated in two ways: creating leaves event_date out, while updating sends
    // "event_date=" with no value.
    SubcategoryForm sub{Q("Elections"), 2, std::nullopt, true, Q("vote"), std::nullopt};
    // The reverse case: no sort order, but a date and an image. The absent sort order is dropped
    // from the request, while the empty keywords text is still sent as "keywords=", so an absent
    // value and an empty one are not the same. The flag travels as 0 or 1.
    SubcategoryForm dated{Q("Elections"), std::nullopt, Q("2026-05-01"), false, Q(""), file("s.png")};

    // Empty text is not handled alike everywhere. searchLibrary keeps "q=", while
    // getCloudTemplates and gfxMp4Scan drop the parameter, and getTemplateOwners trims first, so
    // three blanks give no query and "  ann lee " gives "q=ann+lee". There are also two encodings:
    // searchLibrary writes a blank as "+" and escapes "!", whereas getCloudTemplates writes "%20"
    // and leaves "!" and the brackets as they are.
    const std::vector<Row> rows = {
        {"getPublicTemplates", [] { return auth().getPublicTemplates(); }, "GET", "templates", ""},
        {"getMyTemplates", [] { return auth().getMyTemplates(); }, "GET", "my_templates", ""},
        {"getTemplatesBySubcategoryPublic", [] { return auth().getTemplatesBySubcategoryPublic(12); }, "GET",
         "templates_by_subcategory?subcategory_id=12", ""},
        {"getTemplatesByCategoryPublic", [] { return auth().getTemplatesByCategoryPublic(3); }, "GET",
         "templates_by_category?category_id=3", ""},
        {"getPublicCategories", [] { return auth().getPublicCategories(); }, "GET", "categories", ""},
        {"getFreeTemplates", [] { return auth().getFreeTemplates(); }, "GET", "free_templates", ""},
        {"getHomeData", [] { return auth().getHomeData(); }, "GET", "home_data", ""},
        {"getCategoryCheck", [] { return auth().getCategoryCheck(4); }, "GET", "category_check?category_id=4", ""},
        {"searchLibrary blank and ampersand", [] { return auth().searchLibrary(Q("a b&c")); }, "GET",
         "search?q=a+b%26c", ""},
        {"searchLibrary empty", [] { return auth().searchLibrary(Q("")); }, "GET", "search?q=", ""},
        {"searchLibrary UTF-8 and reserved marks", [] { return auth().searchLibrary(Q::fromUtf8("é!+")); }, "GET",
         "search?q=%C3%A9%21%2B", ""},

        {"getCategories", [] { return auth().getCategories(2); }, "GET", "admin/categories?page=2", ""},
        {"createCategory with all", [] { return auth().createCategory(file("c.png"), Q("Sport"), 5); }, "POST",
         "admin/category_create", "name=Sport|sort_order=5|image@c.png"},
        {"createCategory bare", [] { return auth().createCategory(std::nullopt, Q("Sport"), std::nullopt); }, "POST",
         "admin/category_create", "name=Sport"},
        {"updateCategory", [] { return auth().updateCategory(7, std::nullopt, Q("Sport"), 1); }, "POST",
         "admin/category_update", "category_id=7|name=Sport|sort_order=1"},
        {"deleteCategory", [] { return auth().deleteCategory(7); }, "DELETE", "admin/category/7", ""},
        {"getSubcategories", [] { return auth().getSubcategories(7, 3); }, "GET",
         "admin/subcategories?category_id=7&page=3", ""},
        {"createSubcategory without date", [sub] { return auth().createSubcategory(7, sub); }, "POST",
         "admin/subcategory_create", "category_id=7|name=Elections|sort_order=2|show_on_home=1|keywords=vote"},
        {"createSubcategory with date and image", [dated] { return auth().createSubcategory(7, dated); }, "POST",
         "admin/subcategory_create",
         "category_id=7|name=Elections|event_date=2026-05-01|show_on_home=0|keywords=|image@s.png"},
        {"updateSubcategory without date sends it empty", [sub] { return auth().updateSubcategory(8, sub); },
         "POST", "admin/subcategory_update",
         "subcategory_id=8|name=Elections|sort_order=2|event_date=|show_on_home=1|keywords=vote"},
        {"deleteSubcategory", [] { return auth().deleteSubcategory(8); }, "DELETE", "admin/subcategory/8", ""},
        {"getHomeSubcategories", [] { return auth().getHomeSubcategories(); }, "GET", "admin/home_subcategories", ""},
        {"reorderHomeSubcategories", [] { return auth().reorderHomeSubcategories({3, 1, 2}); }, "POST",
         "admin/home_subcategories_reorder", R"({"ordered_ids":[3,1,2]})"},

        {"getTemplatesBySubcategory asks page 1", [] { return auth().getTemplatesBySubcategory(5); }, "GET",
         "admin/templates?subcategory_id=5&page=1", ""},
        {"createTemplate full", [full] { return auth().createTemplate(full); }, "POST", "admin/template_create",
         "name=Lower third|template_json={}|subcategory_id=9|chroma_json=[1]|keywords=news|image@a.png|gfx@a.gfx"},
        {"createTemplate bare", [bare] { return auth().createTemplate(bare); }, "POST", "admin/template_create",
         "name=|template_json=|keywords="},
        {"updateTemplate clearSubcategory wins", [clearing] { return auth().updateTemplate(4, clearing); }, "POST",
         "admin/template_update",
         "template_id=4|name=Lower third|template_json={}|subcategory_id=|chroma_json=[1]|keywords=news"},
        {"updateTemplate only what is given", [bare] { return auth().updateTemplate(4, bare); }, "POST",
         "admin/template_update", "template_id=4"},
        {"publishTemplate", [] { return auth().publishTemplate(true, 4); }, "POST", "admin/template_publish",
         R"({"template_id":4,"published":true})"},
        {"deleteTemplate", [] { return auth().deleteTemplate(4); }, "DELETE", "admin/template/4", ""},
        {"getTemplateOwners blanks: no query", [] { return auth().getTemplateOwners(Q("   ")); }, "GET",
         "admin/template_owners", ""},
        {"getTemplateOwners trimmed", [] { return auth().getTemplateOwners(Q("  ann lee ")); }, "GET",
         "admin/template_owners?q=ann+lee", ""},
        {"redownloadTemplateAssets", [] { return auth().redownloadTemplateAssets(4); }, "POST",
         "admin/redownload_template_assets", R"({"template_id":4})"},

        {"getUserTemplates", [] { return auth().getUserTemplates(2, 11); }, "GET",
         "admin/user_templates?user_id=11&page=2", ""},
        {"createUserTemplate", [full] { return auth().createUserTemplate(11, full); }, "POST",
         "admin/user_template_create",
         "user_id=11|name=Lower third|template_json={}|chroma_json=[1]|image@a.png|gfx@a.gfx"},
        {"updateUserTemplate", [clearing] { return auth().updateUserTemplate(6, clearing); }, "POST",
         "admin/user_template_update", "template_id=6|name=Lower third|template_json={}|chroma_json=[1]"},
        {"deleteUserTemplate", [] { return auth().deleteUserTemplate(6); }, "DELETE", "admin/user_template/6", ""},
        {"moveUserTemplates", [] { return auth().moveUserTemplates(20, 11); }, "POST", "admin/template_move",
         R"({"user_id":11,"target_user_id":20})"},
        {"redownloadUserAssets", [] { return auth().redownloadUserAssets(11); }, "POST",
         "admin/redownload_user_assets", R"({"user_id":11})"},
        {"importUserPreview", [] { return auth().importUserPreview(99); }, "GET", "admin/import_user_preview?old_id=99",
         ""},
        {"importUserTemplates", [] { return auth().importUserTemplates({0, 2}, 99, 11); }, "POST",
         "admin/import_user_templates", R"({"old_id":99,"user_id":11,"indices":[0,2]})"},
        {"getTemplateShares", [] { return auth().getTemplateShares(11); }, "GET", "admin/template_shares?user_id=11",
         ""},
        {"addTemplateShare", [] { return auth().addTemplateShare(20, 11); }, "POST", "admin/template_share_add",
         R"({"user_id":11,"target_user_id":20})"},
        {"removeTemplateShare", [] { return auth().removeTemplateShare(20, 11); }, "POST",
         "admin/template_share_remove", R"({"user_id":11,"target_user_id":20})"},
        {"lookupTemplateShareUser", [] { return auth().lookupTemplateShareUser(20); }, "GET",
         "admin/template_share_lookup?target_user_id=20", ""},
        {"getTemplateTesters", [] { return auth().getTemplateTesters(); }, "GET", "admin/testers", ""},
        {"addTemplateTester", [] { return auth().addTemplateTester(11); }, "POST", "admin/tester_add",
         R"({"user_id":11,"note":""})"},
        {"removeTemplateTester", [] { return auth().removeTemplateTester(11); }, "POST", "admin/tester_remove",
         R"({"user_id":11})"},

        {"importPreview", [] { return auth().importPreview(31); }, "GET", "admin/import_preview?old_subcat_id=31", ""},
        {"importOldTemplates", [] { return auth().importOldTemplates(31, 5); }, "POST", "admin/import_old_templates",
         R"({"old_subcat_id":31,"subcategory_id":5})"},
        {"getCloudTemplates without query", [] { return auth().getCloudTemplates(Q("pending"), 1, Q("")); }, "GET",
         "admin/cloud_templates?page=1&limit=25&filter=pending", ""},
        {"getCloudTemplates component-encoded query", [] { return auth().getCloudTemplates(Q("all"), 2, Q("a b!(x)&")); },
         "GET", "admin/cloud_templates?page=2&limit=25&filter=all&q=a%20b!(x)%26", ""},
        {"getCloudPendingCount", [] { return auth().getCloudPendingCount(); }, "GET", "admin/cloud_pending_count", ""},
        {"cloudUploadBatch", [] { return auth().cloudUploadBatch(0); }, "POST", "admin/cloud_upload_batch",
         R"({"after_id":0})"},
        {"uploadTemplateToCloud", [] { return auth().uploadTemplateToCloud(4); }, "POST",
         "admin/cloud_template_upload", R"({"template_id":4})"},
        {"gfxMp4Scan without only", [] { return auth().gfxMp4Scan(Q("chroma"), Q(""), 1); }, "GET",
         "admin/gfx_mp4_scan?page=1&limit=100&mode=chroma", ""},
        {"gfxMp4Scan with only", [] { return auth().gfxMp4Scan(Q("luma_video"), Q("linked"), 3); }, "GET",
         "admin/gfx_mp4_scan?page=3&limit=100&mode=luma_video&only=linked", ""},
        {"gfxMp4Link", [] { return auth().gfxMp4Link({4, 5}); }, "POST", "admin/gfx_mp4_link",
         R"({"template_ids":[4,5]})"},
        {"gfxMp4Unlink", [] { return auth().gfxMp4Unlink({4}); }, "POST", "admin/gfx_mp4_unlink",
         R"({"template_ids":[4]})"},
        {"getInputPreviews", [] { return auth().getInputPreviews(); }, "GET", "admin/input_previews", ""},
        {"uploadInputPreview has no text field", [] { return auth().uploadInputPreview(file("p.png")); }, "POST",
         "admin/input_preview_upload", "image@p.png"},
        {"deleteInputPreview", [] { return auth().deleteInputPreview(3); }, "DELETE", "admin/input_preview/3", ""},

        {"agencyCreateFrame", [full] { return auth().agencyCreateFrame(full); }, "POST", "agency/frame_create",
         "name=Lower third|template_json={}|chroma_json=[1]|image@a.png|gfx@a.gfx"},
        {"agencyUpdateFrame", [bare] { return auth().agencyUpdateFrame(4, bare); }, "POST", "agency/frame_update",
         "template_id=4|name=|template_json="},
        {"agencyDeleteFrame", [] { return auth().agencyDeleteFrame(4); }, "POST", "agency/frame_delete",
         R"({"template_id":4})"},
    };
    // The rows also guard the argument order, which the compiler cannot check between two numbers.
    // moveUserTemplates(20, 11) takes the target first and sends user_id 11 with target_user_id
    // 20; addTemplateShare and removeTemplateShare do the same. getUserTemplates(2, 11) takes the
    // page before the user, and importUserTemplates({0, 2}, 99, 11) takes the indices, then the
    // old id, then the user.
    expectRows(rows);
}

TEST_F(CatalogueEndpoints, UnknownFixedWordsAreRefusedWithoutARequest)
{
    // The filter is one of a fixed set of words; "pending" and "all" are accepted in the table
    // above. Placed in a query as it stands, "x&y" would end the filter at "x" and start another
    // parameter.
    EXPECT_THROW(run(auth().getCloudTemplates(Q("x&y"), 1, Q(""))), std::invalid_argument);
    // Joined to the query unescaped, this single mode would read as mode=chroma plus only=linked.
    EXPECT_THROW(run(auth().gfxMp4Scan(Q("chroma&only=linked"), Q(""), 1)), std::invalid_argument);
    // Each parameter has its own set of words: "all" is a valid filter for getCloudTemplates but
    // not a valid "only" here. Empty text is accepted for "only" and leaves the parameter out.
    EXPECT_THROW(run(auth().gfxMp4Scan(Q("chroma"), Q("all"), 1)), std::invalid_argument);
    // The check has to come before anything is sent, so after three refusals the backend must
    // still have seen nothing.
    EXPECT_EQ(backend.requestCount(), 0u);
}

// A value with "+", blanks, "&", "=" and "#" reaches the server exactly as typed, in
// both encodings.
TEST_F(CatalogueEndpoints, QueryValuesArriveUnchanged)
{
    // Each mark would do its own damage if left unescaped: "+" would be read as a blank, "&" would
    // start a new parameter, "=" could be taken for a separator and "#" would cut off the rest of
    // the query.
    const QString typed = QStringLiteral("+91 98 & x=1#y");
    run(auth().searchLibrary(typed));
    run(auth().getDebugReports(1, typed));
    const auto seen = backend.requests();
    // This must be an assertion that stops the test, because the lines below index both entries.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].param("q"), "+91 98 & x=1#y");
    // The count catches a split value: an unescaped "&" would leave a second parameter behind "q".
    EXPECT_EQ(seen[0].params.size(), 1u);
    EXPECT_EQ(seen[1].param("search"), "+91 98 & x=1#y");
    // Two are expected here, the search text and one more parameter; a third would mean that the
    // text was split.
    EXPECT_EQ(seen[1].params.size(), 2u);
    // The console line shows the query as it was sent.
    EXPECT_TRUE(console.contains(QStringLiteral("[API GET] ") + QString::fromStdString(backend.baseUrl())
                                 + QStringLiteral("/v19/index.php/search?q=%2B91+98+%26+x%3D1%23y")))
        << console.join(QLatin1Char('\n')).toStdString();
}

} // namespace
