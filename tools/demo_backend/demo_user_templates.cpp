/*
 * Answers the administration's user template requests from memory, without real records behind
 * them. Each request passes a role check, then runs under one mutex against lists that are
 * invented the first time a user's templates are needed. Deletes, moves and shares change those
 * lists, so later answers show the change until the State object goes. Helpers at the top shape
 * the replies and read ids.
 */
#include "demo_user_templates.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "support/fake_backend.h"

namespace demobackend {

using Json = nlohmann::ordered_json;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {
const std::string kUserTemplatesApi = "/v19/index.php/";
constexpr int kUserTemplatesPage = 6;

// Setting the key also works for a body made from empty braces: that Json is null, and the write
// turns it into an object.
FakeResponse userTplOk(Json body)
{
    body["status"] = true;
    return FakeResponse::json(body);
}

// No HTTP code is passed here, so a caller tells a refusal by "status" being false.
FakeResponse userTplRefusal(const std::string& message)
{
    return FakeResponse::json({{"status", false}, {"message", message}});
}

// Reads an id from the JSON body first, as a number or as text (9004 or "9004"), and falls back to
// the request parameter when the key is missing or has another type. Text that is no number gives
// 0.
long long userTplId(const Json& body, const RecordedRequest& r, const char* key)
{
    if (body.is_object() && body.contains(key)) {
        const Json& v = body[key];
        if (v.is_number_integer())
            return v.get<long long>();
        if (v.is_string())
            return std::atoll(v.get<std::string>().c_str());
    }
    return std::atoll(r.param(key).c_str());
}
} // namespace

// Handlers reach this through a reference, so it must outlive their use by the backend. The
// helpers take no lock: the route wrapper already holds the mutex, which is not recursive.
struct DemoUserTemplates::State {
    std::mutex mutex;
    RoleOf roleOf;
    std::vector<std::string> pictures, clips;
    // An entry that exists but is empty means the user's templates were deleted or moved away; a
    // missing entry means they were never built.
    std::map<long long, std::vector<Json>> byUser;
    std::map<long long, std::vector<long long>> shares; // owner -> users with access
    // Shared by all users, so an id names one template across every list. If user 2 is built first
    // it takes 9001 to 9005, and the next user starts at 9006.
    long long nextId = 9001;

    bool allowed(const RecordedRequest& r) const
    {
        const std::string role = roleOf(r);
        return role == "admin" || role == "sub_admin" || role == "reseller";
    }
    // The index wraps round: with 3 pictures, index 7 gives picture 1. The empty check also avoids
    // a modulo by zero.
    std::string picture(size_t i) const { return pictures.empty() ? std::string() : pictures[i % pictures.size()]; }
    std::string clip(size_t i) const { return clips.empty() ? std::string() : clips[i % clips.size()]; }

    // Even ids hold a thumbnail the backend lost and a GFX it never fetched; odd ids a
    // record with only its MP4 rendering and a chroma key; every one has a full record.
    std::vector<Json>& templatesOf(long long user)
    {
        // Inserts only when the user has no entry, so a list that was emptied is returned empty
        // instead of being filled again.
        auto [it, fresh] = byUser.try_emplace(user);
        if (!fresh)
            return it->second;
        // Gives 3 to 8 templates for ids from 0 up: user 6 gets 3, user 5 gets 8, which needs a
        // second page.
        const int count = 3 + int(user % 6);
        for (int i = 0; i < count; ++i) {
            Json t = {{"id", nextId++}, {"name", "Personal frame " + std::to_string(i + 1)}, {"image_path", picture(size_t(user + i))},
                      {"image_exists", true}, {"gfx_path", clip(size_t(i))}, {"gfx_exists", true}, {"gfx_key_type", "luma"}};
            if (i == 0 && user % 2 == 0) {
                t["image_exists"] = false;
                t["gfx_exists"] = false;
            }
            if (i == 1 && user % 2 == 1) {
                t.erase("gfx_path");
                t.erase("gfx_exists");
                t["gfx_mp4"] = clip(size_t(i));
            }
            // There are at least three templates for such ids, so both even and odd users get a
            // chroma record.
            if (i == 2)
                t["gfx_key_type"] = "chroma";
            it->second.push_back(t);
        }
        return it->second;
    }
    Json shareRows(long long owner)
    {
        Json rows = Json::array();
        for (long long id : shares[owner])
            rows.push_back({{"target_user_id", id}, {"name", "Demo user " + std::to_string(id)}, {"login_id", "user" + std::to_string(id)}});
        return rows;
    }
};

DemoUserTemplates::DemoUserTemplates() : d_(std::make_unique<State>()) {}
DemoUserTemplates::~DemoUserTemplates() = default;

void DemoUserTemplates::install(FakeBackend& backend, RoleOf roleOf, std::vector<std::string> pictures, std::vector<std::string> clips)
{
    State& s = *d_;
    s.roleOf = std::move(roleOf);
    // Only .png paths are kept, in their given order; the clips are taken unfiltered.
    for (std::string& p : pictures)
        if (p.size() > 4 && p.compare(p.size() - 4, 4, ".png") == 0)
            s.pictures.push_back(std::move(p));
    s.clips = std::move(clips);
    // Registers a call with the role check and lock in front. The handler is copied into the
    // stored lambda because the parameter ends with this call. The role is looked up before
    // locking, so the roleOf callback never runs with the mutex held.
    const auto route = [&backend, &s](const char* method, const std::string& call,
                                      std::function<FakeResponse(const RecordedRequest&, const Json&)> handler) {
        backend.onHandler(method, kUserTemplatesApi + call, [&s, handler](const RecordedRequest& r) {
            if (!s.allowed(r))
                return userTplRefusal("Only the administration can do this.");
            std::lock_guard lock(s.mutex);
            return handler(r, r.json());
        });
    };
    route("GET", "admin/user_templates", [&s](const RecordedRequest& r, const Json&) {
        const long long user = std::atoll(r.param("user_id").c_str());
        std::vector<Json>& all = s.templatesOf(user);
        // Rounds up: 8 templates give (8 + 5) / 6 = 2 pages. An empty list still counts as one
        // page, which keeps the clamp's range valid.
        const int pages = std::max(1, int((all.size() + kUserTemplatesPage - 1) / kUserTemplatesPage));
        // A page past the end shows the last one, and 0 or unreadable text shows the first.
        const int page = std::clamp(std::atoi(r.param("page").c_str()), 1, pages);
        Json list = Json::array();
        for (size_t i = size_t(page - 1) * kUserTemplatesPage; i < all.size() && i < size_t(page) * kUserTemplatesPage; ++i)
            list.push_back(all[i]);
        return userTplOk({{"templates", list}, {"page", page}, {"pages", pages}});
    });
    route("DELETE", "admin/user_template/*", [&s](const RecordedRequest& r, const Json&) {
        // The id is what follows the last slash: "admin/user_template/9004" gives 9004. Only lists
        // already built are searched.
        const long long id = std::atoll(r.path.substr(r.path.rfind('/') + 1).c_str());
        for (auto& [user, list] : s.byUser)
            for (auto it = list.begin(); it != list.end(); ++it)
                if ((*it)["id"].get<long long>() == id) {
                    // Erasing invalidates the iterator, so the handler returns at once.
                    list.erase(it);
                    return userTplOk({{"message", "Template deleted"}});
                }
        return userTplRefusal("No such template.");
    });
    route("POST", "admin/redownload_template_assets", [&s](const RecordedRequest& r, const Json& body) {
        const long long id = userTplId(body, r, "template_id");
        for (auto& [user, list] : s.byUser)
            for (Json& t : list)
                if (t["id"].get<long long>() == id) {
                    t["image_exists"] = true;
                    // A record with only an MP4 rendering has no "gfx_path" and must not gain a
                    // "gfx_exists" flag.
                    if (t.contains("gfx_path"))
                        t["gfx_exists"] = true;
                    return userTplOk({{"message", "Assets fetched again"}, {"had_error", false}});
                }
        return userTplRefusal("No such template.");
    });
    route("POST", "admin/redownload_user_assets", [&s](const RecordedRequest& r, const Json& body) {
        const long long user = userTplId(body, r, "user_id");
        std::vector<Json>& list = s.templatesOf(user);
        // Only the thumbnails recover; "gfx_exists" stays as it was, and the reply carries the
        // same error for every user.
        for (Json& t : list)
            t["image_exists"] = true;
        return userTplOk({{"message", std::to_string(list.size()) + " templates checked"},
                          {"results", {{"errors", Json::array({"Personal frame 1: the old server has no GFX file"})}}}});
    });
    route("GET", "admin/template_shares", [&s](const RecordedRequest& r, const Json&) {
        return userTplOk({{"shares", s.shareRows(std::atoll(r.param("user_id").c_str()))}});
    });
    route("GET", "admin/template_share_lookup", [](const RecordedRequest& r, const Json&) {
        const long long id = std::atoll(r.param("target_user_id").c_str());
        // Any id from 1 to 100000 counts as a user, with the same name pattern as the share rows.
        if (id <= 0 || id > 100000)
            return userTplRefusal("No user found with this ID");
        return userTplOk({{"user", {{"id", id}, {"name", "Demo user " + std::to_string(id)}, {"login_id", "user" + std::to_string(id)},
                                    {"user_type", "user"}, {"reseller_key", "MASTER"}}}});
    });
    route("POST", "admin/template_share_add", [&s](const RecordedRequest& r, const Json& body) {
        const long long owner = userTplId(body, r, "user_id"), target = userTplId(body, r, "target_user_id");
        if (owner == target)
            return userTplRefusal("A user cannot share with themselves.");
        auto& list = s.shares[owner];
        // Adding a user twice keeps one entry and still answers with success.
        if (std::find(list.begin(), list.end(), target) == list.end())
            list.push_back(target);
        return userTplOk({{"message", "Access given"}});
    });
    route("POST", "admin/template_share_remove", [&s](const RecordedRequest& r, const Json& body) {
        auto& list = s.shares[userTplId(body, r, "user_id")];
        // Removing a user who has no access changes nothing and also succeeds.
        list.erase(std::remove(list.begin(), list.end(), userTplId(body, r, "target_user_id")), list.end());
        return userTplOk({});
    });
    route("POST", "admin/template_move", [&s](const RecordedRequest& r, const Json& body) {
        const long long owner = userTplId(body, r, "user_id"), target = userTplId(body, r, "target_user_id");
        if (owner == target)
            return userTplRefusal("This user already owns these templates");
        // Builds the owner's list first if it was never opened, so a move always has the same
        // templates a listing would show.
        std::vector<Json> moving = std::move(s.templatesOf(owner));
        // A moved-from vector has no guaranteed content, so it is cleared; the entry itself stays,
        // which keeps the owner's list from being invented again.
        s.byUser[owner].clear();
        // The target's own templates are built before the moved ones are appended. Moving
        // untouched user 3 (6 templates) to untouched user 6 (3) leaves user 6 with 9, and the ids
        // do not change.
        std::vector<Json>& into = s.templatesOf(target);
        into.insert(into.end(), moving.begin(), moving.end());
        return userTplOk({{"message", std::to_string(moving.size()) + " templates moved"}});
    });
}

} // namespace demobackend
