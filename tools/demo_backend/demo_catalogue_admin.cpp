/*
 * Runs the catalogue administration of a demo backend from memory: install seeds sample records
 * and registers the admin routes, which list, create, change, publish, import and delete them.
 * Each request to an admin route is first checked for its role, then handled under one mutex
 * against the vectors of the shared State, and answered as JSON with a status flag. Uploaded
 * pictures and clips go to files in the data folder, records hold their relative paths, and a
 * separate media route reads them back. What users may see of these records comes from
 * listedCategories and publishedTemplates, which take the same mutex. Handlers keep a reference to
 * State, so the DemoCatalogueAdmin object must outlive the backend's use of them.
 */
#include "demo_catalogue_admin.h"

#include "support/fake_backend.h"

#include "core/util/json_reader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>

namespace demobackend {

using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using Json = nlohmann::ordered_json;

namespace {

// Put in front of every admin call when it is registered. The media route at the end of install
// stands outside it.
const std::string kCatalogueAdminApi = "/v19/index.php/";
// Records on one page of the category and subcategory lists; the template list is not paged.
constexpr int kCatalogueAdminPage = 10;

// The body must be a JSON object, since the status flag is added to it as a key; without an
// argument the answer is just that flag.
FakeResponse catalogueAdminOk(Json body = Json::object())
{
    body["status"] = true;
    return FakeResponse::json(body);
}

// A refusal is told by a false status in the body along with a text, so callers must read that
// flag to tell it from a success.
FakeResponse catalogueAdminRefusal(const std::string& message)
{
    return FakeResponse::json({{"status", false}, {"message", message}});
}

// A text field of a multipart form, a query or a JSON body.
std::string catalogueAdminField(const RecordedRequest& r, const std::string& name, bool* present = nullptr)
{
    // Multipart parts are tried first. A part with a file name is an upload, so it is passed over
    // even when its name matches. A part that is there but empty counts as present, which lets a
    // form clear a value.
    for (const auto& part : r.parts)
        if (part.name == name && part.filename.empty()) {
            if (present)
                *present = true;
            return part.content;
        }
    // A JSON value that is not text is written out as JSON, so 5 becomes "5" and true becomes
    // "true"; callers can then parse each source in the same way.
    const Json body = r.json();
    if (body.is_object() && body.contains(name)) {
        if (present)
            *present = true;
        return body[name].is_string() ? body[name].get<std::string>() : body[name].dump();
    }
    // Last resort. An empty parameter can't be told from a missing one here, so both count as not
    // present. The flag is set on every path, so callers may reuse one variable for several
    // fields.
    const std::string value = r.param(name);
    if (present)
        *present = !value.empty();
    return value;
}

// Text that doesn't start with a number gives 0. Seeded and made ids are all above 0, so a missing
// or garbled id ends as "not found" in the lookups.
long long catalogueAdminId(const std::string& text)
{
    return std::atoll(text.c_str());
}

// The cast to unsigned char is needed: toupper is undefined for negative values, which bytes above
// 127 would be where char is signed.
std::string catalogueAdminUpper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// The edition a record belongs to, upper case: its key, or the main edition's without one.
std::string catalogueAdminEditionOf(const Json& record)
{
    // Absent, null, non-text and empty keys all end as MASTER, so the seeded categories 1 (no key)
    // and 2 (null key) count as the same edition.
    const auto it = record.is_object() ? record.find("reseller_key") : record.end();
    if (it == record.end() || !it->is_string() || it->get<std::string>().empty())
        return "MASTER";
    return catalogueAdminUpper(it->get<std::string>());
}

// Cuts one page out of the whole list and adds the page numbers. With 25 records there are (25 +
// 9) / 10 = 3 pages, and page 3 holds indexes 20 to 24.
Json catalogueAdminPage(const std::vector<Json>& all, int page, const char* key)
{
    // At least one page, even for an empty list; clamp below needs its upper bound not to be under
    // 1.
    const int pages = std::max(1, int((all.size() + kCatalogueAdminPage - 1) / kCatalogueAdminPage));
    // Page 0, which a missing page parameter gives, becomes page 1, and a number past the end
    // becomes the last page. The answer reports the page really used.
    page = std::clamp(page, 1, pages);
    Json list = Json::array();
    for (size_t i = size_t(page - 1) * kCatalogueAdminPage; i < all.size() && i < size_t(page) * kCatalogueAdminPage; ++i)
        list.push_back(all[i]);
    return Json{{key, list}, {"page", page}, {"pages", pages}, {"total", int(all.size())}};
}

} // namespace

// Everything the routes work on. After install, the record lists and counters are touched only
// with the mutex held. The helper methods don't lock by themselves; their callers must already
// hold it.
struct DemoCatalogueAdmin::State {
    mutable std::mutex mutex;
    // Set once by install before any route exists and not changed later, which is why the media
    // route may read it without the lock.
    std::string folder;
    std::vector<Json> categories;
    std::vector<Json> subcategories;
    std::vector<Json> templates;
    // Subcategory ids in their home order. It may hold ids that were deleted or are no longer
    // flagged, and may lack flagged ones; homeRows settles both.
    std::vector<long long> homeOrder;
    // Testers and owners are keyed by user_id and have no id field, so find must not be used on
    // them.
    std::vector<Json> testers;
    std::vector<Json> inputPreviews; // the shared pictures template inputs show while designed
    std::map<long long, std::vector<Json>> oldSubcategories; // old id -> its templates
    std::map<long long, std::vector<Json>> oldUsers;
    // Last id given out, raised before use, so the first made record gets 901. Categories,
    // subcategories, templates and input pictures share it. It must start no lower than
    // kFirstMadeId, or made categories would be hidden from users.
    long long nextId = 900;
    // Numbers the picture files, so two uploads to the same object never share a name.
    int uploads = 0;

    void seed(const std::vector<std::string>& pictures, const std::vector<std::string>& clips);
    std::vector<Json> owners;
    Json* find(std::vector<Json>& list, long long id);
    std::string keep(const RecordedRequest& r);
    std::string keepGfx(const RecordedRequest& r, const std::string& name);
    Json withCounts(Json category) const;
    Json withTemplateCount(Json sub) const;
    std::vector<Json> homeRows() const;
};

// Fills the lists with records that cover the cases a client must handle: several editions,
// drafts, inactive records, odd dates and missing fields. Several lists are appended to without
// being cleared, so a second call would duplicate records.
void DemoCatalogueAdmin::State::seed(const std::vector<std::string>& pictures, const std::vector<std::string>& clips)
{
    // Indexes wrap round, so any number works with a list of any length: with 3 clips, template
    // 500 gets clip 500 % 3 = 2. The empty check avoids a division by zero.
    const auto clipAt = [&clips](size_t i) { return clips.empty() ? std::string() : clips[i % clips.size()]; };
    const auto pictureAt = [&pictures](size_t i) { return pictures.empty() ? std::string() : pictures[i % pictures.size()]; };
    // Key variants on purpose: none, null, NORTH and DEMO, to exercise the edition rule. Archive
    // has status 0. Lists are answered in stored order; sort_order is only kept and sent.
    categories = {{{"id", 1}, {"name", "Breaking News"}, {"sort_order", 1}, {"status", 1}, {"image_path", pictureAt(0)}},
                  {{"id", 2}, {"name", "Elections"}, {"sort_order", 2}, {"status", 1}, {"reseller_key", nullptr}},
                  {{"id", 3}, {"name", "North Desk"}, {"sort_order", 3}, {"status", 1}, {"reseller_key", "NORTH"}},
                  {{"id", 4}, {"name", "Demo Edition Specials"}, {"sort_order", 4}, {"status", 1}, {"reseller_key", "DEMO"}},
                  {{"id", 5}, {"name", "Archive"}, {"sort_order", 9}, {"status", 0}, {"image_path", pictureAt(1)}}};
    // Seven more make 12 categories, enough for a second page.
    for (int i = 6; i <= 12; ++i)
        categories.push_back({{"id", i}, {"name", "Regional " + std::to_string(i - 5)}, {"sort_order", i}, {"status", 1}});
    // Elections holds 25 subcategories, so its view has a pager.
    for (int i = 1; i <= 25; ++i) {
        // Ids run from 101 to 125. The first three are flagged for the home screen as a number.
        Json sub = {{"id", 100 + i}, {"category_id", 2}, {"name", "Constituency " + std::to_string(i)}, {"sort_order", i}, {"status", 1},
                    {"keywords", "election, voting"}, {"show_on_home", i <= 3 ? 1 : 0}};
        // One readable date and, on the next subcategory, a text that is no date, so clients meet
        // both.
        if (i == 1)
            sub["event_date"] = "2026-03-05";
        if (i == 2)
            sub["event_date"] = "soon";
        if (i == 4)
            sub["status"] = 0;
        subcategories.push_back(sub);
    }
    // The flag is the text "1" here and a number elsewhere; homeRows must accept both forms.
    subcategories.push_back({{"id", 201}, {"category_id", 1}, {"name", "Flash"}, {"sort_order", 1}, {"status", 1}, {"show_on_home", "1"}});
    subcategories.push_back({{"id", 202}, {"category_id", 3}, {"name", "North Bulletins"}, {"sort_order", 1}, {"status", 1},
                             {"reseller_key", "NORTH"}});
    subcategories.push_back({{"id", 203}, {"category_id", 4}, {"name", "Demo Lower Thirds"}, {"sort_order", 1}, {"status", 1},
                             {"reseller_key", "DEMO"}});
    // Templates 500 to 505: three in subcategory 101, then one each in 201, 202 and 203.
    long long id = 500;
    for (long long sub : {101LL, 101LL, 101LL, 201LL, 202LL, 203LL}) {
        Json t = {{"id", id}, {"name", "Frame " + std::to_string(id)}, {"subcategory_id", sub}, {"image_path", pictureAt(size_t(id))},
                  {"keywords", "news"}, {"template_json", {{"width", 1920}, {"height", 1080}}}};
        // The other seeded templates have no is_published field, which publishedTemplates reads as
        // published.
        if (id == 501)
            t["is_published"] = 0; // a draft
        t["gfx_path"] = clipAt(size_t(id));
        if (id == 502)
            t["gfx_key_type"] = "chroma";
        // Templates carry the key of their subcategory's edition, because rights are checked on
        // the template's own record and not through its parents.
        if (sub == 202)
            t["reseller_key"] = "NORTH";
        if (sub == 203)
            t["reseller_key"] = "DEMO";
        templates.push_back(t);
        ++id;
    }
    // Holds the same four subcategories that are flagged above, with the one from another category
    // first.
    homeOrder = {201, 101, 102, 103};
    // The second owner has no phone, and the third has an empty name and no contact fields, so
    // readers of these records need defaults.
    owners = {{{"user_id", 8}, {"name", "Demo user 8"}, {"phone", "+91 98000 00008"}, {"email", "user8@demo.example"},
               {"template_count", 5}, {"missing_count", 2}},
              {{"user_id", 9}, {"name", "Demo user 9"}, {"email", "user9@demo.example"}, {"template_count", 3}, {"missing_count", 0}},
              {{"user_id", 12}, {"name", ""}, {"template_count", 1}, {"missing_count", 1}, {"user_missing", true}}};
    testers = {{{"user_id", 21}, {"name", "QA Phone"}, {"email", "qa@demo.example"}, {"phone", "+91 98000 00021"}, {"note", "Android test"}}};
    // The same five old frames stand under old subcategory 3 and old user 5; other old ids are
    // answered as unknown. The fifth, index 4, is the one the user import reports as failed.
    for (int i = 0; i < 5; ++i) {
        Json old = {{"thumbnail_url", nullptr}, {"name", "Old frame " + std::to_string(i + 1)}, {"size", "1080x1920"},
                    {"input_count", i + 1}, {"has_gfx", i % 2 == 0}};
        oldSubcategories[3].push_back(old);
        oldUsers[5].push_back(old);
    }
}

// Linear search; every record in the list must have a numeric id. The pointer goes into the
// vector, so it holds only until that list grows or shrinks. Null when nothing matches.
Json* DemoCatalogueAdmin::State::find(std::vector<Json>& list, long long id)
{
    for (Json& record : list)
        if (record["id"].get<long long>() == id)
            return &record;
    return nullptr;
}

// Keeps an uploaded picture under the data folder; answers the path it is served at.
std::string DemoCatalogueAdmin::State::keep(const RecordedRequest& r)
{
    // The first "image" part with both a file name and content wins; a file field left empty in
    // the form is treated as no upload.
    for (const auto& part : r.parts)
        if (part.name == "image" && !part.filename.empty() && !part.content.empty()) {
            std::string ext = std::filesystem::path(part.filename).extension().string();
            // Only the extension is taken from the client's file name. It may have up to five
            // letters after the dot; a digit, as in ".mp3", or a longer one turns it into ".png".
            if (ext.size() > 6 || ext.find_first_not_of(".abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos)
                ext = ".png";
            const std::string name = "media/admin/upload_" + std::to_string(++uploads) + ext;
            // With an error_code the call doesn't throw on failure, and a folder that already
            // exists is no error.
            std::error_code ec;
            std::filesystem::create_directories(folder + "/media/admin", ec);
            std::ofstream(folder + "/" + name, std::ios::binary) << part.content;
            return name;
        }
    // An empty path tells callers that no picture came; the save routes then leave the stored one
    // alone.
    return {};
}

// Keeps an uploaded GFX clip (the form's "gfx_file") under the data folder as `name`;
// answers the path it is served at, empty when the form held no clip.
std::string DemoCatalogueAdmin::State::keepGfx(const RecordedRequest& r, const std::string& name)
{
    // Unlike keep, the caller chooses the name. A later upload for the same template therefore
    // replaces the earlier clip instead of adding a file.
    for (const auto& part : r.parts)
        if (part.name == "gfx_file" && !part.filename.empty() && !part.content.empty()) {
            const std::string path = "media/admin/" + name;
            std::error_code ec;
            std::filesystem::create_directories(folder + "/media/admin", ec);
            std::ofstream(folder + "/" + path, std::ios::binary | std::ios::trunc) << part.content;
            return path;
        }
    return {};
}

// Works on a copy, so the count is computed for each answer and never stored, where it could go
// stale. Inactive subcategories count too: Elections gives 25.
Json DemoCatalogueAdmin::State::withCounts(Json category) const
{
    const long long id = category["id"].get<long long>();
    category["sub_count"] = std::count_if(subcategories.begin(), subcategories.end(),
                                          [id](const Json& s) { return s["category_id"].get<long long>() == id; });
    return category;
}

// Adds the count, drafts included, and a picture from the first stored template that has an
// image_path. Subcategory 101 gives 3 and the picture of template 500. Imported templates have no
// such field, hence the contains check.
Json DemoCatalogueAdmin::State::withTemplateCount(Json sub) const
{
    const long long id = sub["id"].get<long long>();
    sub["template_count"] = std::count_if(templates.begin(), templates.end(),
                                          [id](const Json& t) { return t["subcategory_id"].get<long long>() == id; });
    for (const Json& t : templates)
        if (t["subcategory_id"].get<long long>() == id && t.contains("image_path")) {
            sub["first_template_image"] = t["image_path"];
            break;
        }
    return sub;
}

// Builds the home list in two passes: the saved order is completed with flagged subcategories it
// lacks, then each id is turned into a row. With a saved order of just 102, the seeded data gives
// 102, 101, 103, 201.
std::vector<Json> DemoCatalogueAdmin::State::homeRows() const
{
    std::vector<Json> rows;
    std::vector<long long> order = homeOrder;
    for (const Json& s : subcategories) {
        const Json& flag = s.value("show_on_home", Json(0));
        const bool on = flag == Json(1) || flag == Json("1");
        const long long id = s["id"].get<long long>();
        // Newly flagged subcategories thus appear at the end without anyone having to save a new
        // order.
        if (on && std::find(order.begin(), order.end(), id) == order.end())
            order.push_back(id);
    }
    for (long long id : order)
        for (const Json& s : subcategories)
            if (s["id"].get<long long>() == id) {
                // An id may still be in the saved order after its flag was taken away, so the flag
                // is checked again here. Ids of deleted subcategories match nothing and drop out.
                const Json& flag = s.value("show_on_home", Json(0));
                if (!(flag == Json(1) || flag == Json("1")))
                    continue;
                Json row = withTemplateCount(s);
                // The name is looked up at answer time, so a renamed category shows at once.
                for (const Json& c : categories)
                    if (c["id"] == s["category_id"])
                        row["category_name"] = c["name"];
                rows.push_back(row);
            }
    return rows;
}

// The state starts empty; the sample records come with install.
DemoCatalogueAdmin::DemoCatalogueAdmin()
    : d_(std::make_unique<State>())
{
}

// Defined here because State is complete only in this file, and deleting it needs the full type.
DemoCatalogueAdmin::~DemoCatalogueAdmin() = default;

namespace {
// Records made here, not seeded: their ids start above the seeded ones, so they never
// meet the users' seeded catalogue.
constexpr long long kFirstMadeId = 900;
}

// Gives the active categories made through the admin routes, each with its subcategories nested
// and counted. Seeded categories are left out, and with them any subcategory added beneath one.
Json DemoCatalogueAdmin::listedCategories() const
{
    // The method is const, but the state behind the pointer is not, so the mutex can be locked.
    State& s = *d_;
    std::lock_guard lock(s.mutex);
    Json listed = Json::array();
    for (const Json& c : s.categories) {
        const long long id = c["id"].get<long long>();
        if (id <= kFirstMadeId || c.value("status", 0) != 1)
            continue;
        Json subs = Json::array();
        for (const Json& sub : s.subcategories)
            if (sub["category_id"].get<long long>() == id)
                subs.push_back(s.withTemplateCount(sub));
        Json entry = c;
        entry["subcategories"] = subs;
        listed.push_back(entry);
    }
    return listed;
}

// Takes any subcategory id, seeded ones too: 101 gives templates 500 and 502, while the draft 501
// is held back. An unknown id gives an empty array.
Json DemoCatalogueAdmin::publishedTemplates(long long subcategoryId) const
{
    State& s = *d_;
    std::lock_guard lock(s.mutex);
    Json list = Json::array();
    for (const Json& t : s.templates) {
        // A missing flag means published. Records made or imported here are stored with 0, so they
        // stay hidden until template_publish sets 1.
        const Json published = t.value("is_published", Json(1));
        if (t["subcategory_id"].get<long long>() == subcategoryId && (published == Json(1) || published == Json(true)))
            list.push_back(t);
    }
    return list;
}

// Call it once per object, as seeding appends. The user lookup is copied into every handler; the
// backend is needed only during this call, apart from the handlers it then holds.
void DemoCatalogueAdmin::install(FakeBackend& backend, const std::string& dataFolder, UserOf userOf, std::vector<std::string> pictures,
                                 std::vector<std::string> clips)
{
    // Folder and records are filled before the first route is registered, so no handler of this
    // object can run yet and no lock is taken.
    State& s = *d_;
    s.folder = dataFolder;
    s.seed(pictures, clips);
    // Every route: only the catalogue roles; `edition` is the caller's upper-case key
    // for a reseller, empty for the others (who may change everything).
    using Handler = std::function<FakeResponse(const RecordedRequest&, const std::string& edition)>;
    // Wraps a handler with the role check, the edition and the lock, so handlers hold just their
    // own logic. The mutex is not recursive: a handler must not call listedCategories or
    // publishedTemplates, or it would lock up.
    const auto route = [&backend, &s, userOf](const std::string& method, const std::string& call, Handler handler) {
        backend.onHandler(method, kCatalogueAdminApi + call, [&s, userOf, handler](const RecordedRequest& r) {
            // The lookup runs before the lock is taken. It must give a JSON object even for an
            // unknown caller, because value throws on other types; an empty object has no role and
            // is refused.
            const Json user = userOf(r);
            const std::string role = user.value("role", std::string());
            if (role != "admin" && role != "sub_admin" && role != "designer" && role != "reseller")
                return catalogueAdminRefusal("Only the catalogue team may do this.");
            // A reseller record without a key falls back to MASTER, the same edition that records
            // without a key belong to.
            const std::string edition = role == "reseller" ? catalogueAdminUpper(user.value("reseller_key", std::string("MASTER"))) : "";
            std::lock_guard lock(s.mutex);
            return handler(r, edition);
        });
    };
    // The edition rule: the organisation's roles change everything; a reseller only its
    // own edition's records. A record without a key (or with a null or empty one) is the
    // organisation's (the main edition's), never a reseller's of another edition.
    const auto mayChange = [](const Json& record, const std::string& edition) {
        // Both sides are upper case by now, so a record keyed "north" matches a reseller of NORTH.
        return edition.empty() || catalogueAdminEditionOf(record) == edition;
    };
    // Takes what follows the last slash: "admin/category/12" gives 12. It serves the routes that
    // end in a wildcard.
    const auto idFromPath = [](const RecordedRequest& r) { return catalogueAdminId(r.path.substr(r.path.rfind('/') + 1)); };

    // Open to all the catalogue roles; editions limit changes, not what the team may list.
    route("GET", "admin/categories", [&s](const RecordedRequest& r, const std::string&) {
        std::vector<Json> all;
        for (const Json& c : s.categories)
            all.push_back(s.withCounts(c));
        return catalogueAdminOk(catalogueAdminPage(all, std::atoi(r.param("page").c_str()), "categories"));
    });
    // Shared by create and update: a null record means create. Checks come before changes, so a
    // refused request leaves no half-made record.
    const auto saveCategory = [&s, mayChange](const RecordedRequest& r, const std::string& edition, Json* record) {
        bool hasSort = false;
        const std::string sort = catalogueAdminField(r, "sort_order", &hasSort);
        const std::string name = catalogueAdminField(r, "name");
        if (name.size() < 2)
            return catalogueAdminRefusal("Name is too short.");
        // A new record is stamped with the reseller's edition, so that the same reseller passes
        // mayChange on later edits. Records of the other roles get no key and belong to the main
        // edition.
        if (!record) {
            Json created = {{"id", ++s.nextId}, {"name", name}, {"sort_order", hasSort ? std::atoi(sort.c_str()) : 0}, {"status", 1}};
            if (!edition.empty())
                created["reseller_key"] = edition;
            s.categories.push_back(created);
            // Taken after push_back, since growing the vector moves its elements; from here create
            // and update follow the same path.
            record = &s.categories.back();
        } else if (!mayChange(*record, edition)) {
            return catalogueAdminRefusal("This category belongs to another edition.");
        }
        (*record)["name"] = name;
        // A field that was not sent keeps its stored value, unlike the name, which is required.
        if (hasSort)
            (*record)["sort_order"] = std::atoi(sort.c_str());
        const std::string picture = s.keep(r);
        if (!picture.empty())
            (*record)["image_path"] = picture;
        return catalogueAdminOk({{"message", "Category saved"}});
    };
    route("POST", "admin/category_create", [saveCategory](const RecordedRequest& r, const std::string& edition) {
        return saveCategory(r, edition, nullptr);
    });
    // Finds the record only; the edition check is made in saveCategory.
    route("POST", "admin/category_update", [&s, saveCategory](const RecordedRequest& r, const std::string& edition) {
        Json* record = s.find(s.categories, catalogueAdminId(catalogueAdminField(r, "category_id")));
        return record ? saveCategory(r, edition, record) : catalogueAdminRefusal("No such category.");
    });
    route("DELETE", "admin/category/*", [&s, mayChange, idFromPath](const RecordedRequest& r, const std::string& edition) {
        const long long id = idFromPath(r);
        Json* record = s.find(s.categories, id);
        if (!record)
            return catalogueAdminRefusal("No such category.");
        if (!mayChange(*record, edition))
            return catalogueAdminRefusal("This category belongs to another edition.");
        // The record pointer is no longer valid after this, so both removals compare the id kept
        // in a local.
        s.categories.erase(std::remove_if(s.categories.begin(), s.categories.end(), [id](const Json& c) { return c["id"] == id; }),
                           s.categories.end());
        // The category's subcategories go too, so none is left with a category that can't be
        // found. Their ids may stay in homeOrder, which homeRows tolerates.
        s.subcategories.erase(std::remove_if(s.subcategories.begin(), s.subcategories.end(),
                                             [id](const Json& c) { return c["category_id"] == id; }),
                              s.subcategories.end());
        return catalogueAdminOk({{"message", "Category deleted"}});
    });
    route("GET", "admin/subcategories", [&s](const RecordedRequest& r, const std::string&) {
        const long long category = catalogueAdminId(r.param("category_id"));
        std::vector<Json> all;
        for (const Json& sub : s.subcategories)
            if (sub["category_id"].get<long long>() == category)
                all.push_back(s.withTemplateCount(sub));
        return catalogueAdminOk(catalogueAdminPage(all, std::atoi(r.param("page").c_str()), "subcategories"));
    });
    // Follows saveCategory, but the parent category is read only on create; an update can't move a
    // subcategory.
    const auto saveSubcategory = [&s, mayChange](const RecordedRequest& r, const std::string& edition, Json* record) {
        const std::string name = catalogueAdminField(r, "name");
        if (name.size() < 2)
            return catalogueAdminRefusal("Name is too short.");
        if (!record) {
            Json created = {{"id", ++s.nextId}, {"category_id", catalogueAdminId(catalogueAdminField(r, "category_id"))}, {"status", 1},
                            {"sort_order", 0}};
            if (!edition.empty())
                created["reseller_key"] = edition;
            s.subcategories.push_back(created);
            record = &s.subcategories.back();
        } else if (!mayChange(*record, edition)) {
            return catalogueAdminRefusal("This subcategory belongs to another edition.");
        }
        // Sort order and event date change only when sent. The home flag and the keywords are
        // always written, so leaving them out of an update turns the flag off and empties the
        // keywords.
        bool has = false;
        (*record)["name"] = name;
        const std::string sort = catalogueAdminField(r, "sort_order", &has);
        if (has)
            (*record)["sort_order"] = std::atoi(sort.c_str());
        // Stored as the text it came as, without parsing. An empty form field counts as sent and
        // so clears the date.
        const std::string date = catalogueAdminField(r, "event_date", &has);
        if (has)
            (*record)["event_date"] = date;
        (*record)["show_on_home"] = catalogueAdminField(r, "show_on_home") == "1" ? 1 : 0;
        (*record)["keywords"] = catalogueAdminField(r, "keywords");
        const std::string picture = s.keep(r);
        if (!picture.empty())
            (*record)["image_path"] = picture;
        return catalogueAdminOk({{"message", "Subcategory saved"}});
    };
    route("POST", "admin/subcategory_create", [saveSubcategory](const RecordedRequest& r, const std::string& edition) {
        return saveSubcategory(r, edition, nullptr);
    });
    route("POST", "admin/subcategory_update", [&s, saveSubcategory](const RecordedRequest& r, const std::string& edition) {
        Json* record = s.find(s.subcategories, catalogueAdminId(catalogueAdminField(r, "subcategory_id")));
        return record ? saveSubcategory(r, edition, record) : catalogueAdminRefusal("No such subcategory.");
    });
    // Needs the same two checks as deleting a category: the record must exist and belong to an
    // edition the caller may change.
    route("DELETE", "admin/subcategory/*", [&s, mayChange, idFromPath](const RecordedRequest& r, const std::string& edition) {
        const long long id = idFromPath(r);
        Json* record = s.find(s.subcategories, id);
        if (!record)
            return catalogueAdminRefusal("No such subcategory.");
        if (!mayChange(*record, edition))
            return catalogueAdminRefusal("This subcategory belongs to another edition.");
        s.subcategories.erase(std::remove_if(s.subcategories.begin(), s.subcategories.end(), [id](const Json& c) { return c["id"] == id; }),
                              s.subcategories.end());
        return catalogueAdminOk({{"message", "Subcategory deleted"}});
    });
    // Lists the whole subcategory at once, drafts included, with the stored bodies.
    route("GET", "admin/templates", [&s](const RecordedRequest& r, const std::string&) {
        const long long sub = catalogueAdminId(r.param("subcategory_id"));
        Json list = Json::array();
        for (const Json& t : s.templates)
            if (t["subcategory_id"].get<long long>() == sub)
                list.push_back(t);
        return catalogueAdminOk({{"templates", list}});
    });
    // Reads a JSON body with a numeric template_id. A missing "published" counts as false, so the
    // template becomes a draft. The flag is stored as 1 or 0, a form publishedTemplates
    // understands.
    route("POST", "admin/template_publish", [&s, mayChange](const RecordedRequest& r, const std::string& edition) {
        const Json body = r.json();
        Json* t = s.find(s.templates, body.value("template_id", 0LL));
        if (!t)
            return catalogueAdminRefusal("No such template.");
        if (!mayChange(*t, edition))
            return catalogueAdminRefusal("This template belongs to another edition.");
        (*t)["is_published"] = body.value("published", false) ? 1 : 0;
        return catalogueAdminOk({{"message", "Saved"}});
    });
    // A template made in the designer arrives as a draft of the edition that made it; its
    // thumbnail and graphics are kept like the other uploads, its body as the map it sent.
    route("POST", "admin/template_create", [&s](const RecordedRequest& r, const std::string& edition) {
        const std::string name = catalogueAdminField(r, "name");
        if (name.empty())
            return catalogueAdminRefusal("Name is required.");
        // Text that can't be read becomes a null value, so one object check covers missing, broken
        // and wrongly typed bodies.
        const Json body = tarnwick::readJson(catalogueAdminField(r, "template_json"), std::size_t(1) << 20).value_or(Json());
        if (!body.is_object())
            return catalogueAdminRefusal("template_json is required.");
        // Drawn after the checks, so a refused request uses up no id, and before the record is
        // built, because the clip's file name contains it.
        const long long id = ++s.nextId;
        bool hasSub = false;
        const std::string sub = catalogueAdminField(r, "subcategory_id", &hasSub);
        // Without a subcategory the template gets 0, which matches no seeded or made subcategory.
        // The image path is empty when no picture was sent.
        Json created = {{"id", id},
                        {"name", name},
                        {"subcategory_id", hasSub ? catalogueAdminId(sub) : 0},
                        {"keywords", catalogueAdminField(r, "keywords")},
                        {"template_json", body},
                        {"image_path", s.keep(r)},
                        {"is_published", 0}};
        for (const auto& part : r.parts)
            if (part.name == "gfx" && !part.filename.empty() && !part.content.empty()) {
                // The client's extension only chooses between two: exactly ".webp" is kept, and
                // anything else is stored as ".mp4".
                const std::string ext = std::filesystem::path(part.filename).extension() == ".webp" ? ".webp" : ".mp4";
                const std::string path = "media/admin/gfx_" + std::to_string(id) + ext;
                std::error_code ec;
                std::filesystem::create_directories(s.folder + "/media/admin", ec);
                std::ofstream(s.folder + "/" + path, std::ios::binary | std::ios::trunc) << part.content;
                created["gfx_path"] = path;
            }
        if (!edition.empty())
            created["reseller_key"] = edition;
        s.templates.push_back(created);
        return catalogueAdminOk({{"message", "Template created"}, {"template_id", id}});
    });
    // Name and keywords are overwritten together, so a request must carry both even when one is
    // unchanged. Body, pictures and clips are not touched.
    route("POST", "admin/template_update", [&s, mayChange](const RecordedRequest& r, const std::string& edition) {
        Json* t = s.find(s.templates, catalogueAdminId(catalogueAdminField(r, "template_id")));
        if (!t)
            return catalogueAdminRefusal("No such template.");
        if (!mayChange(*t, edition))
            return catalogueAdminRefusal("This template belongs to another edition.");
        (*t)["name"] = catalogueAdminField(r, "name");
        (*t)["keywords"] = catalogueAdminField(r, "keywords");
        return catalogueAdminOk({{"message", "Template updated"}});
    });
    // The id is copied first because the pointer used for the checks dies with the removal.
    route("DELETE", "admin/template/*", [&s, mayChange, idFromPath](const RecordedRequest& r, const std::string& edition) {
        const long long id = idFromPath(r);
        Json* t = s.find(s.templates, id);
        if (!t)
            return catalogueAdminRefusal("No such template.");
        if (!mayChange(*t, edition))
            return catalogueAdminRefusal("This template belongs to another edition.");
        s.templates.erase(std::remove_if(s.templates.begin(), s.templates.end(), [id](const Json& c) { return c["id"] == id; }),
                          s.templates.end());
        return catalogueAdminOk({{"message", "Template deleted"}});
    });
    // The GFX tools: a colour-keyed copy of a template's clip (the template then plays it,
    // keyed by the colour the form gives) and a smaller file of it, saved or removed.
    const auto gfxTemplate = [&s, mayChange](const RecordedRequest& r, const std::string& edition, Json** t) {
        *t = s.find(s.templates, catalogueAdminId(catalogueAdminField(r, "template_id")));
        if (!*t)
            return std::optional<FakeResponse>(catalogueAdminRefusal("No such template."));
        if (!mayChange(**t, edition))
            return std::optional<FakeResponse>(catalogueAdminRefusal("This template belongs to another edition."));
        return std::optional<FakeResponse>();
    };
    // The clip is written last, after the template and the key settings have passed, so a refused
    // request leaves no file. For template 500 it is gfxchroma_500.mp4. The original gfx_path
    // stays as it was.
    route("POST", "admin/save_gfx_chroma", [&s, gfxTemplate](const RecordedRequest& r, const std::string& edition) {
        Json* t = nullptr;
        if (auto refused = gfxTemplate(r, edition, &t))
            return *refused;
        // A broken or missing text becomes null and is refused by the check below, which insists
        // on an object with a "color".
        const Json chroma = tarnwick::readJson(catalogueAdminField(r, "chroma_json"), std::size_t(1) << 16).value_or(Json());
        if (!chroma.is_object() || !chroma.contains("color"))
            return catalogueAdminRefusal("chroma_json is required.");
        const std::string path = s.keepGfx(r, "gfxchroma_" + std::to_string((*t)["id"].get<long long>()) + ".mp4");
        if (path.empty())
            return catalogueAdminRefusal("gfx_file is required.");
        (*t)["gfx_path_v2"] = path;
        (*t)["gfx_key_type"] = "chroma";
        (*t)["chroma_json"] = chroma;
        return catalogueAdminOk({{"message", "GFX saved"}, {"gfx_path_v2", path}});
    });
    // Needs no settings beside the clip. It is stored under its own name and key, so it replaces
    // neither the original nor the colour-keyed copy.
    route("POST", "admin/save_gfx_v3", [&s, gfxTemplate](const RecordedRequest& r, const std::string& edition) {
        Json* t = nullptr;
        if (auto refused = gfxTemplate(r, edition, &t))
            return *refused;
        const std::string path = s.keepGfx(r, "gfxv3_" + std::to_string((*t)["id"].get<long long>()) + ".mp4");
        if (path.empty())
            return catalogueAdminRefusal("gfx_file is required.");
        (*t)["gfx_path_v3"] = path;
        return catalogueAdminOk({{"message", "GFX saved"}, {"gfx_path_v3", path}});
    });
    // Takes the path off the record; erasing a key that isn't there does nothing, so repeating the
    // call succeeds.
    route("POST", "admin/delete_gfx_v3", [gfxTemplate](const RecordedRequest& r, const std::string& edition) {
        Json* t = nullptr;
        if (auto refused = gfxTemplate(r, edition, &t))
            return *refused;
        t->erase("gfx_path_v3");
        return catalogueAdminOk({{"message", "Removed"}});
    });
    route("GET", "admin/input_previews", [&s](const RecordedRequest&, const std::string&) {
        return catalogueAdminOk({{"assets", s.inputPreviews}});
    });
    // Uses keep, so the file gets an upload_ name, which is one of the prefixes the media route
    // serves.
    route("POST", "admin/input_preview_upload", [&s](const RecordedRequest& r, const std::string&) {
        const std::string path = s.keep(r);
        if (path.empty())
            return catalogueAdminRefusal("No picture was sent.");
        std::error_code ec;
        // The size is read back from disk. The error_code form doesn't throw, and a failure is
        // reported as size 0.
        const auto size = std::filesystem::file_size(s.folder + "/" + path, ec);
        const Json asset = {{"id", ++s.nextId}, {"file_path", path}, {"file_size", ec ? 0 : static_cast<long long>(size)}};
        s.inputPreviews.push_back(asset);
        return catalogueAdminOk({{"asset", asset}});
    });
    route("DELETE", "admin/input_preview/*", [&s, idFromPath](const RecordedRequest& r, const std::string&) {
        const long long id = idFromPath(r);
        // remove_if returns the old end when nothing matched, so one pass both finds the picture
        // and prepares its removal.
        const auto kept = std::remove_if(s.inputPreviews.begin(), s.inputPreviews.end(),
                                         [id](const Json& a) { return a["id"] == id; });
        if (kept == s.inputPreviews.end())
            return catalogueAdminRefusal("No such picture.");
        s.inputPreviews.erase(kept, s.inputPreviews.end());
        return catalogueAdminOk({{"message", "Picture deleted"}});
    });
    // Changes no state here; it only answers with the message.
    route("POST", "admin/refresh_content", [](const RecordedRequest&, const std::string&) {
        return catalogueAdminOk({{"message", "Clients will refetch on their next launch."}});
    });
    route("GET", "admin/home_subcategories", [&s](const RecordedRequest&, const std::string&) {
        return catalogueAdminOk({{"subcategories", s.homeRows()}});
    });
    // Replaces the whole order. Entries that aren't integers are skipped, and ids are not checked
    // against the subcategories, since homeRows drops unknown ones and appends flagged ones left
    // out.
    route("POST", "admin/home_subcategories_reorder", [&s](const RecordedRequest& r, const std::string&) {
        const Json body = r.json();
        if (!body.contains("ordered_ids") || !body["ordered_ids"].is_array())
            return catalogueAdminRefusal("ordered_ids is required.");
        s.homeOrder.clear();
        for (const Json& id : body["ordered_ids"])
            if (id.is_number_integer())
                s.homeOrder.push_back(id.get<long long>());
        return catalogueAdminOk();
    });
    route("GET", "admin/template_owners", [&s](const RecordedRequest& r, const std::string&) {
        const std::string q = r.param("q");
        Json list = Json::array();
        for (const Json& o : s.owners) {
            // A plain, case-sensitive text search over id, name, phone and email together. A
            // search for "9" finds user 9 by id but also user 8, whose phone contains that digit.
            const std::string haystack = std::to_string(o["user_id"].get<long long>()) + " " + o.value("name", "") + " " +
                                         o.value("phone", "") + " " + o.value("email", "");
            if (q.empty() || haystack.find(q) != std::string::npos)
                list.push_back(o);
        }
        return catalogueAdminOk({{"owners", list}});
    });
    route("GET", "admin/testers", [&s](const RecordedRequest&, const std::string&) { return catalogueAdminOk({{"testers", s.testers}}); });
    // An id of 0 or less, which includes a missing one, is refused. The duplicate check keeps one
    // entry per account.
    route("POST", "admin/tester_add", [&s](const RecordedRequest& r, const std::string&) {
        const long long id = r.json().value("user_id", 0LL);
        if (id <= 0)
            return catalogueAdminRefusal("user_id is required.");
        for (const Json& t : s.testers)
            if (t["user_id"] == id)
                return catalogueAdminRefusal("This account already has test access.");
        s.testers.push_back({{"user_id", id}, {"name", "Demo user " + std::to_string(id)}, {"email", "user" + std::to_string(id)}});
        return catalogueAdminOk({{"message", "Test access given"}});
    });
    // Removing an account that isn't a tester succeeds as well, so the call can be repeated.
    route("POST", "admin/tester_remove", [&s](const RecordedRequest& r, const std::string&) {
        const long long id = r.json().value("user_id", 0LL);
        s.testers.erase(std::remove_if(s.testers.begin(), s.testers.end(), [id](const Json& t) { return t["user_id"] == id; }), s.testers.end());
        return catalogueAdminOk({{"message", "Test access removed"}});
    });
    // Looks up with find because the table is const and an unknown id must not create an entry.
    // The last argument only completes the message.
    const auto preview = [](const std::map<long long, std::vector<Json>>& table, long long id, const char* what) {
        const auto found = table.find(id);
        if (found == table.end())
            return catalogueAdminRefusal(std::string("No ") + what + " with this ID in the old app.");
        return catalogueAdminOk({{"templates", found->second}});
    };
    // The preview stores nothing. Resellers are turned away before the old id is looked at.
    route("GET", "admin/import_preview", [&s, preview](const RecordedRequest& r, const std::string& edition) {
        if (!edition.empty())
            return catalogueAdminRefusal("Only the main edition imports from the old app.");
        return preview(s.oldSubcategories, catalogueAdminId(r.param("old_subcat_id")), "subcategory");
    });
    route("GET", "admin/import_user_preview", [&s, preview](const RecordedRequest& r, const std::string&) {
        return preview(s.oldUsers, catalogueAdminId(r.param("old_id")), "user");
    });
    // A reseller gets the same answer as for an unknown old id. The target subcategory comes from
    // the request.
    route("POST", "admin/import_old_templates", [&s](const RecordedRequest& r, const std::string& edition) {
        const Json body = r.json();
        const auto found = s.oldSubcategories.find(body.value("old_subcat_id", 0LL));
        if (!edition.empty() || found == s.oldSubcategories.end())
            return catalogueAdminRefusal("No subcategory with this ID in the old app.");
        const long long target = body.value("subcategory_id", 0LL);
        int done = 0;
        // Each old frame becomes a draft with a fresh id, without picture or edition key, so it
        // belongs to the main edition. Old subcategory 3 gives five drafts and a success count of
        // 5.
        for (const Json& old : found->second)
            s.templates.push_back({{"id", ++s.nextId}, {"name", old["name"]}, {"subcategory_id", target}, {"is_published", 0}}), ++done;
        return catalogueAdminOk({{"results", {{"success", done}, {"failed", 0}, {"errors", Json::array()}}}});
    });
    // Tallies the chosen indexes without storing templates. For old user 5, indices 0, 1, 4 and 9
    // give two successes and one failure; 9 is past the five frames and is counted in neither.
    route("POST", "admin/import_user_templates", [&s](const RecordedRequest& r, const std::string&) {
        const Json body = r.json();
        const auto found = s.oldUsers.find(body.value("old_id", 0LL));
        if (found == s.oldUsers.end())
            return catalogueAdminRefusal("No user with this ID in the old app.");
        int done = 0, failed = 0;
        Json errors = Json::array();
        for (const Json& index : body.value("indices", Json::array())) {
            // An entry that isn't an integer becomes -1, which fails both range tests and is
            // skipped.
            const long long i = index.is_number_integer() ? index.get<long long>() : -1;
            if (i == 4) { // the old app lost this one's file
                ++failed;
                errors.push_back("Old frame 5: the old server has no file");
            } else if (i >= 0 && i < (long long)found->second.size()) {
                ++done;
            }
        }
        return catalogueAdminOk({{"results", {{"success", done}, {"failed", failed}, {"errors", errors}}}});
    });
    // Registered straight on the backend, so it has no role check: pictures and clips load without
    // a catalogue role. It takes no lock because it reads only the folder.
    backend.onHandler("GET", "/media/admin/*", [&s](const RecordedRequest& r) {
        // Drops the leading slash, which gives the same relative form that keep and keepGfx return
        // and the records store.
        const std::string name = r.path.substr(1);
        // Only the names this backend gave out: no other path is read.
        const bool clip = name.rfind("media/admin/gfxchroma_", 0) == 0 || name.rfind("media/admin/gfxv3_", 0) == 0;
        // A name needs one of the known prefixes and must not contain "..", which could lead out
        // of the folder even after a valid prefix.
        if (name.find("..") != std::string::npos || (name.rfind("media/admin/upload_", 0) != 0 && !clip))
            return FakeResponse::text("not found", 404);
        // A file that can't be opened gets the same 404 as a name that is not served.
        std::ifstream in(s.folder + "/" + name, std::ios::binary);
        if (!in)
            return FakeResponse::text("not found", 404);
        return FakeResponse::bytes(std::string(std::istreambuf_iterator<char>(in), {}), clip ? "video/mp4" : "image/png");
    });
}

} // namespace demobackend
