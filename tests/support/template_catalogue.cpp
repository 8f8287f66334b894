/*
 * Answers the template, category and preview picture calls of the fake backend from memory, so a
 * test can save through the application and then look at what arrived. The constructor binds the
 * routes to this object; a save writes records_, kinds_, lastCall_ and files_, which the list and
 * file routes and the test's getters read back. Requests come in on the server's thread while the
 * test calls from its own, so mutex_ guards this state. A refusal set by the test is used up by
 * the next call it applies to.
 */
#include "support/template_catalogue.h"

namespace testsupport {

namespace {

constexpr const char* kPrefix = "/v19/index.php/";

// One save call: `call` is both the end of the URL and the key save() looks the row up by, and
// `kind` has to match the word the list routes filter on.
struct SaveRoute {
    const char* call;
    const char* kind;
    bool create;
};
constexpr SaveRoute kSaveRoutes[] = {
    {"admin/template_create", "template", true},   {"admin/template_update", "template", false},
    {"admin/user_template_create", "user", true},  {"admin/user_template_update", "user", false},
    {"agency/frame_create", "frame", true},        {"agency/frame_update", "frame", false},
};

} // namespace

// The handlers keep `this`, so the catalogue has to live as long as the backend may still call
// them.
TemplateCatalogue::TemplateCatalogue(FakeBackend& backend) : backend_(backend)
{
    for (const SaveRoute& r : kSaveRoutes) {
        const std::string call = r.call;
        backend_.onHandler("POST", kPrefix + call, [this, call](const RecordedRequest& req) { return save(req, call); });
    }
    backend_.onHandler("GET", std::string(kPrefix) + "categories", [this](const RecordedRequest&) {
        std::lock_guard lock(mutex_);
        return FakeResponse::json({{"status", true}, {"categories", categories_}});
    });
    backend_.onHandler("GET", std::string(kPrefix) + "admin/user_templates",
                       [this](const RecordedRequest& req) { return list(req, "user"); });
    backend_.onHandler("GET", std::string(kPrefix) + "agency/frames",
                       [this](const RecordedRequest& req) { return list(req, "frame"); });
    backend_.onHandler("GET", std::string(kPrefix) + "templates",
                       [this](const RecordedRequest& req) { return list(req, "template"); });
    backend_.onHandler("GET", "/files/*", [this](const RecordedRequest& req) { return file(req); });
    backend_.onHandler("GET", std::string(kPrefix) + "admin/input_previews", [this](const RecordedRequest&) {
        std::lock_guard lock(mutex_);
        return FakeResponse::json({{"status", true}, {"assets", previews_}});
    });
    backend_.onHandler("POST", std::string(kPrefix) + "admin/input_preview_upload", [this](const RecordedRequest& req) {
        const RecordedPart* image = nullptr;
        for (const RecordedPart& p : req.parts)
            if (p.name == "image")
                image = &p;
        // A request without an image part is answered before anything is stored or counted.
        if (!image)
            return FakeResponse::json({{"status", false}, {"message", "No image"}});
        // addInputPreview() locks mutex_ itself, and a std::mutex cannot be locked twice by one
        // thread, so the lock here is taken only after it returns.
        const std::string path = addInputPreview(image->content);
        std::lock_guard lock(mutex_);
        ++previewUploads_;
        FakeResponse r = FakeResponse::json({{"status", true}, {"asset", previews_.back()}});
        r.delayMs = previewUploadDelayMs_;
        return r;
    });
    backend_.onHandler("DELETE", std::string(kPrefix) + "admin/input_preview/*", [this](const RecordedRequest& req) {
        std::lock_guard lock(mutex_);
        // Counted before the refusal is looked at, so a refused delete counts too.
        ++previewDeletes_;
        if (previewDeleteRefusal_) {
            Json reply = *previewDeleteRefusal_;
            previewDeleteRefusal_.reset();
            return FakeResponse::json(reply);
        }
        // The id is the last path segment: ".../admin/input_preview/3" gives 3. Text that does not
        // start with a number makes stoll throw.
        const long long id = std::stoll(req.path.substr(req.path.rfind('/') + 1));
        Json kept = Json::array();
        for (const Json& a : previews_)
            if (a.value("id", 0LL) != id)
                kept.push_back(a);
        // An id that is not in the list leaves it as it was and still gets a success reply. Only
        // the listing changes; files_ keeps the picture's bytes.
        previews_ = kept;
        return FakeResponse::json({{"status", true}});
    });
}

std::string TemplateCatalogue::addInputPreview(std::string bytes)
{
    std::lock_guard lock(mutex_);
    const long long id = nextPreviewId_++;
    const std::string path = "files/previews/p" + std::to_string(id) + ".png";
    // The size has to be read here, because the next statement moves the bytes away.
    previews_.push_back({{"id", id}, {"file_path", path}, {"file_size", bytes.size()}});
    // Records carry the path without a leading slash, requests have one: "files/previews/p1.png"
    // is looked up as "/files/previews/p1.png".
    files_["/" + path] = std::move(bytes);
    return path;
}

// `path` comes without a leading slash and has to begin with "files/" for the file route to reach
// it. Bytes already stored under that path are replaced.
void TemplateCatalogue::addFile(const std::string& path, std::string bytes)
{
    std::lock_guard lock(mutex_);
    files_["/" + path] = std::move(bytes);
}

void TemplateCatalogue::refuseNextPreviewDelete(Json reply)
{
    std::lock_guard lock(mutex_);
    previewDeleteRefusal_ = std::move(reply);
}

void TemplateCatalogue::setPreviewUploadDelayMs(int ms)
{
    std::lock_guard lock(mutex_);
    previewUploadDelayMs_ = ms;
}

// Counts uploads that came through the route with an image; pictures put in by addInputPreview()
// directly are not included.
int TemplateCatalogue::previewUploads() const
{
    std::lock_guard lock(mutex_);
    return previewUploads_;
}

int TemplateCatalogue::previewDeletes() const
{
    std::lock_guard lock(mutex_);
    return previewDeletes_;
}

TemplateCatalogue::Json TemplateCatalogue::inputPreviews() const
{
    std::lock_guard lock(mutex_);
    return previews_;
}

void TemplateCatalogue::setCategories(Json categories)
{
    std::lock_guard lock(mutex_);
    categories_ = std::move(categories);
}

void TemplateCatalogue::setSuccessMessage(std::optional<std::string> message)
{
    std::lock_guard lock(mutex_);
    successMessage_ = std::move(message);
}

// Whichever save call comes next takes the refusal, create or update. Setting a second one before
// that replaces the first.
void TemplateCatalogue::refuseNextSave(Json reply)
{
    std::lock_guard lock(mutex_);
    refusal_ = std::move(reply);
}

long long TemplateCatalogue::add(Json record, const std::string& kind)
{
    std::lock_guard lock(mutex_);
    // Only an integer id is kept; a missing one, or a string such as "7", is replaced by the
    // counter. A given id does not move the counter, which starts at 1000, so ids below 1000
    // cannot meet counted ones.
    const long long id = record.contains("id") && record["id"].is_number_integer() ? record["id"].get<long long>()
                                                                                    : nextId_++;
    record["id"] = id;
    records_[id] = std::move(record);
    kinds_[id] = kind;
    return id;
}

std::vector<TemplateCatalogue::Json> TemplateCatalogue::records() const
{
    std::lock_guard lock(mutex_);
    std::vector<Json> out;
    for (const auto& [id, r] : records_)
        out.push_back(r);
    return out;
}

std::optional<TemplateCatalogue::Json> TemplateCatalogue::record(long long id) const
{
    std::lock_guard lock(mutex_);
    auto it = records_.find(id);
    if (it == records_.end())
        return std::nullopt;
    return it->second;
}

// Empty for an unknown id and for a record put in by add() that no save has changed since.
std::string TemplateCatalogue::lastCall(long long id) const
{
    std::lock_guard lock(mutex_);
    auto it = lastCall_.find(id);
    return it == lastCall_.end() ? std::string() : it->second;
}

// The pointers lead into `request`, so the map must not outlive it. Of several parts with one name
// the first is kept.
std::map<std::string, const RecordedPart*> TemplateCatalogue::partsOf(const RecordedRequest& request)
{
    std::map<std::string, const RecordedPart*> out;
    for (const RecordedPart& p : request.parts)
        out.emplace(p.name, &p);
    return out;
}

FakeResponse TemplateCatalogue::save(const RecordedRequest& request, const std::string& call)
{
    const auto parts = partsOf(request);
    // Gives a form field's text. A part with a filename is a file and counts as absent here, while
    // an empty field comes back as an empty string, which subcategory_id relies on.
    auto text = [&](const char* name) -> std::optional<std::string> {
        auto it = parts.find(name);
        if (it == parts.end() || !it->second->filename.empty())
            return std::nullopt;
        return it->second->content;
    };
    std::lock_guard lock(mutex_);
    // Checked before an id is taken or a record touched, so a refused save leaves no trace in the
    // catalogue.
    if (refusal_) {
        Json reply = *refusal_;
        refusal_.reset();
        return FakeResponse::json(reply);
    }
    // The constructor registers only calls from this table, so a row is always found.
    const SaveRoute* route = nullptr;
    for (const SaveRoute& r : kSaveRoutes)
        if (call == r.call)
            route = &r;
    long long id = 0;
    if (route->create) {
        id = nextId_++;
        records_[id] = Json{{"id", id}};
        kinds_[id] = route->kind;
    } else {
        // A missing template_id counts as 0, which gets the "not found" reply unless a record with
        // id 0 was put in.
        id = std::stoll(text("template_id").value_or("0"));
        if (!records_.count(id))
            return FakeResponse::json({{"status", false}, {"message", "Template not found"}});
    }
    Json& r = records_[id];
    // Drops the part up to the slash: "agency/frame_update" is kept as "frame_update".
    lastCall_[id] = call.substr(call.find('/') + 1);
    // Only fields that were sent are written, so an update keeps the others. The values stay
    // strings, user_id included.
    for (const char* key : {"name", "template_json", "keywords", "user_id"})
        if (auto v = text(key))
            r[key] = *v;
    // "12" is stored as the number 12 and an empty field as null, which clears the subcategory; an
    // absent field changes nothing.
    if (auto sub = text("subcategory_id"))
        r["subcategory_id"] = sub->empty() ? Json() : Json(std::stoll(*sub));
    // With exceptions off, malformed text yields a discarded value instead of throwing in the
    // handler.
    if (auto chroma = text("chroma_json"))
        r["gfx_chroma"] = Json::parse(*chroma, nullptr, false);
    for (const auto& [part, key] : {std::pair{"image", "image_path"}, std::pair{"gfx", "gfx_path"}}) {
        auto it = parts.find(part);
        if (it == parts.end() || it->second->filename.empty())
            continue;
        // For id 1000 and filename "a.png" the record gets "files/1000/a.png", and the bytes are
        // served at "/files/1000/a.png".
        const std::string path = "files/" + std::to_string(id) + "/" + it->second->filename;
        files_["/" + path] = it->second->content;
        r[key] = path;
    }
    Json reply = {{"status", true}};
    if (successMessage_)
        reply["message"] = *successMessage_;
    reply["id"] = id;
    return FakeResponse::json(reply);
}

// The request is not looked at, so query parameters have no effect. Records come in ascending id
// order, under "templates" for every kind.
FakeResponse TemplateCatalogue::list(const RecordedRequest&, const std::string& kind) const
{
    std::lock_guard lock(mutex_);
    Json out = Json::array();
    for (const auto& [id, r] : records_)
        if (kinds_.at(id) == kind)
            out.push_back(r);
    return FakeResponse::json({{"status", true}, {"templates", out}});
}

FakeResponse TemplateCatalogue::file(const RecordedRequest& request) const
{
    std::lock_guard lock(mutex_);
    auto it = files_.find(request.path);
    if (it == files_.end())
        return FakeResponse::text("not found", 404);
    return FakeResponse::bytes(it->second);
}

} // namespace testsupport
