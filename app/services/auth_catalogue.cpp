// The template and catalogue endpoints of the session service: the public catalogue,
// categories and subcategories, templates, user templates with sharing and testers,
// old-catalogue imports, the cloud upload sweep, the graphics report, input previews
// and the agency's own frames.
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_helpers.h"
#include "app/services/multipart_form.h"
#include "app/utils/query_string.h"

using endpoint::api;
using endpoint::idList;
using endpoint::postIds;
using endpoint::postOne;
using endpoint::withId;
using endpoint::object;
using endpoint::yesNo;
using Json = AuthService::Json;

namespace {

QCoro::Task<Json> getQuery(const char* path, const char* name, qint64 value)
{
    return api().get(QueryString(QLatin1String(path)).number(name, value));
}

QCoro::Task<Json> postLongId(const char* path, const char* key, qint64 value)
{
    Json body = object();
    body[key] = value;
    return api().postLong(QLatin1String(path), std::move(body));
}

QCoro::Task<Json> postOwnerAndTarget(const char* path, qint64 userId, qint64 targetUserId)
{
    Json body = object();
    body["user_id"] = userId;
    body["target_user_id"] = targetUserId;
    return api().post(QLatin1String(path), std::move(body));
}

std::optional<qint64> sortOrderOf(std::optional<int> sortOrder)
{
    return sortOrder ? std::optional<qint64>(*sortOrder) : std::nullopt;
}

// name, template_json (always), chroma_json when given: the fields shared by user
// templates and agency frames.
MultipartForm& templateBody(MultipartForm& form, const TemplateForm& t)
{
    return form.field("name", t.name.value_or(QString()))
        .field("template_json", t.templateJson.value_or(QString()))
        .fieldIfGiven("chroma_json", t.chromaJson);
}

} // namespace

// ---- public catalogue ----

QCoro::Task<Json> AuthService::getPublicTemplates()
{
    return api().get(QStringLiteral("templates"));
}

QCoro::Task<Json> AuthService::getMyTemplates()
{
    return api().get(QStringLiteral("my_templates"));
}

QCoro::Task<Json> AuthService::getTemplatesBySubcategoryPublic(qint64 subcategoryId)
{
    return getQuery("templates_by_subcategory", "subcategory_id", subcategoryId);
}

QCoro::Task<Json> AuthService::getTemplatesByCategoryPublic(qint64 categoryId)
{
    return getQuery("templates_by_category", "category_id", categoryId);
}

QCoro::Task<Json> AuthService::getPublicCategories()
{
    return api().get(QStringLiteral("categories"));
}

QCoro::Task<Json> AuthService::getFreeTemplates()
{
    return api().get(QStringLiteral("free_templates"));
}

QCoro::Task<Json> AuthService::getHomeData()
{
    return api().get(QStringLiteral("home_data"));
}

QCoro::Task<Json> AuthService::getCategoryCheck(qint64 categoryId)
{
    return getQuery("category_check", "category_id", categoryId);
}

QCoro::Task<Json> AuthService::searchLibrary(const QString& query)
{
    return api().get(QueryString(QStringLiteral("search")).form("q", query));
}

// ---- categories and subcategories ----

QCoro::Task<Json> AuthService::getCategories(int page)
{
    return getQuery("admin/categories", "page", page);
}

QCoro::Task<Json> AuthService::createCategory(const std::optional<MultipartFileData>& image, const QString& name,
                                              std::optional<int> sortOrder)
{
    MultipartForm form;
    form.field("name", name).fieldIfGiven("sort_order", sortOrderOf(sortOrder)).fileIfGiven("image", image);
    return form.send(QStringLiteral("admin/category_create"));
}

QCoro::Task<Json> AuthService::updateCategory(qint64 categoryId, const std::optional<MultipartFileData>& image,
                                              const QString& name, std::optional<int> sortOrder)
{
    MultipartForm form;
    form.field("category_id", categoryId)
        .field("name", name)
        .fieldIfGiven("sort_order", sortOrderOf(sortOrder))
        .fileIfGiven("image", image);
    return form.send(QStringLiteral("admin/category_update"));
}

QCoro::Task<Json> AuthService::deleteCategory(qint64 categoryId)
{
    return api().del(withId("admin/category/", categoryId));
}

QCoro::Task<Json> AuthService::getSubcategories(qint64 categoryId, int page)
{
    return api().get(QueryString(QStringLiteral("admin/subcategories")).number("category_id", categoryId).number("page", page));
}

QCoro::Task<Json> AuthService::createSubcategory(qint64 categoryId, const SubcategoryForm& s)
{
    MultipartForm form;
    form.field("category_id", categoryId)
        .field("name", s.name)
        .fieldIfGiven("sort_order", sortOrderOf(s.sortOrder))
        .fieldIfGiven("event_date", s.eventDate)
        .field("show_on_home", yesNo(s.showOnHome))
        .field("keywords", s.keywords)
        .fileIfGiven("image", s.image);
    return form.send(QStringLiteral("admin/subcategory_create"));
}

QCoro::Task<Json> AuthService::updateSubcategory(qint64 subcategoryId, const SubcategoryForm& s)
{
    MultipartForm form;
    form.field("subcategory_id", subcategoryId)
        .field("name", s.name)
        .fieldIfGiven("sort_order", sortOrderOf(s.sortOrder))
        .field("event_date", s.eventDate.value_or(QString())) // empty text removes the date
        .field("show_on_home", yesNo(s.showOnHome))
        .field("keywords", s.keywords)
        .fileIfGiven("image", s.image);
    return form.send(QStringLiteral("admin/subcategory_update"));
}

QCoro::Task<Json> AuthService::deleteSubcategory(qint64 subcategoryId)
{
    return api().del(withId("admin/subcategory/", subcategoryId));
}

QCoro::Task<Json> AuthService::getHomeSubcategories()
{
    return api().get(QStringLiteral("admin/home_subcategories"));
}

QCoro::Task<Json> AuthService::reorderHomeSubcategories(const std::vector<qint64>& orderedIds)
{
    return postOne("admin/home_subcategories_reorder", "ordered_ids", idList(orderedIds));
}

// ---- templates ----

QCoro::Task<Json> AuthService::getTemplatesBySubcategory(qint64 subcategoryId)
{
    // The screen shows every template of the subcategory on one page.
    return api().get(QueryString(QStringLiteral("admin/templates")).number("subcategory_id", subcategoryId).number("page", 1));
}

QCoro::Task<Json> AuthService::createTemplate(const TemplateForm& t)
{
    MultipartForm form;
    form.field("name", t.name.value_or(QString()))
        .field("template_json", t.templateJson.value_or(QString()))
        .fieldIfGiven("subcategory_id", t.subcategoryId)
        .fieldIfGiven("chroma_json", t.chromaJson)
        .field("keywords", t.keywords.value_or(QString()))
        .imageAndGfx(t.image, t.gfx);
    return form.send(QStringLiteral("admin/template_create"));
}

QCoro::Task<Json> AuthService::updateTemplate(qint64 templateId, const TemplateForm& t)
{
    MultipartForm form;
    form.field("template_id", templateId).fieldIfGiven("name", t.name).fieldIfGiven("template_json", t.templateJson);
    if (t.clearSubcategory)
        form.field("subcategory_id", QString());
    else
        form.fieldIfGiven("subcategory_id", t.subcategoryId);
    form.fieldIfGiven("chroma_json", t.chromaJson).fieldIfGiven("keywords", t.keywords).imageAndGfx(t.image, t.gfx);
    return form.send(QStringLiteral("admin/template_update"));
}

QCoro::Task<Json> AuthService::publishTemplate(bool published, qint64 templateId)
{
    Json body = object();
    body["template_id"] = templateId;
    body["published"] = published;
    return api().post(QStringLiteral("admin/template_publish"), std::move(body));
}

QCoro::Task<Json> AuthService::deleteTemplate(qint64 templateId)
{
    return api().del(withId("admin/template/", templateId));
}

QCoro::Task<Json> AuthService::getTemplateOwners(const QString& query)
{
    QueryString path(QStringLiteral("admin/template_owners"));
    const QString trimmed = query.trimmed();
    if (!trimmed.isEmpty())
        path.form("q", trimmed);
    return api().get(path);
}

QCoro::Task<Json> AuthService::redownloadTemplateAssets(qint64 templateId)
{
    return postLongId("admin/redownload_template_assets", "template_id", templateId);
}

// ---- user templates, sharing and testers ----

QCoro::Task<Json> AuthService::getUserTemplates(int page, qint64 userId)
{
    return api().get(QueryString(QStringLiteral("admin/user_templates")).number("user_id", userId).number("page", page));
}

QCoro::Task<Json> AuthService::createUserTemplate(qint64 userId, const TemplateForm& t)
{
    MultipartForm form;
    form.field("user_id", userId);
    templateBody(form, t).imageAndGfx(t.image, t.gfx);
    return form.send(QStringLiteral("admin/user_template_create"));
}

QCoro::Task<Json> AuthService::updateUserTemplate(qint64 templateId, const TemplateForm& t)
{
    MultipartForm form;
    form.field("template_id", templateId)
        .fieldIfGiven("name", t.name)
        .fieldIfGiven("template_json", t.templateJson)
        .fieldIfGiven("chroma_json", t.chromaJson)
        .imageAndGfx(t.image, t.gfx);
    return form.send(QStringLiteral("admin/user_template_update"));
}

QCoro::Task<Json> AuthService::deleteUserTemplate(qint64 templateId)
{
    return api().del(withId("admin/user_template/", templateId));
}

QCoro::Task<Json> AuthService::moveUserTemplates(qint64 targetUserId, qint64 userId)
{
    return postOwnerAndTarget("admin/template_move", userId, targetUserId);
}

QCoro::Task<Json> AuthService::redownloadUserAssets(qint64 userId)
{
    return postLongId("admin/redownload_user_assets", "user_id", userId);
}

QCoro::Task<Json> AuthService::importUserPreview(qint64 oldId)
{
    return getQuery("admin/import_user_preview", "old_id", oldId);
}

QCoro::Task<Json> AuthService::importUserTemplates(const std::vector<qint64>& indices, qint64 oldId, qint64 userId)
{
    Json body = object();
    body["old_id"] = oldId;
    body["user_id"] = userId;
    body["indices"] = idList(indices);
    return api().postLong(QStringLiteral("admin/import_user_templates"), std::move(body));
}

QCoro::Task<Json> AuthService::getTemplateShares(qint64 userId)
{
    return getQuery("admin/template_shares", "user_id", userId);
}

QCoro::Task<Json> AuthService::addTemplateShare(qint64 targetUserId, qint64 userId)
{
    return postOwnerAndTarget("admin/template_share_add", userId, targetUserId);
}

QCoro::Task<Json> AuthService::removeTemplateShare(qint64 targetUserId, qint64 userId)
{
    return postOwnerAndTarget("admin/template_share_remove", userId, targetUserId);
}

QCoro::Task<Json> AuthService::lookupTemplateShareUser(qint64 targetUserId)
{
    return getQuery("admin/template_share_lookup", "target_user_id", targetUserId);
}

QCoro::Task<Json> AuthService::getTemplateTesters()
{
    return api().get(QStringLiteral("admin/testers"));
}

QCoro::Task<Json> AuthService::addTemplateTester(qint64 userId)
{
    Json body = object();
    body["user_id"] = userId;
    body["note"] = "";
    return api().post(QStringLiteral("admin/tester_add"), std::move(body));
}

QCoro::Task<Json> AuthService::removeTemplateTester(qint64 userId)
{
    return postOne("admin/tester_remove", "user_id", userId);
}

// ---- old-catalogue import, cloud upload, graphics report, input previews ----

QCoro::Task<Json> AuthService::importPreview(qint64 oldSubcategoryId)
{
    return getQuery("admin/import_preview", "old_subcat_id", oldSubcategoryId);
}

QCoro::Task<Json> AuthService::importOldTemplates(qint64 oldSubcategoryId, qint64 subcategoryId)
{
    Json body = object();
    body["old_subcat_id"] = oldSubcategoryId;
    body["subcategory_id"] = subcategoryId;
    return api().postLong(QStringLiteral("admin/import_old_templates"), std::move(body));
}

QCoro::Task<Json> AuthService::getCloudTemplates(const QString& filter, int page, const QString& query)
{
    QueryString path(QStringLiteral("admin/cloud_templates"));
    path.number("page", page).number("limit", 25).word("filter", filter, {"all", "pending", "done"});
    if (!query.isEmpty())
        path.component("q", query);
    return api().get(path);
}

QCoro::Task<Json> AuthService::getCloudPendingCount()
{
    return api().get(QStringLiteral("admin/cloud_pending_count"));
}

QCoro::Task<Json> AuthService::cloudUploadBatch(qint64 afterId)
{
    return postOne("admin/cloud_upload_batch", "after_id", afterId);
}

QCoro::Task<Json> AuthService::uploadTemplateToCloud(qint64 templateId)
{
    return postOne("admin/cloud_template_upload", "template_id", templateId);
}

QCoro::Task<Json> AuthService::gfxMp4Scan(const QString& mode, const QString& only, int page)
{
    QueryString path(QStringLiteral("admin/gfx_mp4_scan"));
    path.number("page", page).number("limit", 100).word("mode", mode, {"chroma", "luma_video"});
    if (!only.isEmpty())
        path.word("only", only, {"pending", "linked"});
    return api().get(path);
}

QCoro::Task<Json> AuthService::gfxMp4Link(const std::vector<qint64>& templateIds)
{
    return postOne("admin/gfx_mp4_link", "template_ids", idList(templateIds));
}

QCoro::Task<Json> AuthService::gfxMp4Unlink(const std::vector<qint64>& templateIds)
{
    return postOne("admin/gfx_mp4_unlink", "template_ids", idList(templateIds));
}

QCoro::Task<Json> AuthService::getInputPreviews()
{
    return api().get(QStringLiteral("admin/input_previews"));
}

QCoro::Task<Json> AuthService::uploadInputPreview(const MultipartFileData& image)
{
    MultipartForm form;
    form.fileIfGiven("image", image);
    return form.send(QStringLiteral("admin/input_preview_upload"));
}

QCoro::Task<Json> AuthService::deleteInputPreview(qint64 id)
{
    return api().del(withId("admin/input_preview/", id));
}

// ---- agency frames ----

QCoro::Task<Json> AuthService::agencyCreateFrame(const TemplateForm& t)
{
    MultipartForm form;
    templateBody(form, t).imageAndGfx(t.image, t.gfx);
    return form.send(QStringLiteral("agency/frame_create"));
}

QCoro::Task<Json> AuthService::agencyUpdateFrame(qint64 templateId, const TemplateForm& t)
{
    MultipartForm form;
    form.field("template_id", templateId);
    templateBody(form, t).imageAndGfx(t.image, t.gfx);
    return form.send(QStringLiteral("agency/frame_update"));
}

QCoro::Task<Json> AuthService::agencyDeleteFrame(qint64 templateId)
{
    return postOne("agency/frame_delete", "template_id", templateId);
}
