/*
 * Builds a small template catalogue in memory when the object is constructed, then answers
 * catalogue, media and font requests from it. Building the JSON rows also records the clips and
 * pictures they name, so the same lists tell makeMedia() what to draw and install() which media
 * paths to serve. Some answers are worked out once at install, others on each request. After
 * construction the frames change on delete, under the mutex, and the admin additions when they are
 * set. The handlers hold a plain pointer to the state, so this object must outlive the backend's
 * use of them.
 */
#include "demo_catalogue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>

#include "demo_media.h"
#include "support/fake_backend.h"

namespace demobackend {

using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using Json = nlohmann::ordered_json;

namespace {

// Route names are appended directly, so the closing slash has to stay.
const std::string kCatalogueApi = "/v19/index.php/";

// The font catalogue's files, answered from the faces Debian installs (fonts-lato,
// fonts-noto-core) so the font picker's previews and picks work against the demo. Each
// catalogue path is named here; a face the machine lacks answers 404 as a missing file would.
std::optional<std::string> demoFontFileFor(const std::string& path)
{
    struct Face {
        const char* folder;  // the catalogue's folder under "fonts/"
        const char* system;  // Debian's folder
        const char* prefix;  // Debian's file-name prefix for "Regular.ttf" and "Bold.ttf"
    };
    static const Face faces[] = {
        {"lato", "/usr/share/fonts/truetype/lato/", "Lato-"},
        {"noto-sans-devanagari", "/usr/share/fonts/truetype/noto/", "NotoSansDevanagari-"},
        {"noto-naskh-arabic", "/usr/share/fonts/truetype/noto/", "NotoNaskhArabic-"},
        {"noto-sans-hebrew", "/usr/share/fonts/truetype/noto/", "NotoSansHebrew-"},
        {"noto-sans-thai", "/usr/share/fonts/truetype/noto/", "NotoSansThai-"},
    };
    // Lato can also be asked for by these full file names, which pass through unchanged:
    // "/fonts/lato/Lato-Italic.ttf" gives "/usr/share/fonts/truetype/lato/Lato-Italic.ttf".
    static const char* const lato[] = {"Lato-Regular.ttf", "Lato-Italic.ttf", "Lato-Bold.ttf", "Lato-BoldItalic.ttf"};
    for (const Face& face : faces) {
        // The closing slash makes the whole folder name count, so a path under "/fonts/lato-x/" is
        // not taken for "lato".
        const std::string folder = std::string("/fonts/") + face.folder + "/";
        if (path.rfind(folder, 0) != 0)
            continue;
        // The rest of the path must equal a known name, so a deeper path such as "bold/Bold.ttf"
        // matches nothing.
        const std::string name = path.substr(folder.size());
        // The menu face (the family's name drawn in itself) is the regular face here.
        if (name == "menu.ttf" || name == "Regular.ttf")
            return std::string(face.system) + face.prefix + "Regular.ttf";
        if (name == "Bold.ttf")
            return std::string(face.system) + face.prefix + "Bold.ttf";
        if (std::string(face.folder) == "lato" && std::find(std::begin(lato), std::end(lato), name) != std::end(lato))
            return std::string(face.system) + name;
    }
    return std::nullopt;
}

struct CatalogueSize {
    int w, h;
};

// One graphics clip per template size; the colour tells the sizes apart at a glance.
const CatalogueSize kSizes[] = {{1280, 720}, {720, 1280}, {1080, 1080}, {864, 1080}};
// Runs parallel to kSizes: entry i colours the clip of size i. A new size needs a colour here and
// a higher loop bound where build() makes the clips.
const char* const kClipColours[] = {"0xE53935", "0x1E88E5", "0x43A047", "0xFB8C00"};

// Both strings arrive by copy so they can be lowered in place. Folding goes byte by byte, and an
// empty needle is found in every text, so an empty query matches everything.
bool containsFolded(std::string text, std::string needle)
{
    // The cast matters because tolower is undefined for negative values, which the bytes of UTF-8
    // text such as the Hindi keyword become where char is signed.
    const auto fold = [](std::string& s) {
        for (char& c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
    };
    fold(text);
    fold(needle);
    return text.find(needle) != std::string::npos;
}

// A template body: the main clip above the band, the headline box on the graphics'
// band, the clip's length as the loop.
Json catalogueTemplateBody(const std::string& name, CatalogueSize size, const std::string& clip)
{
    // Boxes are in the template's own pixels. For 1280x720 the main clip fills 1280x547.2 from the
    // top and the headline box is 1152x79.2 at 64,576.
    const auto box = [](double x, double y, double w, double h) { return Json{{"x", x}, {"y", y}, {"w", w}, {"h", h}}; };
    return Json{{"name", name},
                {"width", size.w},
                {"height", size.h},
                {"isvideo", "true"},
                {"gfx_mp4", clip},
                {"input", Json::array({Json{{"type", "video"}, {"diplayname", "Main clip"},
                                            {"postions", box(0, 0, size.w, size.h * 0.76)}},
                                       Json{{"type", "textinput"}, {"diplayname", "Headline"}, {"texttype", "single"},
                                            {"postions", box(size.w * 0.05, size.h * 0.8, size.w * 0.9, size.h * 0.11)},
                                            {"texttime", Json{{"intime", 500}, {"staytime", 3000}}}}})},
                {"wipeinfo", Json{{"videotime", 4}}}};
}

// The Weather templates' graphics are keyed on their black ground, so they can also be
// laid over a live scene as its frame.
constexpr long long kKeyedSubcategory = 12;

// Adds the key colour by subcategory id, so the three Weather templates get it. The station frames
// call catalogueTemplateBody() directly and never pass through here.
Json templateBodyOf(const std::string& name, CatalogueSize size, const std::string& clip, long long subId)
{
    Json body = catalogueTemplateBody(name, size, clip);
    if (subId == kKeyedSubcategory)
        body["gfx_chroma"] = Json{{"color", "#000000"}};
    return body;
}

// The length test keeps the subtraction from wrapping below zero on short paths. Everything else
// counts as PNG, which holds while the recorded media are .mp4 clips and .png pictures; a new kind
// of file needs its own case.
std::string contentTypeOf(const std::string& path)
{
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".mp4") == 0)
        return "video/mp4";
    return "image/png";
}

} // namespace

// Everything the handlers read. Json is the ordered kind, so keys leave in the order they are
// written here.
struct DemoCatalogue::State {
    Json categories = Json::array();
    // Kept apart from the templates map, so byCategory() and search() do not see these;
    // allTemplates() adds them at the end.
    Json free = Json::array();
    Json frames = Json::array();
    // Order matters: homeData() takes the first two as today's and the next two as upcoming,
    // without looking at their dates.
    Json events = Json::array();
    // The map is sorted by key, so the combined lists come out in ascending subcategory id.
    std::map<long long, Json> templates; // subcategory id -> its templates
    std::map<long long, long long> categoryOf; // subcategory id -> category id
    // Same order as kSizes, so a size index is also a clip index.
    std::vector<DemoClip> clips;
    std::vector<DemoPicture> pictures;
    std::mutex mutex; // frames change on delete
    // Callbacks that may be unset; the handlers test each one before calling it.
    DemoCatalogue::AdminAdditions additions;

    // Appends to the lists above, so it must run just once per State; a second run would double
    // the rows.
    void build();
    Json makeTemplate(long long id, const std::string& name, int sizeIndex, long long subId, const std::string& subName,
                      const std::string& colour);
    std::string picture(const std::string& file, CatalogueSize size, const std::string& title, const std::string& colour, int clip);
    Json homeData() const;
    Json byCategory(long long categoryId) const;
    Json search(const std::string& query) const;
    Json allTemplates() const;
};

// Records a picture to be made and hands its path back, so a row can name the file in the same
// expression. The clip argument is the index of the template's clip, or -1 for pictures that go
// with none.
std::string DemoCatalogue::State::picture(const std::string& file, CatalogueSize size, const std::string& title,
                                          const std::string& colour, int clip)
{
    // Scales the longer side to 320, and the integer division and multiplication by 2 round each
    // side down to an even number. 1280x720 has scale 0.25 and becomes 320x180.
    const double scale = 320.0 / std::max(size.w, size.h);
    pictures.push_back({file, int(size.w * scale) / 2 * 2, int(size.h * scale) / 2 * 2, title, colour, clip});
    return file;
}

// Needs clips to be filled already and sizeIndex to be 0 to 3, since it indexes both kSizes and
// clips without a check.
Json DemoCatalogue::State::makeTemplate(long long id, const std::string& name, int sizeIndex, long long subId,
                                        const std::string& subName, const std::string& colour)
{
    const CatalogueSize size = kSizes[sizeIndex];
    const std::string clip = clips[size_t(sizeIndex)].file;
    // The file is named after the id, so two templates sharing an id would also share a thumbnail.
    const std::string thumb = picture("media/thumbs/t" + std::to_string(id) + ".png", size, name, colour, sizeIndex);
    // template_json holds the body as JSON text, not as a nested object, so whoever reads the row
    // has to parse it a second time.
    return Json{{"id", id},
                {"name", name},
                {"image_path", thumb},
                {"gfx_mp4", clip},
                {"subcategory_id", subId},
                {"subcategory_name", subName},
                {"template_json", templateBodyOf(name, size, clip, subId).dump()}};
}

void DemoCatalogue::State::build()
{
    // Clips come first because makeTemplate() looks them up by size index.
    for (int i = 0; i < 4; ++i)
        clips.push_back({"media/gfx/band_" + std::to_string(kSizes[i].w) + "x" + std::to_string(kSizes[i].h) + ".mp4",
                         kSizes[i].w, kSizes[i].h, kClipColours[i]});
    struct Sub {
        long long id;
        std::string name, keywords;
    };
    struct Category {
        std::string name, colour;
        std::vector<Sub> subs;
    };
    // A category's id is its position here, counted from 1. Other code relies on some subcategory
    // ids: homeData() looks up 12, 21 and 31 with at(), which throws if one is gone, and 12 is
    // also the keyed one.
    const std::vector<Category> tree = {
        {"News", "0x8E1B1B", {{11, "Breaking News", "urgent alert"}, {12, "Weather", "rain forecast"}, {13, "Politics", "election vote"}}},
        {"Sports", "0x1B5E20", {{21, "Cricket", "live score match"}, {22, "Football", "goal league"}}},
        {"Festivals", "0xE65100", {{31, "Diwali", "दीवाली lights festival"}, {32, "Holi", "colours"}}},
        {"Business", "0x0D47A1", {{41, "Markets", "stocks sensex"}}},
    };
    // One counter runs through all rows: the 24 subcategory templates take 100 to 123, the free
    // ones 124 to 127 and the station frames 128 and 129.
    long long nextId = 100;
    long long categoryId = 1;
    for (const Category& cat : tree) {
        Json subList = Json::array();
        for (const Sub& sub : cat.subs) {
            Json list = Json::array();
            // Adding the subcategory id shifts the starting size, so neighbouring lists differ.
            // For id 11 the indexes are 3, 0 and 1: 864x1080, 1280x720, 720x1280.
            for (int i = 0; i < 3; ++i)
                list.push_back(makeTemplate(nextId++, sub.name + " " + std::to_string(i + 1), int((i + sub.id) % 4), sub.id,
                                            sub.name, cat.colour));
            templates[sub.id] = list;
            categoryOf[sub.id] = categoryId;
            const std::string image = list[0]["image_path"].get<std::string>();
            subList.push_back(Json{{"id", sub.id}, {"name", sub.name}, {"keywords", sub.keywords}, {"image_path", image},
                                   {"first_template_image", image}, {"template_count", list.size()}});
        }
        // The picture is that of the first subcategory's first template, so a category must have
        // at least one subcategory.
        categories.push_back(Json{{"id", categoryId},
                                  {"name", cat.name},
                                  {"image_path", templates[cat.subs.front().id][0]["image_path"]},
                                  {"subcategories", subList}});
        ++categoryId;
    }
    // One free template per size. The rows carry subcategory 11 but are not put in its list, so
    // asking for that subcategory does not return them.
    for (int i = 0; i < 4; ++i)
        free.push_back(makeTemplate(nextId++, "Free " + std::to_string(i + 1), i, 11, "Breaking News", "0x37474F"));
    for (int i = 0; i < 2; ++i) {
        const long long id = nextId++;
        const std::string name = "Station frame " + std::to_string(i + 1);
        const std::string thumb = picture("media/thumbs/t" + std::to_string(id) + ".png", kSizes[i], name, "0x4A148C", -1);
        // A frame reuses the template layout without a graphics clip: the clip key is removed and
        // isvideo, a string and not a boolean, becomes "false".
        Json body = catalogueTemplateBody(name, kSizes[i], "");
        body["isvideo"] = "false";
        body.erase("gfx_mp4");
        frames.push_back(Json{{"id", id}, {"name", name}, {"image_path", thumb}, {"subcategory_id", 0},
                              {"subcategory_name", ""}, {"template_json", body.dump()}});
    }
    const char* const names[] = {"Election results", "Cricket final", "Diwali", "Budget day"};
    // The second date carries a time of day, so readers of event_date must accept both forms.
    const char* const dates[] = {"2026-12-17", "2026-12-17 18:00:00", "2027-11-08", "2027-02-01"};
    const char* const colours[] = {"0x00695C", "0x1B5E20", "0xE65100", "0x0D47A1"};
    for (int i = 0; i < 4; ++i)
        events.push_back(Json{{"image_path", picture("media/events/e" + std::to_string(i) + ".png", kSizes[0], names[i], colours[i], -1)},
                              {"name", names[i]},
                              {"event_date", dates[i]}});
    // The agency's station logo, which its reporters' videos carry.
    picture("media/logos/station_logo.png", CatalogueSize{400, 160}, "NEWS 24", "0xC62828", -1);
}

// Runs once at install, and its result is the fixed home_data answer.
Json DemoCatalogue::State::homeData() const
{
    Json featured = Json::array();
    for (long long sub : {21LL, 31LL})
        featured.push_back(Json{{"id", sub}, {"name", templates.at(sub)[0]["subcategory_name"]}, {"templates", templates.at(sub)}});
    return Json{{"events_today", Json::array({events[0], events[1]})},
                {"events_upcoming", Json::array({events[2], events[3]})},
                {"recent_templates", templates.at(12)},
                {"categories", categories},
                {"featured_subcategories", featured},
                {"free_templates", free}};
}

// An unknown category gives an empty list. The at() lookup holds because build() fills templates
// and categoryOf together; category 1 yields nine templates.
Json DemoCatalogue::State::byCategory(long long categoryId) const
{
    Json all = Json::array();
    for (const auto& [sub, list] : templates)
        if (categoryOf.at(sub) == categoryId)
            for (const Json& t : list)
                all.push_back(t);
    return all;
}

// Gives 28 rows, 24 by subcategory and then the four free ones; station frames are left out.
Json DemoCatalogue::State::allTemplates() const
{
    Json all = Json::array();
    for (const auto& [sub, list] : templates)
        for (const Json& t : list)
            all.push_back(t);
    for (const Json& t : free)
        all.push_back(t);
    return all;
}

// The three lists are matched independently: categories and templates by name, subcategories by
// name or keywords. "rain" finds the Weather subcategory through its keywords, but no category or
// template.
Json DemoCatalogue::State::search(const std::string& query) const
{
    Json cats = Json::array(), subs = Json::array(), temps = Json::array();
    for (const Json& c : categories) {
        if (containsFolded(c["name"], query))
            cats.push_back(c);
        for (const Json& s : c["subcategories"])
            if (containsFolded(s["name"], query) || containsFolded(s["keywords"], query)) {
                // Works on a copy so that category_name appears in search results without entering
                // the stored rows.
                Json copy = s;
                copy["category_name"] = c["name"];
                subs.push_back(copy);
            }
    }
    for (const auto& [sub, list] : templates)
        for (const Json& t : list)
            if (containsFolded(t["name"], query))
                temps.push_back(t);
    return Json{{"categories", cats}, {"subcategories", subs}, {"templates", temps}};
}

DemoCatalogue::DemoCatalogue() : d_(std::make_unique<State>())
{
    d_->build();
}

// Defined here because unique_ptr needs the complete State to delete it.
DemoCatalogue::~DemoCatalogue() = default;

// The recorded paths are relative to dataFolder, so install() must be given the same folder to
// find the files.
bool DemoCatalogue::makeMedia(const std::string& dataFolder, std::string* error)
{
    return DemoMedia::make(dataFolder, d_->clips, d_->pictures, error);
}

std::vector<std::string> DemoCatalogue::mediaFiles() const
{
    std::vector<std::string> out = clipFiles();
    for (const DemoPicture& p : d_->pictures)
        out.push_back(p.file);
    return out;
}

std::vector<std::string> DemoCatalogue::clipFiles() const
{
    std::vector<std::string> out;
    for (const DemoClip& c : d_->clips)
        out.push_back(c.file);
    return out;
}

// Handlers look the callbacks up on each request, so this may also be called after install(). It
// takes no lock, so call it before requests are being served.
void DemoCatalogue::setAdminAdditions(AdminAdditions additions)
{
    d_->additions = std::move(additions);
}

void DemoCatalogue::install(FakeBackend& backend, const std::string& dataFolder)
{
    State* s = d_.get();
    // Takes the body by value and marks it successful. An empty body is a null value, which the
    // assignment turns into an object.
    const auto ok = [](Json body) {
        body["status"] = true;
        return FakeResponse::json(body);
    };
    // Text that is not a number gives 0, which no built-in category or subcategory uses.
    const auto idParam = [](const RecordedRequest& r, const char* name) { return std::atoll(r.param(name).c_str()); };
    backend.on("GET", kCatalogueApi + "content_version",
               ok({{"templates_updated", "1"}, {"categories_updated", "1"}, {"subcategories_updated", "1"}}));
    backend.onHandler("GET", kCatalogueApi + "categories", [s, ok](const RecordedRequest&) {
        // Additions go into a copy, so they are fetched anew each time and do not pile up in the
        // stored list.
        Json all = s->categories;
        if (s->additions.categories)
            for (const Json& c : s->additions.categories())
                all.push_back(c);
        return ok({{"categories", all}});
    });
    backend.on("GET", kCatalogueApi + "free_templates", ok({{"templates", s->free}}));
    backend.on("GET", kCatalogueApi + "templates", ok({{"templates", s->allTemplates()}}));
    backend.on("GET", kCatalogueApi + "home_data", ok(s->homeData()));
    backend.onHandler("GET", kCatalogueApi + "my_templates", [s, ok](const RecordedRequest&) {
        std::lock_guard lock(s->mutex);
        return ok({{"templates", s->frames}});
    });
    backend.onHandler("GET", kCatalogueApi + "templates_by_category",
                      [s, ok, idParam](const RecordedRequest& r) { return ok({{"templates", s->byCategory(idParam(r, "category_id"))}}); });
    backend.onHandler("GET", kCatalogueApi + "category_check", [s, ok, idParam](const RecordedRequest& r) {
        return ok({{"template_count", s->byCategory(idParam(r, "category_id")).size()}, {"latest_update", "1"}});
    });
    backend.onHandler("GET", kCatalogueApi + "templates_by_subcategory", [s, ok, idParam](const RecordedRequest& r) {
        const long long id = idParam(r, "subcategory_id");
        auto it = s->templates.find(id);
        // The built-in subcategories win; the callback is asked only for ids the demo does not
        // have. Without a callback an unknown id gets an empty list.
        if (it == s->templates.end() && s->additions.templatesOf)
            return ok({{"templates", s->additions.templatesOf(id)}});
        return ok({{"templates", it == s->templates.end() ? Json::array() : it->second}});
    });
    backend.onHandler("GET", kCatalogueApi + "search", [s, ok](const RecordedRequest& r) { return ok(s->search(r.param("q"))); });
    // The administrator's graphics report: every template, none linked to a colour clip yet.
    backend.onHandler("GET", kCatalogueApi + "admin/gfx_mp4_scan", [s, ok](const RecordedRequest&) {
        const Json all = s->allTemplates();
        return ok({{"templates", all}, {"total", all.size()}, {"pages", 1},
                   {"totals", {{"with_colour_clip", 0}, {"linked", 0}, {"pending", all.size()}, {"mode_total", all.size()}}}});
    });
    backend.onHandler("POST", kCatalogueApi + "agency/frame_delete", [s, ok](const RecordedRequest& r) {
        // Held from reading the frames to replacing them, so my_templates cannot copy the list
        // halfway through a change.
        std::lock_guard lock(s->mutex);
        // Ids are compared as JSON text: a numeric 128 in the body becomes "128", as the stored id
        // does. A missing one becomes "null" and matches no frame, leaving the request parameter
        // to decide. The answer is the same when nothing matched.
        const std::string id = r.json().value("template_id", Json()).dump();
        Json kept = Json::array();
        for (const Json& f : s->frames)
            if (f["id"].dump() != id && f["id"].dump() != r.param("template_id"))
                kept.push_back(f);
        s->frames = kept;
        return ok({{"message", "Frame deleted"}});
    });
    backend.on("POST", kCatalogueApi + "agency/content_toggle", ok({}));
    // The administrator's graphics report: every demo template has its clip linked.
    backend.onHandler("GET", kCatalogueApi + "admin/gfx_mp4_scan", [s, ok](const RecordedRequest& r) {
        Json rows = Json::array();
        if (r.param("filter") != "pending")
            for (const Json& t : s->allTemplates())
                rows.push_back(Json{{"id", t["id"]}, {"name", t["name"]}, {"subcategory_name", t["subcategory_name"]},
                                    {"image_path", t["image_path"]}, {"gfx_mp4", t["gfx_mp4"]}, {"linked_ok", true},
                                    {"gfx_path", t["gfx_mp4"]}, {"gfx_ext", "mp4"}, {"gfx_found", true}});
        const size_t all = s->allTemplates().size();
        return ok({{"templates", rows}, {"total", rows.size()}, {"pages", 1},
                   {"totals", {{"with_colour_clip", all}, {"linked", all}, {"pending", 0}, {"mode_total", all}}}});
    });
    // Only the made media are served, by their exact names.
    const std::vector<std::string> served = mediaFiles();
    backend.onHandler("GET", "/media/*", [served, dataFolder](const RecordedRequest& r) {
        // Dropping the leading slash gives the form the recorded names have, such as
        // "media/logos/station_logo.png".
        const std::string name = r.path.substr(1);
        if (std::find(served.begin(), served.end(), name) == served.end())
            return FakeResponse::text("not found", 404);
        std::ifstream in(dataFolder + "/" + name, std::ios::binary);
        // The whole file is read into memory, and byteRange gets the request as well so that it
        // can answer for a part of it.
        return FakeResponse::byteRange(r, std::string(std::istreambuf_iterator<char>(in), {}), contentTypeOf(name));
    });
    backend.onHandler("GET", "/fonts/*", [](const RecordedRequest& r) {
        const std::optional<std::string> file = demoFontFileFor(r.path);
        std::ifstream in(file.value_or(std::string()), std::ios::binary);
        // An unknown catalogue path and a face that is not installed end in the same 404.
        if (!file || !in)
            return FakeResponse::text("not found", 404);
        return FakeResponse::bytes(std::string(std::istreambuf_iterator<char>(in), {}), "font/ttf");
    });
}

} // namespace demobackend
