/*
 * Answers the administration panel's calls for cloud storage settings, installer releases, mobile
 * versions and the move of catalogue files to the cloud, and tells the application which release
 * to offer. A local bucket stands in for the cloud storage, and objects reach it through signed
 * URLs over TLS. State holds everything the handlers share, and each handler locks its mutex
 * before touching it. Call start before the backend serves requests, because the handlers use the
 * bucket without checking that it exists. The handlers keep a reference to State, so this object
 * must outlive their use. Settings, releases and upload marks live in memory; the seal key is kept
 * in a file.
 */
#include "demo_releases.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "support/fake_backend.h"
#include "support/fake_bucket.h"

namespace demobackend {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using testsupport::FakeBackend;
using testsupport::FakeBucket;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

const std::string kReleaseApi = "/v19/index.php/";
// Counts attempts, failed files as well as sent ones, so a run of missing files also ends a batch.
constexpr int kCloudBatchFiles = 5;

// Success and refusal differ in the body's status field, not through a status code chosen here. A
// call that ran but whose work failed, such as a storage test, still answers through here and
// carries its own ok field.
FakeResponse releaseOk(Json body = Json::object())
{
    body["status"] = true;
    return FakeResponse::json(body);
}

FakeResponse releaseRefusal(const std::string& message)
{
    return FakeResponse::json({{"status", false}, {"message", message}});
}

// Reads a value as text whatever its JSON type: the string "1" and the number 1 both give "1". A
// missing key, a null or a body that is not an object gives an empty string, which callers treat
// as not given.
std::string releaseText(const Json& body, const char* key)
{
    if (!body.is_object() || !body.contains(key) || body[key].is_null())
        return {};
    return body[key].is_string() ? body[key].get<std::string>() : body[key].dump();
}

// Skips parts that carry a filename, so an uploaded file is not taken for a text field of the same
// name. The first match wins, and a missing field reads the same as an empty one.
std::string releaseField(const RecordedRequest& r, const char* name)
{
    for (const auto& part : r.parts)
        if (part.name == name && part.filename.empty())
            return part.content;
    return {};
}

// The pointer leads into the request's own parts, so it is valid only as long as the request is.
// Null means no file was attached.
const testsupport::RecordedPart* releaseFile(const RecordedRequest& r)
{
    for (const auto& part : r.parts)
        if (part.name == "file" && !part.filename.empty())
            return &part;
    return nullptr;
}

std::string hexBytes(const unsigned char* data, size_t len)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < len; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// The digest comes out as 64 lower-case hex digits, and callers compare it as plain text.
std::string sha256Hex(const std::string& bytes)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_Digest(bytes.data(), bytes.size(), out, &len, EVP_sha256(), nullptr);
    return hexBytes(out, len);
}

// Shows four characters at either end, so a 12-character ABCDEFGHIJKL becomes ABCD…IJKL. With 8
// characters or fewer the two ends would give away the whole key, so just the ellipsis is
// returned; an empty key gives an empty mask.
std::string maskOf(const std::string& key)
{
    if (key.size() <= 8)
        return std::string(key.empty() ? "" : "…");
    return key.substr(0, 4) + "…" + key.substr(key.size() - 4);
}

// Makes a file name usable as the last part of an object key: "My App (2).exe" becomes
// "My_App__2_.exe". A slash is replaced too, so the name cannot add levels to the key. An empty
// name becomes "file", and the result is cut at 120 bytes.
std::string safeName(const std::string& name)
{
    std::string out;
    for (char c : name)
        out += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') ? c : '_';
    return out.empty() ? std::string("file") : out.substr(0, 120);
}

// Takes the number after the last slash, so a path ending in release_delete/12 gives 12. Text that
// is no number, or one too large, gives 0, which matches no entry because ids start at 1.
long long releaseIdOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    try {
        return std::stoll(path.substr(slash + 1));
    } catch (...) {
        return 0;
    }
}

// Only numbers of the form a.b.c... compare; the newest first.
bool versionBefore(const std::string& a, const std::string& b)
{
    // Splits at the dots into numbers, so 1.9 comes before 1.10, which a text comparison would
    // reverse. A piece that does not start with a number counts as 0. The vectors compare from the
    // left and a shorter prefix is the smaller one, so 1.2 comes before 1.2.0.
    auto parts = [](const std::string& v) {
        std::vector<long long> out;
        size_t start = 0;
        while (start <= v.size()) {
            const size_t dot = v.find('.', start);
            try {
                // On the last piece dot is npos, and the huge count that results simply makes
                // substr run to the end.
                out.push_back(std::stoll(v.substr(start, dot - start)));
            } catch (...) {
                out.push_back(0);
            }
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        return out;
    };
    return parts(a) < parts(b);
}

} // namespace

// Shared by the handlers that install registers. The member functions take no lock themselves, so
// a handler must already hold the mutex when it calls them.
struct DemoReleases::State {
    std::string folder;
    bool sealKeys = true;
    std::string sealKey; // 32 bytes, from a 0600 file
    std::unique_ptr<FakeBucket> bucket;
    std::vector<std::string> media;
    // Handlers hold this during their transfers to the bucket as well, so a slow upload makes the
    // other calls wait.
    mutable std::mutex mutex;
    Json storage = {{"account_id", "demo-account"}, {"bucket", "news-cloud"}, {"public_url", ""},
                    {"enabled", true},              {"delete_local", false}};
    // Holds the hex text from seal, and empty means no key was saved. A sealed value is never
    // empty, since the IV and tag alone take 56 hex digits.
    std::string sealedAccess;
    std::string sealedSecret;
    std::string accessMask;
    std::string lastTestAt;
    bool lastTestOk = false;
    std::string lastTestMsg;
    std::vector<Json> releases; // newest first
    std::vector<Json> mobile;
    // One counter numbers releases, mobile versions and uploaded installers' object keys, so ids
    // within one list may have gaps.
    long long nextId = 1;
    // A template without an entry has had nothing sent. The ids come from templates(), so these
    // marks hold only while the order of media stays the same.
    std::map<long long, std::vector<bool>> onCloud; // template id -> file states

    std::string seal(const std::string& plain) const;
    bool configured() const { return !sealedAccess.empty() && !sealedSecret.empty() && !releaseText(storage, "bucket").empty(); }
    // Uploads for the cloud ask this, while the connection test asks configured(), so saved keys
    // can be tested before the storage is switched on.
    bool cloudOn() const { return configured() && storage.value("enabled", false); }
    bool putObject(const std::string& key, const std::string& bytes, std::string* why) const;
    Json templates() const;
    Json storageRecord() const;
};

// Encrypts with AES-256-GCM under the 32-byte sealKey and returns hex: the 12-byte IV, the
// ciphertext, then the 16-byte tag. GCM adds no padding, so a 20-byte key gives 48 bytes, or 96
// hex digits. Sealing the same text twice gives different results.
std::string DemoReleases::State::seal(const std::string& plain) const
{
    unsigned char iv[12];
    // GCM must not see the same IV twice under one key, so a fresh one is drawn per call and
    // stored in front of the ciphertext.
    RAND_bytes(iv, sizeof iv);
    std::string out(plain.size() + 16, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0, total = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(sealKey.data()), iv);
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len, reinterpret_cast<const unsigned char*>(plain.data()),
                      int(plain.size()));
    total = len;
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + total, &len);
    total += len;
    // The tag exists only after EncryptFinal has run, so this call has to stay below it.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, reinterpret_cast<unsigned char*>(out.data()) + total);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(size_t(total) + 16);
    return hexBytes(iv, sizeof iv) + hexBytes(reinterpret_cast<const unsigned char*>(out.data()), out.size());
}

// Uploads through a signed PUT URL, as an outside client would. Returns true only on status 200;
// otherwise why, when not null, receives a text that the callers pass on to the panel.
bool DemoReleases::State::putObject(const std::string& key, const std::string& bytes, std::string* why) const
{
    httplib::SSLClient client("127.0.0.1", bucket->port());
    // The bucket's certificate is checked against its own CA file, so the upload does not depend
    // on the system's certificate store.
    client.set_ca_cert_path(bucket->caPath().c_str());
    client.enable_server_certificate_verification(true);
    const std::string url = bucket->signedUrl("PUT", key);
    const std::string target = url.substr(url.find('/', 8));
    auto res = client.Put(target.c_str(), bytes, "application/octet-stream");
    if (!res || res->status != 200) {
        if (why)
            *why = res ? "Cloud storage answered " + std::to_string(res->status) : "Cloud storage could not be reached";
        return false;
    }
    return true;
}

Json DemoReleases::State::storageRecord() const
{
    // The panel gets the mask and the secret_set flag, but neither sealed key: those stay outside
    // storage, so copying it cannot leak them into the answer.
    Json record = storage;
    record["configured"] = configured();
    record["secret_set"] = !sealedSecret.empty();
    record["access_key_mask"] = accessMask;
    record["encryption_ready"] = sealKeys;
    record["last_test_at"] = lastTestAt;
    record["last_test_ok"] = lastTestOk;
    record["last_test_msg"] = lastTestMsg;
    return record;
}

// One template per catalogue file, and one whose file went missing on the app server.
Json DemoReleases::State::templates() const
{
    // Rebuilds the list on each call from media and onCloud, so the answer is a snapshot that
    // later uploads do not change. Ids follow the order: with three media files they are 101 to
    // 103, and the archive reel is 104.
    Json list = Json::array();
    long long id = 100;
    auto add = [&](const std::string& name, std::vector<std::string> files) {
        ++id;
        const auto it = onCloud.find(id);
        Json entries = Json::array();
        bool all = !files.empty();
        for (size_t i = 0; i < files.size(); ++i) {
            // The size check covers a template whose marks were never created or are fewer than
            // its files; such files count as not sent.
            const bool up = it != onCloud.end() && i < it->second.size() && it->second[i];
            all = all && up;
            entries.push_back({{"label", fs::path(files[i]).filename().string()}, {"on_cloud", up}, {"path", files[i]}});
        }
        list.push_back({{"id", id}, {"name", name}, {"files", entries}, {"all_done", all}});
    };
    for (size_t i = 0; i < media.size(); ++i)
        add("Catalogue item " + std::to_string(i + 1), {media[i]});
    add("Archive reel", {"media/missing/archive_reel.mp4"});
    return list;
}

DemoReleases::DemoReleases() : d_(std::make_unique<State>()) {}

DemoReleases::~DemoReleases()
{
    stop();
}

// Prepares the key and the bucket before requests are served. With sealKeys false no key file is
// read or written, and the settings handler then refuses new storage keys. Returns false, with
// error filled in when given, if the bucket does not start.
bool DemoReleases::start(const std::string& folder, bool sealKeys, std::vector<std::string> media, std::string* error)
{
    State& s = *d_;
    s.folder = folder;
    s.sealKeys = sealKeys;
    s.media = std::move(media);
    if (sealKeys) {
        const fs::path keyFile = fs::path(folder) / "storage_seal.key";
        std::ifstream in(keyFile, std::ios::binary);
        std::string key((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A missing file reads as empty, so the first start and a file of the wrong length both
        // lead here and a new key is written. A 32-byte file is reused, which keeps the key the
        // same between runs.
        if (key.size() != 32) {
            unsigned char fresh[32];
            RAND_bytes(fresh, sizeof fresh);
            key.assign(reinterpret_cast<char*>(fresh), sizeof fresh);
            std::ofstream out(keyFile, std::ios::binary | std::ios::trunc);
            out.write(key.data(), std::streamsize(key.size()));
            out.close();
            ::chmod(keyFile.c_str(), 0600);
        }
        s.sealKey = key;
    }
    // The last argument is derived from the seal key, so it stays the same between runs as long as
    // the key file does.
    s.bucket = std::make_unique<FakeBucket>((fs::path(folder) / "bucket").string(), "news-cloud", sha256Hex(s.sealKey + "bucket"));
    if (!s.bucket->start()) {
        if (error)
            *error = "cannot start the demo bucket";
        return false;
    }
    return true;
}

// Does nothing if start never created the bucket. The object is kept after stopping, and the
// destructor comes through here too, so an earlier stop does not remove the need for the null
// check.
void DemoReleases::stop()
{
    if (d_->bucket)
        d_->bucket->stop();
}

// Like bucketOrigin and objectPath below, gives an empty string until start has created the
// bucket.
std::string DemoReleases::bucketCaPath() const
{
    return d_->bucket ? d_->bucket->caPath() : std::string();
}

std::string DemoReleases::bucketOrigin() const
{
    return d_->bucket ? d_->bucket->origin() : std::string();
}

std::string DemoReleases::objectPath(const std::string& key) const
{
    return d_->bucket ? d_->bucket->objectPath(key) : std::string();
}

void DemoReleases::install(FakeBackend& backend, EditionOf editionOf)
{
    State& s = *d_;
    // Captures the backend by reference, which is fine because it is called only while install
    // runs. The handlers themselves capture State and, where needed, a copy of editionOf.
    auto on = [&backend](const std::string& method, const std::string& call, FakeBackend::Handler handler) {
        backend.onHandler(method, kReleaseApi + call, std::move(handler));
    };

    on("GET", "admin/storage_settings", [&s](const RecordedRequest&) {
        std::lock_guard lock(s.mutex);
        return releaseOk({{"storage", s.storageRecord()}});
    });
    on("POST", "admin/storage_settings_update", [&s](const RecordedRequest& r) {
        const Json body = r.json();
        std::lock_guard lock(s.mutex);
        const std::string access = releaseText(body, "access_key_id");
        const std::string secret = releaseText(body, "secret_key");
        // Refused before anything is changed, so the settings stay as they were. Without sealing,
        // the other settings can still be saved as long as both key fields are empty.
        if (!s.sealKeys && (!access.empty() || !secret.empty()))
            return releaseRefusal("Keys cannot be stored safely on this server.");
        // These fields are replaced even when the request leaves them out. An empty bucket name
        // makes configured() false, and that switches the cloud uploads off.
        for (const char* key : {"account_id", "bucket", "public_url"})
            s.storage[key] = releaseText(body, key);
        s.storage["enabled"] = body.value("enabled", false);
        s.storage["delete_local"] = body.value("delete_local", false);
        // Empty keys keep the saved ones.
        if (!access.empty()) {
            s.sealedAccess = s.seal(access);
            s.accessMask = maskOf(access);
        }
        if (!secret.empty())
            s.sealedSecret = s.seal(secret);
        return releaseOk({{"message", "Saved"}});
    });
    // Writes, reads back and deletes a probe object. The reading and deleting steps are listed
    // only if the write worked. The result depends on the first two steps; a failed delete shows
    // in its own step but does not fail the test.
    on("POST", "admin/storage_test", [&s](const RecordedRequest&) {
        std::lock_guard lock(s.mutex);
        if (!s.configured())
            return releaseRefusal("Cloud storage is not set up");
        Json steps = Json::array();
        const std::string key = "connection-test/probe.txt";
        const std::string probe = "written by the connection test";
        std::string why;
        const bool wrote = s.putObject(key, probe, &why);
        steps.push_back({{"step", "Write a test file"}, {"ok", wrote}, {"message", wrote ? "" : why}});
        bool read = false;
        if (wrote) {
            httplib::SSLClient client("127.0.0.1", s.bucket->port());
            client.set_ca_cert_path(s.bucket->caPath().c_str());
            client.enable_server_certificate_verification(true);
            // Reads by the plain path instead of a signed URL, so this step also shows that the
            // object can be fetched without a signature.
            auto res = client.Get(("/news-cloud/" + key).c_str());
            read = res && res->status == 200 && res->body == probe;
            steps.push_back({{"step", "Read it back"}, {"ok", read}, {"message", read ? "" : "The file read back differs"}});
            const std::string url = s.bucket->signedUrl("DELETE", key);
            auto gone = client.Delete(url.substr(url.find('/', 8)).c_str());
            steps.push_back({{"step", "Delete it"}, {"ok", gone && gone->status == 204}, {"message", ""}});
        }
        s.lastTestOk = wrote && read;
        s.lastTestAt = "2026-12-19 10:00";
        s.lastTestMsg = s.lastTestOk ? "" : why;
        return releaseOk({{"ok", s.lastTestOk}, {"message", s.lastTestOk ? "Connection works" : "Connection failed"}, {"steps", steps}});
    });

    on("POST", "admin/release_upload_url", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        if (!s.cloudOn())
            return releaseRefusal("Cloud storage is off");
        // With the counter at 7, "My App.exe" gets the key releases/7-My_App.exe. The number keeps
        // two uploads of the same file name apart. The client sends the key back as cloud_key when
        // it registers the release.
        const std::string key = "releases/" + std::to_string(s.nextId++) + "-" + safeName(releaseText(r.json(), "filename"));
        return releaseOk({{"upload_url", s.bucket->signedUrl("PUT", key, 900)}, {"key", key}});
    });
    // Takes the installer from the first source given: an object already in the bucket, an
    // attached file, or a download URL. The release is stored only after its source passes the
    // checks, so a refusal leaves the list and the active release alone, though the id is used up.
    on("POST", "admin/release_upload", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        // The braces are evaluated from left to right, so created_at sees the counter already
        // raised: for id 7 it adds 8 and gives minute 18. The remainder keeps the minute between
        // 10 and 59, two digits throughout.
        Json release = {{"id", s.nextId++},
                        {"platform", releaseField(r, "platform")},
                        {"version", releaseField(r, "version")},
                        {"reseller_key", releaseField(r, "reseller_key").empty() ? "MASTER" : releaseField(r, "reseller_key")},
                        {"release_notes", releaseField(r, "release_notes")},
                        {"is_mandatory", releaseField(r, "is_mandatory") == "1" ? 1 : 0},
                        {"is_active", 1},
                        {"created_at", "2026-12-19 10:" + std::to_string(10 + s.nextId % 50)}};
        const std::string cloudKey = releaseField(r, "cloud_key");
        const std::string sha = releaseField(r, "sha256");
        if (!cloudKey.empty()) {
            // The client uploaded this object itself, so its presence, its size and, when sent,
            // its SHA-256 are compared with what the bucket holds. The size is compared as decimal
            // text, and a missing cloud_size is refused.
            const auto size = s.bucket->objectSize(cloudKey);
            if (!size)
                return releaseRefusal("The installer is not in cloud storage");
            if (std::to_string(*size) != releaseField(r, "cloud_size"))
                return releaseRefusal("The installer in cloud storage has another size");
            if (!sha.empty() && s.bucket->objectSha256(cloudKey).value_or("") != sha)
                return releaseRefusal("The installer in cloud storage has another SHA-256");
            release["download_url"] = s.bucket->objectUrl(cloudKey);
            release["sha256"] = sha.empty() ? s.bucket->objectSha256(cloudKey).value_or("") : sha;
        } else if (const auto* file = releaseFile(r)) {
            // Checked before the upload, so a damaged file does not reach the bucket. The stored
            // digest is computed from the received bytes, which covers requests that sent none.
            if (!sha.empty() && sha256Hex(file->content) != sha)
                return releaseRefusal("The installer does not match its SHA-256");
            // Takes a second number from the counter, so release 7 has its installer under
            // releases/8-.
            const std::string key = "releases/" + std::to_string(s.nextId++) + "-" + safeName(file->filename);
            std::string why;
            if (!s.putObject(key, file->content, &why))
                return releaseRefusal(why);
            release["download_url"] = s.bucket->objectUrl(key);
            release["sha256"] = sha256Hex(file->content);
        } else if (!releaseField(r, "download_url").empty()) {
            // Nothing is fetched from this address, so the digest is stored as it was sent and may
            // be empty.
            release["download_url"] = releaseField(r, "download_url");
            release["sha256"] = sha;
        } else {
            return releaseRefusal("Give a download URL or a file");
        }
        // Leaves one active release per platform and edition. This has to run before the insert,
        // or the new release would switch itself off too.
        for (Json& older : s.releases)
            if (older["platform"] == release["platform"] && older["reseller_key"] == release["reseller_key"])
                older["is_active"] = 0;
        s.releases.insert(s.releases.begin(), release);
        return releaseOk({{"message", "Release saved"}});
    });
    on("GET", "admin/releases", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        const std::string edition = r.param("reseller_key");
        Json list = Json::array();
        for (const Json& release : s.releases)
            if (edition.empty() || release.value("reseller_key", "") == edition)
                list.push_back(release);
        return releaseOk({{"releases", list}});
    });
    // Removes the entry from the list but leaves its installer in the bucket. Deleting the active
    // release does not make an older one active again.
    on("GET", "admin/release_delete/*", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        const long long id = releaseIdOf(r.path);
        const auto before = s.releases.size();
        s.releases.erase(std::remove_if(s.releases.begin(), s.releases.end(), [id](const Json& x) { return x.value("id", 0LL) == id; }),
                         s.releases.end());
        return before == s.releases.size() ? releaseRefusal("No such release") : releaseOk({{"message", "Deleted"}});
    });
    // Offers the active release of the caller's edition, and the MASTER one if the edition is
    // unknown or has none for that platform. The application's own version is not looked at here:
    // has_update says that there is a release to offer.
    on("GET", "app_version", [&s, editionOf](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        const std::string platform = r.param("platform");
        const std::string edition = editionOf(r).value_or("");
        // Returns a pointer into s.releases, valid while the lock is held. On equal versions the
        // first found stays, which is the one saved last.
        auto newest = [&](const std::string& key) -> const Json* {
            const Json* best = nullptr;
            for (const Json& release : s.releases)
                if (release.value("platform", "") == platform && release.value("reseller_key", "") == key && release.value("is_active", 0) == 1)
                    if (!best || versionBefore(best->value("version", ""), release.value("version", "")))
                        best = &release;
            return best;
        };
        const Json* offer = edition.empty() ? nullptr : newest(edition);
        if (!offer)
            offer = newest("MASTER");
        if (!offer)
            return releaseOk({{"has_update", false}});
        return releaseOk({{"has_update", true},
                          {"version", offer->value("version", "")},
                          {"download_url", offer->value("download_url", "")},
                          {"sha256", offer->value("sha256", "")},
                          {"is_mandatory", offer->value("is_mandatory", 0) == 1},
                          {"release_notes", offer->value("release_notes", "")}});
    });

    on("GET", "admin/mobile_versions", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        const std::string edition = r.param("reseller_key");
        Json list = Json::array();
        for (const Json& v : s.mobile)
            if (edition.empty() || v.value("reseller_key", "") == edition)
                list.push_back(v);
        return releaseOk({{"versions", list}});
    });
    // Works like release_upload without an installer: the version is checked before an id is
    // taken, and older entries for the same platform and edition are switched off before the new
    // one goes in front.
    on("POST", "admin/mobile_version_save", [&s](const RecordedRequest& r) {
        const Json body = r.json();
        std::lock_guard lock(s.mutex);
        if (releaseText(body, "version").empty())
            return releaseRefusal("Version is required");
        Json entry = {{"id", s.nextId++}, {"platform", releaseText(body, "platform")}, {"version", releaseText(body, "version")},
                      {"reseller_key", releaseText(body, "reseller_key")}, {"release_notes", releaseText(body, "release_notes")},
                      {"store_url", ""}, {"is_mandatory", releaseText(body, "is_mandatory") == "1" ? 1 : 0}, {"is_active", 1},
                      {"created_at", "2026-12-19 11:0" + std::to_string(s.nextId % 10)}};
        for (Json& older : s.mobile)
            if (older["platform"] == entry["platform"] && older["reseller_key"] == entry["reseller_key"])
                older["is_active"] = 0;
        s.mobile.insert(s.mobile.begin(), entry);
        return releaseOk({{"message", "Published"}});
    });
    on("GET", "admin/mobile_version_delete/*", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        const long long id = releaseIdOf(r.path);
        const auto before = s.mobile.size();
        s.mobile.erase(std::remove_if(s.mobile.begin(), s.mobile.end(), [id](const Json& x) { return x.value("id", 0LL) == id; }),
                       s.mobile.end());
        return before == s.mobile.size() ? releaseRefusal("No such entry") : releaseOk({{"message", "Deleted"}});
    });

    on("GET", "admin/cloud_templates", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        const std::string filter = r.param("filter");
        const std::string q = r.param("q");
        int page = 1;
        try {
            // A missing or unreadable page leaves 1 in place, and max lifts zero and negative
            // numbers to 1, so the row offset below cannot become negative.
            page = std::max(1, std::stoi(r.param("page")));
        } catch (...) {
        }
        Json all = s.templates();
        Json picked = Json::array();
        long long withFiles = 0;
        for (Json& t : all) {
            const bool done = t["all_done"].get<bool>();
            // Counted before the filter and the search, so the total covers all unfinished
            // templates and not just the rows shown.
            withFiles += done ? 0 : 1;
            if ((filter == "pending" && done) || (filter == "done" && !done))
                continue;
            // Matches part of the name, case included, or the whole id: 10 does not find template
            // 101 by its id.
            if (!q.empty() && t["name"].get<std::string>().find(q) == std::string::npos && std::to_string(t["id"].get<long long>()) != q)
                continue;
            // The path is for sendTemplate; the panel gets only the label and the state.
            for (Json& f : t["files"])
                f.erase("path");
            picked.push_back(t);
        }
        Json pageRows = Json::array();
        // Pages hold 25 rows. With 60 matches, page 2 shows indexes 25 to 49 and has_more is true
        // as 60 > 50; page 3 shows the last ten, and 60 > 75 is false.
        for (size_t i = size_t(page - 1) * 25; i < picked.size() && pageRows.size() < 25; ++i)
            pageRows.push_back(picked[i]);
        return releaseOk({{"templates", pageRows}, {"cloud_ready", s.cloudOn()}, {"has_more", picked.size() > size_t(page) * 25},
                          {"total_with_files", withFiles}});
    });
    // Counts files, while total_with_files in cloud_templates counts templates.
    on("GET", "admin/cloud_pending_count", [&s](const RecordedRequest&) {
        std::lock_guard lock(s.mutex);
        long long pending = 0;
        for (const Json& t : s.templates())
            for (const Json& f : t["files"])
                pending += f["on_cloud"].get<bool>() ? 0 : 1;
        return releaseOk({{"pending_files", pending}});
    });
    // Sends the pending files of one template; failures name the reason.
    auto sendTemplate = [&s](const Json& t, Json& failures, int& ok, int& failed, int limit) {
        auto& states = s.onCloud[t["id"].get<long long>()];
        // Creates the marks on the first attempt and keeps those already set.
        states.resize(t["files"].size(), false);
        for (size_t i = 0; i < t["files"].size() && ok + failed < limit; ++i) {
            if (states[i])
                continue;
            const std::string rel = t["files"][i]["path"].get<std::string>();
            std::ifstream in(fs::path(s.folder) / rel, std::ios::binary);
            // Stands as the reason if the file does not open; a failed putObject replaces it with
            // its own.
            std::string why = "The file is missing on the app server";
            if (in) {
                const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                if (s.putObject("templates/" + std::to_string(t["id"].get<long long>()) + "/" + safeName(fs::path(rel).filename().string()),
                                bytes, &why)) {
                    states[i] = true;
                    ++ok;
                    continue;
                }
            }
            ++failed;
            failures.push_back({{"template", t["name"]}, {"label", t["files"][i]["label"]}, {"message", why}});
        }
    };
    // One step of a sweep: the client repeats the call with the returned last_id as after_id until
    // finished is true. With 12 pending one-file templates 101 to 112, the calls end at 105, 110
    // and 112, and the third reports finished.
    on("POST", "admin/cloud_upload_batch", [&s, sendTemplate](const RecordedRequest& r) {
        // A short pause per batch, so a sweep can be watched (and stopped).
        std::this_thread::sleep_for(std::chrono::milliseconds(350));
        std::lock_guard lock(s.mutex);
        if (!s.cloudOn())
            return releaseRefusal("Cloud storage is off");
        const long long after = r.json().value("after_id", 0LL);
        Json failures = Json::array();
        int ok = 0, failed = 0, done = 0;
        long long last = after;
        bool more = false;
        for (const Json& t : s.templates()) {
            const long long id = t["id"].get<long long>();
            // Ids rise through the list, so after_id works as a cursor. A template whose file
            // failed is passed over for the rest of the sweep instead of being tried without end;
            // a new sweep from 0 tries it again.
            if (id <= after || t["all_done"].get<bool>())
                continue;
            // Reached only when another unfinished template exists, so a sweep that ends on
            // exactly five files still reports finished.
            if (ok + failed >= kCloudBatchFiles) {
                more = true;
                break;
            }
            sendTemplate(t, failures, ok, failed, kCloudBatchFiles);
            last = id;
            const auto& states = s.onCloud[id];
            done += std::all_of(states.begin(), states.end(), [](bool b) { return b; }) ? 1 : 0;
        }
        return releaseOk({{"files_ok", ok}, {"files_failed", failed}, {"done_templates", done}, {"failures", failures},
                          {"finished", !more}, {"last_id", last}});
    });
    on("POST", "admin/cloud_template_upload", [&s, sendTemplate](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        if (!s.cloudOn())
            return releaseRefusal("Cloud storage is off");
        const long long id = r.json().value("template_id", 0LL);
        for (const Json& t : s.templates()) {
            if (t["id"].get<long long>() != id)
                continue;
            // Clears the marks first, so files that were already sent go up again. If one then
            // fails, it counts as pending.
            s.onCloud[id].assign(t["files"].size(), false);
            Json failures = Json::array();
            int ok = 0, failed = 0;
            sendTemplate(t, failures, ok, failed, 1000);
            Json files = Json::array();
            // Templates have one file each here, so the first failure is the one that belongs to
            // it. The bool conversion is needed because vector<bool> returns a proxy object rather
            // than a bool.
            for (size_t i = 0; i < t["files"].size(); ++i)
                files.push_back({{"ok", bool(s.onCloud[id][i])}, {"message", s.onCloud[id][i] ? "" : failures.empty() ? "" : failures[0]["message"]}});
            return releaseOk({{"ok", failed == 0}, {"message", failed == 0 ? "Uploaded" : "Some files failed"}, {"files", files}});
        }
        return releaseRefusal("No such template");
    });
}

} // namespace demobackend
