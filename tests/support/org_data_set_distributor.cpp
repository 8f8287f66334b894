// The distributor's side of the organisation data set and the administrator's view of
// agencies' reporters: the signed-in distributor's own agencies (ids in both forms, a
// logo on one), their reporters with the devices they are locked to, creating and
// editing agencies, releasing devices, and fixed logos stored as uploaded and served
// back under their path. A distributor may act only on its own agencies: any other id
// is refused with a message. Agencies that may not create agencies are refused too.
#include "support/org_data_set.h"

#include <algorithm>
#include <cctype>

namespace testsupport {

namespace {
using Json = nlohmann::ordered_json;

FakeResponse distributorOk(Json body = Json::object())
{
    Json out = {{"status", true}};
    for (auto& [k, v] : body.items())
        out[k] = v;
    return FakeResponse::json(out);
}

// With the default status the refusal shows only in the body; the callers pass 400, 403 or 404
// where the HTTP code matters.
FakeResponse distributorRefuse(const std::string& message, int status = 200)
{
    return FakeResponse::json({{"status", false}, {"message", message}}, status);
}

// Gives empty text for a missing or null field, so the length checks in the create and update
// handlers refuse such a field without a separate test.
std::string distributorText(const Json& record, const char* key)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// An id as a number or its decimal text; 0 otherwise.
long long distributorId(const Json& value)
{
    if (value.is_number_integer())
        return value.get<long long>();
    if (value.is_string())
        try {
            // stoll stops at the first character that is not a digit, so used is compared with the
            // full length: "3102" uses 4 of 4 and gives 3102, while "31x" uses 2 of 3 and gives 0.
            // Empty or too large text throws and ends as 0 too.
            size_t used = 0;
            const long long n = std::stoll(value.get<std::string>(), &used);
            return used == value.get<std::string>().size() ? n : 0;
        } catch (...) {
        }
    return 0;
}

long long distributorIdIn(const Json& record, const char* key)
{
    const auto it = record.find(key);
    return it == record.end() ? 0 : distributorId(*it);
}

// Wraps the parameter's text as a Json string so that query ids follow the same rules as ids in a
// body; empty text gives 0.
long long distributorParam(const RecordedRequest& r, const char* key)
{
    return distributorId(Json(r.param(key)));
}

std::string seededLogoBytes()
{
    static const unsigned char png[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x10,
        0x00, 0x00, 0x00, 0x10, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x91, 0x68, 0x36, 0x00, 0x00, 0x00, 0x16, 0x49, 0x44, 0x41,
        0x54, 0x78, 0x9c, 0x63, 0x10, 0x4d, 0x3d, 0x40, 0x12, 0x62, 0x18, 0xd5, 0x30, 0xaa, 0x61, 0xf8, 0x6a, 0x00, 0x00, 0x44,
        0x30, 0x3a, 0x10, 0x84, 0x42, 0x54, 0xfa, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The length is passed explicitly because the data holds zero bytes; building the string from
    // the pointer alone would end it at the first of them.
    return std::string(reinterpret_cast<const char*>(png), sizeof png);
}

// The three records share parent 3 but differ in form: 3102 has its id as text and carries logo
// paths, and 3103 has no phone, reporter count or logo scale. Code that reads them must go through
// distributorIdIn and allow for absent fields.
Json seededSubAgencies()
{
    return Json::parse(R"([
      {"id": 3101, "name": "Abc News", "login_id": "abc.news", "phone": "+91 98000 31010", "reporter_count": 3,
       "parent_agency_id": 3, "agency_logo_min_scale": 0},
      {"id": "3102", "name": "Valley Wire", "login_id": "xab.01", "phone": "", "reporter_count": 2, "parent_agency_id": 3,
       "agency_logo_path": "uploads/agency_logos/3102_logo.png", "agency_logo_thumb_path": "uploads/agency_logos/3102_thumb.png",
       "agency_logo_min_scale": 20},
      {"id": 3103, "name": "Coastline Daily", "login_id": "coast-desk", "parent_agency_id": 3}
    ])");
}

// Keyed by agency id for both views: 3101 and 3102 are a distributor's own agencies, 5001 and 5002
// belong to the administrator's directory. The keys are numbers, so an id held as text has to be
// converted before a lookup.
std::map<long long, std::vector<Json>> seededAgencyReporters()
{
    auto rep = [](long long id, const char* name, const char* login, bool phone, bool pc) {
        return Json{{"id", id}, {"name", name}, {"login_id", login}, {"status", 1}, {"android_bound", phone}, {"windows_bound", pc}};
    };
    std::map<long long, std::vector<Json>> out;
    out[3101] = {rep(9101, "Asha Rao", "asha.r", true, true), rep(9102, "Dev Mehta", "dev.m", false, false),
                 rep(9103, "Ishaan Roy", "ishaan", true, false)};
    out[3102] = {rep(9201, "Kiran Das", "kiran", false, true), rep(9202, "Maya Sen", "maya.s", false, false)};
    // The reporters of 5001 cover the forms of status: 1, 0, absent and 2. This one is also bound
    // to both devices, so a disabled reporter can still have something to release.
    Json disabled = rep(9502, "Tara Iyer", "tara.i", true, true);
    disabled["status"] = 0;
    Json noStatus = rep(9503, "Omar Ali", "omar.a", false, false);
    noStatus.erase("status");
    Json suspended = rep(9504, "Lena Berg", "lena.b", true, false);
    suspended["status"] = 2;
    out[5001] = {rep(9501, "Ravi Nair", "ravi.n", false, true), disabled, noStatus, suspended};
    out[5002] = {rep(9601, "Noor Shah", "noor.s", true, false)};
    return out;
}

} // namespace

// A request that yields no user id acts as kDistributorId, so a test can call the distributor
// routes without signing in.
long long OrgDataSet::distributorOf(const RecordedRequest& r) const
{
    const long long me = userIdOfRequest(r);
    return me > 0 ? me : kDistributorId;
}

// Returns null alike for an id that is not positive, an unknown agency and one of another
// distributor, so the callers give one refusal for all three. It takes no lock itself: call it
// with mutex_ held, and use the pointer only while the lock lasts and before subAgencies_ grows,
// since growth may move the records.
OrgDataSet::Json* OrgDataSet::ownSubAgency(long long me, long long id)
{
    for (Json& a : subAgencies_)
        if (id > 0 && distributorIdIn(a, "id") == id && distributorIdIn(a, "parent_agency_id") == me)
            return &a;
    return nullptr;
}

std::vector<OrgDataSet::Json> OrgDataSet::subAgencies() const
{
    std::lock_guard lock(mutex_);
    return subAgencies_;
}

std::vector<OrgDataSet::Json> OrgDataSet::agencyReporters(long long agencyId) const
{
    std::lock_guard lock(mutex_);
    // find, unlike [], adds no entry for an unknown agency and works in a const method; such an
    // agency gives an empty list.
    const auto it = agencyReporters_.find(agencyId);
    return it == agencyReporters_.end() ? std::vector<Json>{} : it->second;
}

// Counts the accepted calls to agency/sub_agency_reset_device for this agency, and is 0 if there
// were none. Releasing a single reporter's device does not add to it.
int OrgDataSet::deviceResetsOf(long long subAgencyId) const
{
    std::lock_guard lock(mutex_);
    const auto it = deviceResets_.find(subAgencyId);
    return it == deviceResets_.end() ? 0 : it->second;
}

// Lets a test set both bindings directly, whichever agency the reporter belongs to. An unknown id
// changes nothing and gives no sign of it.
void OrgDataSet::setReporterBinding(long long reporterId, bool phone, bool pc)
{
    std::lock_guard lock(mutex_);
    for (auto& [agency, list] : agencyReporters_)
        for (Json& rep : list)
            if (distributorIdIn(rep, "id") == reporterId) {
                rep["android_bound"] = phone;
                rep["windows_bound"] = pc;
            }
}

// Seeds the data and registers the routes of both sides. Agencies and reporters are assigned, not
// appended, so calling it again puts them back to the seeds. The administrator's routes look
// agencies up in agencies_, which installAgencies fills.
void OrgDataSet::installDistributor()
{
    {
        std::lock_guard lock(mutex_);
        subAgencies_ = seededSubAgencies().get<std::vector<Json>>();
        agencyReporters_ = seededAgencyReporters();
        // These two keys are the logo paths in the seeded record of 3102, so following them from
        // the agency list finds stored bytes. Change the paths in both places together.
        logoFiles_["uploads/agency_logos/3102_logo.png"] = seededLogoBytes();
        logoFiles_["uploads/agency_logos/3102_thumb.png"] = seededLogoBytes();
    }
    // Every distributor call first finds the caller's own agency of that id (locked;
    // the caller is read before the lock is taken).
    auto own = [this](long long me, long long id) { return ownSubAgency(me, id); };
    // Only listing and creating ask this. The other distributor routes need an existing agency or
    // reporter and are guarded by own(), which finds nothing for a caller without agencies.
    auto notDistributor = [this](const RecordedRequest& r) {
        return !distributors_.count(distributorOf(r));
    };
    const auto refuseStranger = [] { return distributorRefuse("This agency is not one of yours", 403); };
    const auto refuseAgency = [] { return distributorRefuse("Only distributors may manage agencies", 403); };

    // The helper lambdas are locals of this method, so the handlers capture them by copy;
    // references would dangle once the installation returns.
    route("GET", "agency/sub_agencies", [=, this](const RecordedRequest& r) {
        if (notDistributor(r))
            return refuseAgency();
        const long long me = distributorOf(r);
        std::lock_guard lock(mutex_);
        Json list = Json::array();
        for (const Json& a : subAgencies_)
            if (distributorIdIn(a, "parent_agency_id") == me)
                list.push_back(a);
        return distributorOk({{"agencies", list}});
    });
    route("POST", "agency/sub_agency_create", [=, this](const RecordedRequest& r) {
        if (notDistributor(r))
            return refuseAgency();
        const Json body = r.json();
        const std::string login = distributorText(body, "login_id");
        const long long me = distributorOf(r);
        // The least lengths are 2, 3 and 6 bytes, so "Al", "abc" and "secret" just pass. A missing
        // field counts as length 0, which is why body["name"] can be read below without another
        // test.
        if (distributorText(body, "name").size() < 2 || login.size() < 3 || distributorText(body, "password").size() < 6)
            return distributorRefuse("name, login_id and password are required", 400);
        std::lock_guard lock(mutex_);
        long long next = 3101;
        for (const Json& a : subAgencies_) {
            // The login must be unused among the agencies of all distributors, not just the
            // caller's. Case counts here: "Abc.News" is free although "abc.news" is taken.
            if (distributorText(a, "login_id") == login)
                return distributorRefuse("This user ID is taken");
            // Ends one past the highest id, 3104 with the seeds alone. distributorIdIn also counts
            // ids held as text, such as "3102"; passing over them could hand out an id twice.
            next = std::max(next, distributorIdIn(a, "id") + 1);
        }
        // The caller becomes the parent, and that is what makes ownSubAgency find the new agency
        // in later calls.
        subAgencies_.push_back({{"id", next}, {"name", body["name"]}, {"login_id", login}, {"phone", ""}, {"reporter_count", 0},
                                {"parent_agency_id", me}, {"agency_logo_min_scale", 0}});
        passwords_[next] = distributorText(body, "password");
        return distributorOk({{"message", "Agency added"}, {"id", next}});
    });
    route("POST", "agency/sub_agency_update", [=, this](const RecordedRequest& r) {
        const Json body = r.json();
        const long long me = distributorOf(r);
        std::lock_guard lock(mutex_);
        // Ownership is settled before the fields are checked, so an agency that is not the
        // caller's gets 403 even when the body is incomplete.
        Json* a = own(me, distributorIdIn(body, "sub_agency_id"));
        if (!a)
            return refuseStranger();
        // The phone must be present as text but may be empty, which lets a distributor clear it;
        // the name needs at least 2 bytes.
        if (distributorText(body, "name").size() < 2 || !body.contains("phone") || !body["phone"].is_string())
            return distributorRefuse("name and phone are required", 400);
        (*a)["name"] = body["name"];
        (*a)["phone"] = body["phone"];
        return distributorOk({{"message", "Agency updated"}});
    });
    route("POST", "agency/sub_agency_reset_device", [=, this](const RecordedRequest& r) {
        const Json body = r.json();
        const long long me = distributorOf(r);
        std::lock_guard lock(mutex_);
        Json* a = own(me, distributorIdIn(body, "sub_agency_id"));
        if (!a)
            return refuseStranger();
        if (distributorText(body, "platform") != "all")
            return distributorRefuse("platform must be all", 400);
        // Only the count changes, for deviceResetsOf to report; the bindings of the agency's
        // reporters stay as they are. The key comes from the record, and [] starts a first reset
        // from 0.
        ++deviceResets_[distributorIdIn(*a, "id")];
        return distributorOk();
    });
    route("GET", "agency/sub_agency_reporters", [=, this](const RecordedRequest& r) {
        const long long me = distributorOf(r);
        std::lock_guard lock(mutex_);
        Json* a = own(me, distributorParam(r, "sub_agency_id"));
        if (!a)
            return refuseStranger();
        // [] creates an empty list for an agency that has none yet, so 3103 answers with
        // "reporters": [] and not with an error.
        return distributorOk({{"reporters", agencyReporters_[distributorIdIn(*a, "id")]}});
    });
    route("POST", "agency/sub_agency_reporter_reset_device", [=, this](const RecordedRequest& r) {
        const Json body = r.json();
        const long long id = distributorIdIn(body, "reporter_id");
        const long long me = distributorOf(r);
        std::lock_guard lock(mutex_);
        // The request names only the reporter, so the agency is found by searching all lists, and
        // ownership is tested on the list's key.
        for (auto& [agency, list] : agencyReporters_)
            for (Json& rep : list)
                if (id > 0 && distributorIdIn(rep, "id") == id) {
                    // Reporter 9501 is listed under 5001, which is not among the seeded
                    // sub-agencies, so a distributor gets 403 for it; an id found in no list gets
                    // 404.
                    if (!own(me, agency))
                        return refuseStranger();
                    rep["android_bound"] = false;
                    rep["windows_bound"] = false;
                    return distributorOk({{"message", "Device unlocked"}});
                }
        return distributorRefuse("Reporter not found", 404);
    });
    route("GET", "admin/agency_reporters", [this](const RecordedRequest& r) {
        const long long id = distributorParam(r, "agency_id");
        std::lock_guard lock(mutex_);
        // The agency must be in the directory before its reporters are read. With the seeds, 5001
        // gives four reporters, 5003 is known but has none and gives an empty list, and 3101 is
        // refused although it has reporters.
        for (const Json& a : agencies_)
            if (id > 0 && distributorIdIn(a, "id") == id)
                return distributorOk({{"message", "ok"}, {"reporters", agencyReporters_[id]}});
        return distributorRefuse("Agency not found", 404);
    });
    route("POST", "admin/reporter_reset_device", [this](const RecordedRequest& r) {
        const Json body = r.json();
        const std::string platform = distributorText(body, "platform");
        if (platform != "android" && platform != "windows" && platform != "all")
            return distributorRefuse("platform must be android, windows or all", 400);
        const long long id = distributorIdIn(body, "reporter_id");
        std::lock_guard lock(mutex_);
        for (auto& [agency, list] : agencyReporters_)
            for (Json& rep : list)
                if (id > 0 && distributorIdIn(rep, "id") == id) {
                    // Each test excludes the other platform, so "android" clears the first flag,
                    // "windows" the second, and "all" passes both and clears both. No ownership is
                    // checked, so this reaches the reporters of distributors' agencies too.
                    if (platform != "windows")
                        rep["android_bound"] = false;
                    if (platform != "android")
                        rep["windows_bound"] = false;
                    return distributorOk();
                }
        return distributorRefuse("Reporter not found", 404);
    });

    // Logos of both members: the agency record of the directory or the distributor's own.
    using Finder = std::function<Json*(long long caller, long long id)>;
    // Takes a caller only to match the signature of Finder and ignores it, since the administrator
    // may reach any agency in the directory. Like ownSubAgency it expects mutex_ to be held, and
    // its pointer lasts no longer than the lock.
    const Finder directory = [this](long long, long long id) -> Json* {
        for (Json& a : agencies_)
            if (id > 0 && distributorIdIn(a, "id") == id)
                return &a;
        return nullptr;
    };
    const Finder mine = own;
    struct LogoCalls {
        const char *upload, *remove, *minScale, *key;
        Finder find;
        std::function<FakeResponse()> unknown;
    };
    // Each row holds what differs between the two sides: the three paths, the name of the id
    // field, how the agency is found and how a miss is refused. The loop below registers the same
    // three handlers for each row, so a change to the logo rules applies to both.
    const LogoCalls members[] = {
        {"admin/agency_logo", "admin/agency_logo_delete", "admin/agency_logo_min_scale", "agency_id", directory,
         [] { return distributorRefuse("Agency not found", 404); }},
        {"agency/sub_agency_logo", "agency/sub_agency_logo_delete", "agency/sub_agency_logo_min_scale", "sub_agency_id", mine,
         refuseStranger},
    };
    for (const LogoCalls& m : members) {
        // m is captured by copy because members is gone after the installation. Its char pointers
        // stay valid, since they point to string literals.
        route("POST", m.upload, [this, m](const RecordedRequest& r) {
            std::map<std::string, const RecordedPart*> parts;
            // The map points into the request's own parts, so it is good only during this call. If
            // a name is sent twice, the last part wins.
            for (const RecordedPart& p : r.parts)
                parts[p.name] = &p;
            // A missing part reads as empty text, so the settings stored below fall back to false
            // for is_image, 0 for the duration and scale, and empty text for studio_json.
            auto field = [&](const char* name) { return parts.count(name) ? parts[name]->content : std::string(); };
            if (!parts.count("image") || parts["image"]->filename.empty() || parts["image"]->content.empty())
                return distributorRefuse("image required", 400);
            const long long me = distributorOf(r);
            std::lock_guard lock(mutex_);
            Json* a = m.find(me, distributorId(Json(field(m.key))));
            if (!a)
                return m.unknown();
            const std::string id = std::to_string(distributorIdIn(*a, "id"));
            // The agency's id comes from the record and the rest from the uploaded file's name:
            // logo.png for 3102 gives uploads/agency_logos/3102_logo.png and replaces the seeded
            // file. Under another name the earlier bytes stay in logoFiles_ beside the new ones.
            const std::string path = "uploads/agency_logos/" + id + "_" + parts["image"]->filename;
            logoFiles_[path] = parts["image"]->content;
            (*a)["agency_logo_path"] = path;
            (*a)["agency_logo_thumb_path"] = nullptr;
            // The thumbnail path was set to null just above, so a logo sent without a thumbnail
            // does not keep showing that of the logo before it. The thumbnail's name is fixed, so
            // a new one overwrites the old.
            if (parts.count("thumb")) {
                const std::string thumb = "uploads/agency_logos/" + id + "_thumb.png";
                logoFiles_[thumb] = parts["thumb"]->content;
                (*a)["agency_logo_thumb_path"] = thumb;
            }
            (*a)["agency_logo_is_image"] = field("is_image") == "1";
            (*a)["agency_logo_duration_ms"] = distributorId(Json(field("duration_ms")));
            (*a)["agency_logo_min_scale"] = distributorId(Json(field("min_scale")));
            (*a)["agency_logo_studio"] = field("studio_json");
            return distributorOk({{"message", "Logo saved"}, {"logo_path", path}});
        });
        // Only the two paths are cleared. The bytes stay in logoFiles_ and are still served under
        // the old path, and the scale and other logo settings stay on the record.
        route("POST", m.remove, [this, m](const RecordedRequest& r) {
            const Json body = r.json();
            const long long me = distributorOf(r);
            std::lock_guard lock(mutex_);
            Json* a = m.find(me, distributorIdIn(body, m.key));
            if (!a)
                return m.unknown();
            (*a)["agency_logo_path"] = nullptr;
            (*a)["agency_logo_thumb_path"] = nullptr;
            return distributorOk({{"message", "Logo removed"}});
        });
        route("POST", m.minScale, [this, m](const RecordedRequest& r) {
            const Json body = r.json();
            const auto scale = body.find("min_scale");
            // Both ends count, so 0 and 100 pass and 101 is refused. It must be a JSON number
            // here: "20" as text is refused, whereas the upload takes its scale from form text.
            // The value is checked before the agency, so a bad one gets 400 whoever owns the
            // agency.
            if (scale == body.end() || !scale->is_number_integer() || scale->get<long long>() < 0 || scale->get<long long>() > 100)
                return distributorRefuse("min_scale must be 0 to 100", 400);
            const long long me = distributorOf(r);
            std::lock_guard lock(mutex_);
            Json* a = m.find(me, distributorIdIn(body, m.key));
            if (!a)
                return m.unknown();
            (*a)["agency_logo_min_scale"] = *scale;
            return distributorOk();
        });
    }
    // Stored logos and thumbnails, by their path.
    backend_.onHandler("GET", "/uploads/agency_logos/*",
                       [this](const RecordedRequest& r) {
                           std::lock_guard lock(mutex_);
                           // The request path starts with a slash and the keys do not, so the
                           // first character is dropped: /uploads/agency_logos/3102_thumb.png
                           // looks up uploads/agency_logos/3102_thumb.png. Whatever was uploaded
                           // is served as image/png.
                           const auto it = logoFiles_.find(r.path.substr(1));
                           return it == logoFiles_.end() ? FakeResponse::text("not found", 404)
                                                         : FakeResponse::bytes(it->second, "image/png");
                       });
}

} // namespace testsupport
