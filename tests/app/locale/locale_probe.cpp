// locale_probe <output.mp4> <clip.mp4> <tone.wav> <ticker.png>
// Starts the application module the way the runner does (application object first,
// then the module's entry) under whatever locale the environment names, then reports on
// one line of JSON how numbers turn into text and back in this process and in a new
// thread, whether JSON written by hand parses, and the result of an export through the
// frame_forge channel whose job uses fractional values.
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "engine_qt/app_module.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"

// Declared by hand with C linkage, so the name and signature must match the module's definition;
// the linker would not notice a different parameter type. The caller owns the returned widget, and
// main puts it in a unique_ptr.
extern "C" QWidget* tarnwick_app_main(const engine_qt::AppLaunchContext* context);

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {

constexpr const char* kChannel = "com.orv.pellorin.tarnwickapp/frame_forge";

// snprintf takes its decimal sign from the current C locale, so 0.5 comes out as 0.50 or, under a
// comma locale, 0,50.
std::string printed(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// How this thread writes and reads numbers right now.
nlohmann::json numberForms()
{
    char hand[128];
    std::snprintf(hand, sizeof hand, "{\"fps\":%.3f,\"volume\":%g}", 29.97, 0.5);
    // With exceptions turned off, bad text yields a discarded value. That has to be tested before
    // value() is called, since value() throws on anything but an object.
    const auto parsed = nlohmann::json::parse(hand, nullptr, false);
    return {{"printed", printed(0.5)},
            {"read", std::strtod("0.25", nullptr)},
            {"handJson", hand},
            {"handJsonParses", !parsed.is_discarded() && parsed.value("fps", 0.0) == 29.97}};
}

// Builds a map from key and value pairs; if a key is repeated, the later value wins.
EncodableMap M(std::initializer_list<std::pair<const char*, EncodableValue>> entries)
{
    EncodableMap map;
    for (const auto& [key, value] : entries)
        map[EncodableValue(key)] = value;
    return map;
}

// Reads argv[1] to argv[4], so main must check the count first. Many values have a fractional part
// that a locale mistake would damage: 1.48 s at 25 fps is 37 frames, but cut to 1 s it is only 25.
// The colour needs int64_t because 0xFF0000FF is larger than a signed 32-bit integer can hold.
EncodableMap fractionalJob(char** argv)
{
    EncodableMap file = M({{"path", EncodableValue(std::string(argv[2]))},
                           {"durationSec", EncodableValue(2.0)},
                           {"scaleMode", EncodableValue("fit")}});
    EncodableMap input = M({{"posX", EncodableValue(0)},
                            {"posY", EncodableValue(0)},
                            {"width", EncodableValue(160)},
                            {"height", EncodableValue(284)},
                            {"files", EncodableValue(EncodableList{EncodableValue(file)})}});
    EncodableMap tone = M({{"path", EncodableValue(std::string(argv[3]))},
                           {"volume", EncodableValue(0.35)},
                           {"startOffsetSec", EncodableValue(0.25)},
                           {"trimStartSec", EncodableValue(0.125)}});
    return M({{"outputPath", EncodableValue(std::string(argv[1]))},
              {"canvasWidth", EncodableValue(160)},
              {"canvasHeight", EncodableValue(284)},
              {"fps", EncodableValue(25)},
              {"durationSec", EncodableValue(1.48)},
              {"hwAccel", EncodableValue(2)},
              {"videoInputs", EncodableValue(EncodableList{EncodableValue(input)})},
              {"audioSources", EncodableValue(EncodableList{EncodableValue(tone)})},
              {"scrollPngPath", EncodableValue(std::string(argv[4]))},
              {"scrollHeight", EncodableValue(20)},
              {"scrollSpeed", EncodableValue(90)},
              {"scrollTimeOffset", EncodableValue(0.4)},
              {"scrollBgColor", EncodableValue(int64_t(0xFF0000FF))}});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <output.mp4> <clip.mp4> <tone.wav> <ticker.png>\n", argv[0]);
        return 2;
    }
    // On Unix, creating the application object adopts the locale from the environment. The first
    // snapshot follows at once, so it can be compared with the one taken after the module's entry
    // has run.
    QApplication app(argc, argv);
    nlohmann::json report;
    report["toolkitStarted"] = numberForms();

    engine_qt::Embedding embedding;
    // The plugin is registered before the module starts, and the channel used further down goes
    // through this same embedding's messenger.
    FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
    engine_qt::AppLaunchContext context;
    context.embedding = &embedding;
    std::unique_ptr<QWidget> root(tarnwick_app_main(&context));

    report["moduleStarted"] = numberForms();
    // Joining at once means the thread is the only one touching report while it runs, so no lock
    // is needed.
    std::thread([&report] { report["otherThread"] = numberForms(); }).join();

    engine::MethodChannel channel(embedding.messenger(), kChannel);
    bool done = false;
    // Each of the three outcomes records a result and sets done, which ends the wait below. The
    // handlers capture locals of main by reference.
    channel.invokeMethod("exportStep", EncodableValue(fractionalJob(argv)),
                         std::make_unique<engine::MethodResultFunctions>(
                             [&](const EncodableValue&) {
                                 report["export"] = "ok";
                                 done = true;
                             },
                             [&](const std::string& code, const std::string& message, const EncodableValue&) {
                                 report["export"] = code + ": " + message;
                                 done = true;
                             },
                             [&] {
                                 report["export"] = "not implemented";
                                 done = true;
                             }));
    QElapsedTimer clock;
    clock.start();
    QTimer wake; // the loop below sleeps until an event or this tick
    wake.start(10);
    // Events are processed here so that an answer delivered through the event loop can arrive.
    // Without the 10 ms timer, WaitForMoreEvents could sleep past the 90 second limit when nothing
    // happens.
    while (!done && clock.elapsed() < 90000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (!done)
        report["export"] = "no answer";

    // The report is printed and flushed before teardown, so trouble while closing cannot lose it.
    // A failed export still exits with 0; the outcome is in the JSON.
    std::printf("%s\n", report.dump().c_str());
    std::fflush(stdout);
    // The widget goes first, then pending events are handled while the embedding still exists, and
    // only then is the embedding shut down.
    root.reset();
    QCoreApplication::processEvents();
    embedding.shutdown();
    return 0;
}
