// Plays or exports an image reel described by a JSON file of "exportStart" arguments,
// through the image reel channel on the in-process embedding, as the application does.
//
//   reel_run reel.json [outputPath]   export; prints progress and frames per second
//   reel_run --play reel.json         play; prints the player's state and the frames shown
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "engine_qt/embedding.h"
#include "engine_qt/texture_notifier.h"
#include "frame_forge/frame_forge.h"
#include "engine/encodable_json.h"

namespace {

using engine::EncodableMap;
using engine::EncodableValue;

// Sends a reel read from JSON to the image reel plugin over a method channel, then follows it by
// polling until it ends. main reads the map, registers the plugin and issues the first call;
// export polls for percent and result, play polls for the player's state and counts frame signals.
// Replies arrive as loosely typed maps, which field and number read without failing on missing
// keys. The polling callbacks end the event loop, and the code they pass becomes the program's
// exit code.
EncodableValue field(const EncodableValue& map, const char* key)
{
    const auto* m = map.getIf<EncodableMap>();
    if (!m)
        return {};
    auto it = m->find(EncodableValue(key));
    return it == m->end() ? EncodableValue() : it->second;
}

// Accepts a double or a 32-bit integer, so 3 and 3.0 read alike. Other types, including the null
// that field gives for a missing key, read as 0.
double number(const EncodableValue& v)
{
    if (const auto* d = v.getIf<double>())
        return *d;
    if (const auto* i = v.getIf<int32_t>())
        return *i;
    return 0.0;
}

// Calls a method; onValue gets the success value, errors are printed.
void call(engine::MethodChannel& channel, const std::string& method, EncodableValue args,
          std::function<void(const EncodableValue&)> onValue)
{
    channel.invokeMethod(method, std::move(args),
                         std::make_unique<engine::MethodResultFunctions>(
                             [onValue](const EncodableValue& v) {
                                 // The callback may be empty: exportStart passes none, as its
                                 // outcome is read from the status polls.
                                 if (onValue)
                                     onValue(v);
                             },
                             [method](const std::string& code, const std::string& message,
                                      const EncodableValue&) {
                                 // An error reply to a single call ends the whole run with code 1.
                                 // The leading newline leaves the progress line, which has no line
                                 // end of its own.
                                 std::printf("\n%s: %s %s\n", method.c_str(), code.c_str(), message.c_str());
                                 QCoreApplication::exit(1);
                             },
                             nullptr));
}

void runExport(engine::MethodChannel& channel, EncodableValue args, int fps, double total)
{
    // Shared, because the callbacks use the clock after this function has returned. The channel
    // can be captured by reference since it lives in main until the loop has ended.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    call(channel, "exportStart", std::move(args), nullptr);
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, [&channel, clock, fps, total] {
        call(channel, "getExportStatus", {}, [clock, fps, total](const EncodableValue& s) {
            // The status holds a fraction, so 0.425 prints as 42.5 %. The carriage return
            // overwrites the previous figure, and without a newline the text needs the flush to
            // show.
            std::printf("\rexport %5.1f %%", number(field(s, "percent")) * 100.0);
            std::fflush(stdout);
            // Compares type and value, so a missing field counts as not done and polling goes on.
            if (field(s, "done") != EncodableValue(true))
                return;
            const double seconds = clock->elapsed() / 1000.0;
            const bool ok = field(s, "success") == EncodableValue(true);
            // Worked out from length and rate, not counted: 5.51 s at 30 frames per second is
            // 165.3, printed as 165.
            const double frames = double(std::llround(fps * total));
            std::printf("\nexport %s in %.2f s: %.0f frames, %.1f frames per second\n",
                        ok ? "done" : "FAILED", seconds, frames, frames / seconds);
            const EncodableValue error = field(s, "error");
            if (const auto* e = error.getIf<std::string>(); e && !e->empty())
                std::printf("error: %s\n", e->c_str());
            QCoreApplication::exit(ok ? 0 : 1);
        });
    });
    // The end is noticed only at a poll, so the measured time can run about a quarter of a second
    // over.
    poll->start(250);
}

void runPlay(engine_qt::Embedding& embedding, engine::MethodChannel& channel, EncodableValue args)
{
    auto frames = std::make_shared<int>(0);
    // Connected before start is called, so that the first frames are counted too.
    QObject::connect(embedding.textureNotifier(), &engine_qt::TextureNotifier::frameAvailable,
                     [frames](qint64) { ++*frames; });
    call(channel, "start", std::move(args), [](const EncodableValue& v) {
        const EncodableValue id = field(v, "textureId");
        // A missing id, or one that is not a 64-bit integer, prints as -1.
        std::printf("start: texture %lld, %.2f s\n",
                    static_cast<long long>(id.getIf<int64_t>() ? *id.getIf<int64_t>() : -1),
                    number(field(v, "totalDurationSec")));
    });
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, [&channel, frames] {
        call(channel, "queryState", {}, [frames](const EncodableValue& s) {
            const bool playing = field(s, "isPlaying") == EncodableValue(true);
            // Any value other than null in renderFailed marks the line; the value itself is not
            // printed.
            std::printf("t %6.2f s  picture %d  %s  frames %d%s\n", number(field(s, "currentTimeSec")),
                        int(number(field(s, "currentImageIndex"))), playing ? "playing" : "stopped",
                        *frames, field(s, "renderFailed").isNull() ? "" : "  RENDER FAILED");
            // A stopped player ends the program. The first look comes 500 ms after the timer
            // starts, which gives playback time to begin.
            if (!playing)
                QCoreApplication::exit(0);
        });
    });
    poll->start(500);
}

} // namespace

int main(int argc, char** argv)
{
    const bool play = argc > 1 && std::strcmp(argv[1], "--play") == 0;
    const int first = play ? 2 : 1;
    // With --play the reel is argument 2, so the option alone also ends in the usage text.
    if (argc <= first) {
        std::fprintf(stderr, "usage: %s [--play] reel.json [outputPath]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[first]);
    // With exceptions off, broken JSON gives a discarded value. That is not an object, so it falls
    // under the same check as a file holding a list.
    nlohmann::ordered_json reel = nlohmann::ordered_json::parse(in, nullptr, false);
    if (!in || !reel.is_object()) {
        std::fprintf(stderr, "%s must hold one JSON map of exportStart arguments\n", argv[first]);
        return 2;
    }
    // A path on the command line replaces the one in the file.
    if (argc > first + 1)
        reel["outputPath"] = argv[first + 1];
    // Entries that are not numbers are skipped and short ones raised to 0.01 s: 2, 0 and 3.5 add
    // up to 5.51.
    double total = 0.0;
    for (const auto& d : reel.value("durationsSec", nlohmann::ordered_json::array()))
        if (d.is_number())
            total += std::max(d.get<double>(), 0.01);

    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QCoreApplication app(argc, argv);
    engine_qt::Embedding embedding;
    // The plugin has to be registered before the first call goes out on its channel.
    ImageReelEnginePluginRegisterWithRegistrar(
        embedding.pluginRegistry()->registrarForPlugin("ImageReelEnginePlugin"));
    engine::MethodChannel channel(embedding.messenger(), tarnwick::kImageReelChannel);
    if (play)
        runPlay(embedding, channel, EncodableJson::toEncodable(reel));
    else
        runExport(channel, EncodableJson::toEncodable(reel), reel.value("fps", 30), total);
    const int rc = app.exec();
    embedding.shutdown();
    return rc;
}
