/*
 * Serves a small catalogue of voice samples over the fake backend: JSON calls list, add and delete
 * samples, and a wildcard GET hands out the WAV bytes. The list is held in memory while the audio
 * lies in the data folder, each file named after its sample's id. install() seeds one generated
 * tone and then registers the handlers, which share one State and take its mutex before touching
 * the list. The handlers keep a reference to that State, so the DemoTtsSamples object must outlive
 * their use by the backend.
 */
#include "demo_tts_samples.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "support/fake_backend.h"

namespace demobackend {

using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using Json = nlohmann::ordered_json;

namespace {

const std::string kSamplesApi = "/v19/index.php/";
const std::string kSampleFolder = "media/tts_samples";
// 16 MiB, that is 16,777,216 bytes; a file of exactly this size is still accepted.
constexpr std::size_t kMaxSampleBytes = 16u << 20;

// Puts "status" first and then copies the keys of `body` behind it, so a "status" key in `body`
// would overwrite the true.
FakeResponse samplesOk(Json body = Json::object())
{
    Json out = {{"status", true}};
    for (auto& [k, v] : body.items())
        out[k] = v;
    return FakeResponse::json(out);
}

FakeResponse samplesRefusal(const std::string& message)
{
    return FakeResponse::json({{"status", false}, {"message", message}});
}

// Prefers the first multipart part of this name that carries no filename, so a file part is never
// read as text; without one it falls back to the request's parameter.
std::string formField(const RecordedRequest& r, const std::string& name)
{
    for (const auto& part : r.parts)
        if (part.name == name && part.filename.empty())
            return part.content;
    return r.param(name);
}

// Half a second of a quiet 440 Hz tone, 16 kHz mono PCM: a real file for the seeded sample.
std::string seededWave()
{
    const int rate = 16000, samples = rate / 2;
    std::string pcm;
    for (int i = 0; i < samples; ++i) {
        // Counts quarter periods, four per cycle: samples 0 to 9 give step 0 (3000), 10 to 18 step
        // 1 (0), 19 to 27 step 2 (-3000), 28 to 36 step 3 (0), and sample 37 starts the next
        // cycle.
        const int step = (i * 440 * 4 / rate) % 4; // a triangle is enough to be heard
        const short value = short((step == 0 ? 1 : step == 2 ? -1 : 0) * 3000);
        pcm.push_back(char(value & 0xff));
        pcm.push_back(char((value >> 8) & 0xff));
    }
    // WAV numbers are little-endian whatever the host, so the bytes are cut out by shifting: the
    // RIFF size 36 + 16000 = 16036 (0x3EA4) is written as A4 3E 00 00.
    const auto le32 = [](unsigned v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const auto le16 = [](unsigned v) { return std::string{char(v), char(v >> 8)}; };
    return "RIFF" + le32(unsigned(36 + pcm.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(unsigned(rate))
           + le32(unsigned(rate * 2)) + le16(2) + le16(16) + "data" + le32(unsigned(pcm.size())) + pcm;
}

} // namespace

struct DemoTtsSamples::State {
    // Guards `samples` and `nextId` once the handlers are registered.
    std::mutex mutex;
    std::string folder;
    std::vector<Json> samples; // id, provider, model, voice, language, file
    long long nextId = 1;

    // Truncates a file that already has this id. The directory error is not looked at, because a
    // missing folder makes the open fail and the result false.
    bool store(long long id, const std::string& bytes)
    {
        std::error_code ec;
        std::filesystem::create_directories(folder + "/" + kSampleFolder, ec);
        std::ofstream out(folder + "/" + kSampleFolder + "/" + std::to_string(id) + ".wav", std::ios::binary | std::ios::trunc);
        out << bytes;
        return bool(out);
    }
    // The caller must hold the mutex. Each sample is copied, so dropping the internal "file" key
    // leaves the stored entry whole; the address is built from the request's Host header and so
    // follows the host and port the client used.
    Json listed(const RecordedRequest& r, bool withAddress) const
    {
        Json list = Json::array();
        const std::string host = r.header("Host");
        for (Json s : samples) {
            const std::string file = s["file"].get<std::string>();
            s.erase("file");
            if (withAddress)
                s["url"] = "http://" + host + "/" + file;
            list.push_back(std::move(s));
        }
        return list;
    }
};

DemoTtsSamples::DemoTtsSamples() : d_(std::make_unique<State>()) {}
DemoTtsSamples::~DemoTtsSamples() = default;

void DemoTtsSamples::install(FakeBackend& backend, const std::string& dataFolder)
{
    State& s = *d_;
    s.folder = dataFolder;
    // Runs before any handler is registered and therefore without the lock. The seed takes id 1
    // even if its file can't be written, in which case the list starts empty.
    const long long seeded = s.nextId++;
    if (s.store(seeded, seededWave()))
        s.samples.push_back({{"id", seeded}, {"provider", "gemini"}, {"model", "gemini-2.5-flash-preview-tts"}, {"voice", "Kore"},
                             {"language", "en"}, {"file", kSampleFolder + "/" + std::to_string(seeded) + ".wav"}});

    backend.onHandler("GET", kSamplesApi + "tts_samples", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        return samplesOk({{"samples", s.listed(r, true)}});
    });
    backend.onHandler("GET", kSamplesApi + "admin/tts_samples", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        return samplesOk({{"message", ""}, {"samples", s.listed(r, true)}});
    });
    backend.onHandler("POST", kSamplesApi + "admin/tts_sample_upload", [&s](const RecordedRequest& r) {
        const testsupport::RecordedPart* file = nullptr;
        // There is no break, so of several "file" parts with a filename the last one counts.
        for (const auto& part : r.parts)
            if (part.name == "file" && !part.filename.empty())
                file = &part;
        Json sample = {{"provider", formField(r, "provider")}, {"model", formField(r, "model")}, {"voice", formField(r, "voice")},
                       {"language", formField(r, "language")}};
        // The JSON type keeps insertion order, so the first empty field in the order provider,
        // model, voice, language is the one named, as in "voice is required."
        for (const auto& [key, value] : sample.items())
            if (value.get<std::string>().empty())
                return samplesRefusal(key + " is required.");
        if (!file || file->content.empty() || file->content.size() > kMaxSampleBytes)
            return samplesRefusal("The sample file is missing or too large.");
        std::lock_guard lock(s.mutex);
        const long long id = s.nextId++;
        // Written before the old entry is dropped, so a failed write leaves the previous sample
        // listed; the id is used up either way.
        if (!s.store(id, file->content))
            return samplesRefusal("The sample could not be stored.");
        // One sample per voice: a new upload replaces the old one.
        std::erase_if(s.samples, [&](const Json& old) {
            return old["provider"] == sample["provider"] && old["model"] == sample["model"] && old["voice"] == sample["voice"]
                   && old["language"] == sample["language"];
        });
        sample["id"] = id;
        sample["file"] = kSampleFolder + "/" + std::to_string(id) + ".wav";
        s.samples.push_back(sample);
        return samplesOk({{"message", "Sample uploaded"}, {"id", id}});
    });
    backend.onHandler("POST", kSamplesApi + "admin/tts_sample_delete", [&s](const RecordedRequest& r) {
        const Json body = r.json();
        // The checks must stay in this order: indexing a const JSON object with an absent key is
        // undefined. An id sent as text, such as "3", is refused.
        if (!body.is_object() || !body.contains("id") || !body["id"].is_number_integer())
            return samplesRefusal("id is required.");
        const long long id = body["id"].get<long long>();
        std::lock_guard lock(s.mutex);
        const auto before = s.samples.size();
        std::erase_if(s.samples, [id](const Json& old) { return old["id"].get<long long>() == id; });
        // An unchanged size means no entry had this id, and the refusal comes before the disk is
        // touched.
        if (s.samples.size() == before)
            return samplesRefusal("No such sample.");
        // With the error code, remove() reports a failure without throwing; the sample is already
        // off the list, so the call still succeeds.
        std::error_code ec;
        std::filesystem::remove(s.folder + "/" + kSampleFolder + "/" + std::to_string(id) + ".wav", ec);
        return samplesOk({{"message", "Sample deleted"}});
    });
    backend.onHandler("GET", "/" + kSampleFolder + "/*", [&s](const RecordedRequest& r) {
        // Dropping the leading slash turns "/media/tts_samples/1.wav" into the form kept in
        // "file", so the two compare directly.
        const std::string name = r.path.substr(1);
        std::lock_guard lock(s.mutex);
        // Only files of listed samples are served: no other path is read.
        for (const Json& sample : s.samples)
            if (sample["file"] == name) {
                std::ifstream in(s.folder + "/" + name, std::ios::binary);
                return FakeResponse::bytes(std::string(std::istreambuf_iterator<char>(in), {}), "audio/wav");
            }
        return FakeResponse::text("not found", 404);
    });
}

} // namespace demobackend
