// Shows the teleprompter's output and operator windows with a made-up script on the
// real embedding, arms global hotkeys, and prints every "hotkey" call the plug-in sends
// to the application and every binding that failed.
//
//   teleprompter_demo [--windowed] [--seconds N] [ctrl+alt+shift+KEY=action ...]
//   e.g. teleprompter_demo --windowed ctrl+F5=start_stop F6=speed_up "NUMPAD 7=go_top"
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"

namespace {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

// Wraps one value in a map with a single key, the argument shape used for the calls in main that
// carry one named setting.
EncodableValue entry(const std::string& key, EncodableValue value)
{
    return EncodableValue(EncodableMap{{EncodableValue(key), std::move(value)}});
}

// "ctrl+alt+F5=start_stop" as the application's binding map.
EncodableValue parseBinding(const std::string& text)
{
    // Splitting at the last '=' lets '=' itself be the key: "ctrl+==go_top" gives the combination
    // "ctrl+=" and the action "go_top". Text without '=' serves as both combination and action.
    const size_t eq = text.rfind('=');
    std::string combo = eq == std::string::npos ? text : text.substr(0, eq);
    EncodableMap m;
    m[EncodableValue("action")] = EncodableValue(eq == std::string::npos ? text : text.substr(eq + 1));
    // A modifier counts at the start or right after a '+', so their order does not matter.
    // "shift+ctrl+F5" loses "ctrl+", then "shift+", and leaves "F5" as the key. A modifier that is
    // not present gets no map entry instead of false.
    for (const char* mod : {"ctrl", "alt", "shift"}) {
        const std::string prefix = std::string(mod) + "+";
        if (combo.rfind(prefix, 0) == 0 || combo.find("+" + prefix) != std::string::npos) {
            m[EncodableValue(mod)] = EncodableValue(true);
            combo.erase(combo.find(prefix), prefix.size());
        }
    }
    m[EncodableValue("key")] = EncodableValue(combo);
    return EncodableValue(std::move(m));
}

// A script of numbered lines, white on black, as RGBA.
EncodableValue madeUpScript(int width, int height)
{
    QImage img(width, height, QImage::Format_RGBA8888);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setPen(Qt::white);
    QFont f("DejaVu Sans");
    f.setPixelSize(48);
    p.setFont(f);
    const char* words[] = {"Good evening.", "Our top story tonight:", "the river has risen again,",
                           "and the old bridge is closed.", "Reporters are on the scene."};
    // Each line takes 80 pixels and the five texts repeat, so a height of 4000 gives 50 lines.
    for (int i = 0; i * 80 < height; ++i)
        p.drawText(QRect(40, i * 80, width - 80, 80), Qt::AlignLeft | Qt::AlignVCenter, words[i % 5]);
    p.end();
    EncodableMap m;
    // RGBA8888 uses four bytes per pixel, so rows need no padding and the copy is exactly width *
    // height * 4 bytes, 16,000,000 for 1000 x 4000.
    m[EncodableValue("rgba")] = EncodableValue(std::vector<uint8_t>(img.constBits(), img.constBits() + img.sizeInBytes()));
    m[EncodableValue("width")] = EncodableValue(width);
    m[EncodableValue("height")] = EncodableValue(height);
    return EncodableValue(std::move(m));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Closing the windows must not end the program, so hotkeys can still be tried without them;
    // the timer below ends it.
    app.setQuitOnLastWindowClosed(false);
    bool windowed = false;
    int seconds = 30;
    EncodableList keys;
    for (int i = 1; i < argc; ++i) {
        // Any argument that is not one of the two options is taken as a hotkey binding.
        if (std::strcmp(argv[i], "--windowed") == 0)
            windowed = true;
        else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::atoi(argv[++i]);
        else
            keys.push_back(parseBinding(argv[i]));
    }

    engine_qt::Embedding embedding;
    // The plug-in has to be registered before the first invokeMethod, or nothing would be there to
    // answer the calls.
    TeleprompterPluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("TeleprompterPlugin"));
    engine::MethodChannel channel(embedding.messenger(), tarnwick::kTeleprompterChannel);
    channel.setMethodCallHandler([](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> r) {
        const EncodableMap* args = call.argumentMap();
        // The iterator is compared only when there is an argument map. A missing map, a missing
        // action or one that is not a string prints as an empty action.
        auto it = args ? args->find(EncodableValue("action")) : EncodableMap::const_iterator{};
        const std::string* action = args && it != args->end() ? it->second.getIf<std::string>() : nullptr;
        std::printf("%s {\"action\": \"%s\"}\n", call.methodName().c_str(), action ? action->c_str() : "");
        std::fflush(stdout);
        // Completes the call, so the plug-in gets its reply.
        r->success();
    });
    // The callback is copied into the result object because the reply may come after this lambda
    // has returned. Error and not-implemented replies have no handler.
    auto call = [&](const char* method, EncodableValue args, std::function<void(const EncodableValue&)> then = nullptr) {
        channel.invokeMethod(method, std::move(args),
                             std::make_unique<engine::MethodResultFunctions>(
                                 [then](const EncodableValue& v) {
                                     if (then)
                                         then(v);
                                 },
                                 nullptr, nullptr));
    };

    call("setScript", madeUpScript(1000, 4000));
    call("setInfo", entry("text", EncodableValue("Demo script")));
    call("openOutput", entry("windowed", EncodableValue(windowed)));
    call("openOperator", {});
    call("play", entry("pixelsPerSecond", EncodableValue(60.0)));
    // The reply is read as a list of the names that could not be bound; a reply of another type
    // prints nothing.
    call("armHotkeys", entry("keys", EncodableValue(keys)), [](const EncodableValue& v) {
        if (const auto* failed = v.getIf<EncodableList>())
            for (const EncodableValue& name : *failed)
                std::printf("binding failed: %s\n", name.get<std::string>().c_str());
        std::fflush(stdout);
    });
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    const int rc = app.exec();
    // The embedding is shut down after the loop has ended but while QApplication and the channel
    // still exist.
    embedding.shutdown();
    return rc;
}
