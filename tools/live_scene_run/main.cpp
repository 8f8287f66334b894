// Runs the program engine (and with --both the preview engine) of the live plug-ins on the
// real embedding for a while, shows the program texture in a window and prints, per
// engine, the pictures delivered and the frame slots skipped.
//
//   live_scene_run [--both] [--size WxH] [--fps N] [--seconds S] [--background AARRGGBB]
//                  [--png out.png] [--scene file.json[@ms]]... [--prepare file.json[@ms]]
//                  [--txn ms] [--grab out.png] [--record out.mp4 [--arm-after ms]]
//                  [--rtmp URL [--key K]] [--multi id=URL]... [--kbps N] [--stop-after S]
//
// --scene sends the scene file at that time after the start (repeatable: each one is a
// switch), --prepare preloads one, --txn keeps a scene transaction open for that long from
// the start, --grab saves the last program picture taken through the engine's grab.
// --record, --rtmp and --multi take the program live once the preview runs (a recording is
// armed after --arm-after ms, at once without it); the status text is printed every
// second, and --stop-after stops the engine then, printing whether a recording was
// finished. The stream key is passed to the engine only, never printed.
//
//   live_scene_run --calls calls.json [--seconds S] [--png out.png]
//                  [--record out.mp4 | --rtmp URL [--key K]] [--live-after ms]
//
// --calls drives both plug-ins through their channels, as the application does, instead of
// calling the engines: the file holds a list of {"atMs", "channel": "program"|"preview",
// "method", "args"}; each call is made at its time after the start and its answer printed
// (arguments are not printed: they may hold stream keys). Lines as the live canvas tool
// records them ("engine" in place of "channel") are read too. With an output, the program
// goes live --live-after ms after the start (the script's own calls start the engines).
#include <QApplication>
#include <QImage>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/json_reader.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "engine_qt/embedding.h"
#include "engine_qt/texture_view.h"
#include "frame_forge/frame_forge.h"
#include "live/common/live_numbers.h"
#include "live/plugin/live_stream_plugin.h"

namespace {

struct Options {
    bool both = false;
    int width = 1280;
    int height = 720;
    int fps = 30;
    double seconds = 5.0;
    uint32_t background = 0xFF000000u;
    std::string png;
    struct Timed {
        std::string text;
        int ms = 0;
    };
    std::vector<Timed> scenes;
    std::vector<Timed> prepares;
    int txnMs = -1;
    std::string grab;
    std::string record;
    int armAfterMs = 0;
    std::string rtmp;
    std::string key;
    std::vector<tarnwicklive::LiveMultiTarget> multi;
    int kbps = 2500;
    double stopAfter = -1;
    std::string calls;
    int liveAfterMs = 0;
    bool goesLive() const { return !record.empty() || !rtmp.empty() || !multi.empty(); }
};

// "file.json" or "file.json@ms": the file's text and the time.
bool readTimed(const std::string& arg, Options::Timed& out)
{
    std::string path = arg;
    const size_t at = arg.rfind('@');
    if (at != std::string::npos) {
        path = arg.substr(0, at);
        char* end = nullptr;
        const long ms = std::strtol(arg.c_str() + at + 1, &end, 10);
        if (!end || *end || ms < 0 || ms > 86400000)
            return false;
        out.ms = int(ms);
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    out.text = text.str();
    return true;
}

// A number of seconds, read in the "C" locale: the toolkit has set the user's LC_NUMERIC by
// now, and atof under a decimal-comma locale read "2.9" as 2.
bool readSeconds(const char* text, double& out)
{
    const std::string_view view(text);
    size_t consumed = 0;
    const double value = tarnwicklive::readDouble(view, consumed);
    if (consumed == 0 || consumed != view.size() || !std::isfinite(value) || value < 0)
        return false;
    out = value;
    return true;
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--both") {
            o.both = true;
        } else if (a == "--size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2 || o.width < 16 || o.height < 16 ||
                o.width > 7680 || o.height > 4320)
                return false;
        } else if (a == "--fps" && hasValue) {
            o.fps = std::atoi(argv[++i]);
        } else if (a == "--seconds" && hasValue) {
            if (!readSeconds(argv[++i], o.seconds))
                return false;
        } else if (a == "--background" && hasValue) {
            o.background = uint32_t(std::strtoul(argv[++i], nullptr, 16));
        } else if (a == "--png" && hasValue) {
            o.png = argv[++i];
        } else if ((a == "--scene" || a == "--prepare") && hasValue) {
            Options::Timed timed;
            if (!readTimed(argv[++i], timed))
                return false;
            (a == "--scene" ? o.scenes : o.prepares).push_back(std::move(timed));
        } else if (a == "--txn" && hasValue) {
            o.txnMs = std::atoi(argv[++i]);
            if (o.txnMs < 0)
                return false;
        } else if (a == "--grab" && hasValue) {
            o.grab = argv[++i];
        } else if (a == "--record" && hasValue) {
            o.record = argv[++i];
        } else if (a == "--arm-after" && hasValue) {
            o.armAfterMs = std::atoi(argv[++i]);
            if (o.armAfterMs < 0)
                return false;
        } else if (a == "--rtmp" && hasValue) {
            o.rtmp = argv[++i];
        } else if (a == "--key" && hasValue) {
            o.key = argv[++i];
        } else if (a == "--multi" && hasValue) {
            const std::string target = argv[++i];
            const size_t eq = target.find('=');
            if (eq == std::string::npos || eq == 0)
                return false;
            o.multi.push_back({target.substr(0, eq), target.substr(eq + 1)});
        } else if (a == "--kbps" && hasValue) {
            o.kbps = std::atoi(argv[++i]);
        } else if (a == "--calls" && hasValue) {
            o.calls = argv[++i];
        } else if (a == "--live-after" && hasValue) {
            o.liveAfterMs = std::atoi(argv[++i]);
            if (o.liveAfterMs < 0)
                return false;
        } else if (a == "--stop-after" && hasValue) {
            if (!readSeconds(argv[++i], o.stopAfter) || !(o.stopAfter > 0))
                return false;
            o.seconds = o.stopAfter;
        } else {
            return false;
        }
    }
    const int outputs = int(!o.record.empty()) + int(!o.rtmp.empty()) + int(!o.multi.empty());
    return o.seconds > 0 && o.seconds < 86400 && outputs <= 1;
}

bool start(tarnwicklive::LiveStreamPlugin* plugin, const Options& o, const char* name)
{
    tarnwicklive::LivePreviewConfig config;
    config.width = o.width;
    config.height = o.height;
    config.fps = o.fps;
    plugin->setPreviewSize(o.width, o.height);
    plugin->engine().backgroundColor.store(o.background);
    if (!plugin->engine().StartPreview(config)) {
        std::fprintf(stderr, "%s engine did not start: %s\n", name, plugin->engine().previewError().c_str());
        return false;
    }
    return true;
}

// One channel call of a --calls script.
struct ScriptCall {
    int atMs = 0;
    bool preview = false;
    std::string method;
    engine::EncodableValue args;
};

// JSON numbers as the application's codec sends them: whole numbers as 32-bit ints when
// they fit, else 64-bit (ARGB colours), the rest as doubles.
engine::EncodableValue encodableFromJson(const nlohmann::ordered_json& v)
{
    if (v.is_boolean())
        return engine::EncodableValue(v.get<bool>());
    if (v.is_number_integer()) {
        const int64_t i = v.is_number_unsigned() ? int64_t(v.get<uint64_t>()) : v.get<int64_t>();
        if (i >= INT32_MIN && i <= INT32_MAX)
            return engine::EncodableValue(int32_t(i));
        return engine::EncodableValue(i);
    }
    if (v.is_number())
        return engine::EncodableValue(v.get<double>());
    if (v.is_string())
        return engine::EncodableValue(v.get<std::string>());
    if (v.is_array()) {
        engine::EncodableList list;
        for (const auto& item : v)
            list.push_back(encodableFromJson(item));
        return engine::EncodableValue(std::move(list));
    }
    if (v.is_object()) {
        engine::EncodableMap map;
        for (auto it = v.begin(); it != v.end(); ++it)
            map[engine::EncodableValue(it.key())] = encodableFromJson(it.value());
        return engine::EncodableValue(std::move(map));
    }
    return {};
}

bool readCalls(const std::string& path, std::vector<ScriptCall>& out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    tarnwick::JsonReadFailure failure;
    const auto doc = tarnwick::readJson(text.str(), 4u << 20, &failure);
    if (!doc || !doc->is_array()) {
        std::fprintf(stderr, "%s: not a list of calls (%s)\n", path.c_str(),
                     doc ? "not a list" : failure.reason.c_str());
        return false;
    }
    for (const auto& item : *doc) {
        ScriptCall call;
        const auto at = item.is_object() ? item.find("atMs") : item.end();
        const auto method = item.is_object() ? item.find("method") : item.end();
        // "engine" as the live canvas tool prints the calls it records.
        auto channel = item.is_object() ? item.find("channel") : item.end();
        if (item.is_object() && channel == item.end())
            channel = item.find("engine");
        call.atMs = at != item.end() && at->is_number_integer() ? int(at->get<int64_t>()) : -1;
        call.method = method != item.end() && method->is_string() ? method->get<std::string>() : std::string();
        const std::string name =
            channel == item.end() ? "program" : channel->is_string() ? channel->get<std::string>() : std::string();
        call.preview = name == "preview";
        if (call.atMs < 0 || call.atMs > 86400000 || call.method.empty() || (!call.preview && name != "program")) {
            std::fprintf(stderr, "%s: a call needs atMs >= 0, a method and the channel program or preview\n",
                         path.c_str());
            return false;
        }
        if (const auto args = item.find("args"); args != item.end())
            call.args = encodableFromJson(*args);
        out.push_back(std::move(call));
    }
    return true;
}

// A short printable form of an answer: texts quoted, byte lists by their size.
std::string describeAnswer(const engine::EncodableValue& v)
{
    if (v.isNull())
        return "null";
    if (const bool* b = v.getIf<bool>())
        return *b ? "true" : "false";
    if (const int32_t* i = v.getIf<int32_t>())
        return std::to_string(*i);
    if (const int64_t* i = v.getIf<int64_t>())
        return std::to_string(*i);
    if (const double* d = v.getIf<double>()) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", *d);
        return text;
    }
    if (const std::string* t = v.getIf<std::string>())
        return "\"" + (t->size() > 300 ? t->substr(0, 300) + "..." : *t) + "\"";
    if (const auto* bytes = v.getIf<std::vector<uint8_t>>())
        return "<" + std::to_string(bytes->size()) + " bytes>";
    if (const auto* map = v.getIf<engine::EncodableMap>()) {
        std::string out = "{";
        for (const auto& [key, value] : *map) {
            if (out.size() > 1)
                out += ", ";
            out += describeAnswer(key) + ": " + describeAnswer(value);
        }
        return out + "}";
    }
    return "<list>";
}

void report(tarnwicklive::LiveStreamPlugin* plugin, const char* name)
{
    const tarnwicklive::LiveEngineWin& e = plugin->engine();
    std::printf("%s: delivered %lld pictures, skipped %lld slots; CPU frames %lld (whole %lld), GPU frames %lld; "
                "repeated output slots %lld\n",
                name, static_cast<long long>(e.framesDelivered.load()), static_cast<long long>(e.slotsSkipped.load()),
                static_cast<long long>(e.cpuFramesComposed.load()), static_cast<long long>(e.cpuFramesWhole.load()),
                static_cast<long long>(e.gpuFramesComposed.load()), static_cast<long long>(e.repeatedSlots.load()));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: live_scene_run --calls calls.json [--seconds S] [--png out.png]\n"
                             "       live_scene_run [--both] [--size WxH] [--fps N] [--seconds S] "
                             "[--background AARRGGBB] [--png out.png] [--scene file.json[@ms]]... "
                             "[--prepare file.json[@ms]] [--txn ms] [--grab out.png] "
                             "[--record out.mp4 [--arm-after ms] | --rtmp URL [--key K] | --multi id=URL...] "
                             "[--kbps N] [--stop-after S]\n");
        return 2;
    }
    std::vector<ScriptCall> calls;
    if (!o.calls.empty() && !readCalls(o.calls, calls))
        return 2;
    engine_qt::Embedding embedding;
    const auto plugins = tarnwicklive::LiveStreamPlugin::registerChannels(
        embedding.pluginRegistry()->registrarForPlugin("LiveStreamPlugin"));
    if (o.calls.empty() &&
        (!start(plugins.program, o, "program") || (o.both && !start(plugins.preview, o, "preview")))) {
        embedding.shutdown();
        return 1;
    }

    engine_qt::TextureView view(nullptr, &embedding);
    view.setWindowTitle("Live program");
    view.setTextureId(plugins.program->textureId());
    view.resize(std::min(o.width, 960), std::min(o.height, 540));
    view.show();

    // The script's calls go through the channels; the program's preview texture is shown
    // once "startPreview" answered it.
    engine::MethodChannel programChannel(embedding.messenger(), tarnwick::kLiveStreamChannel);
    engine::MethodChannel previewChannel(embedding.messenger(), tarnwick::kLiveStreamPreviewChannel);
    for (const ScriptCall& call : calls)
        // Precise: a coarse timer may fire a later call of the script first.
        QTimer::singleShot(call.atMs, Qt::PreciseTimer, &app, [&, call] {
            const std::string label =
                std::to_string(call.atMs) + " " + (call.preview ? "preview" : "program") + " " + call.method;
            const bool program = !call.preview;
            const bool startsPreview = call.method == "startPreview";
            (call.preview ? previewChannel : programChannel)
                .invokeMethod(call.method, call.args,
                              std::make_unique<engine::MethodResultFunctions>(
                                  [&view, label, program, startsPreview](const engine::EncodableValue& v) {
                                      std::printf("%s -> %s\n", label.c_str(), describeAnswer(v).c_str());
                                      std::fflush(stdout);
                                      if (program && startsPreview && v.getIf<int64_t>())
                                          view.setTextureId(*v.getIf<int64_t>());
                                  },
                                  [label](const std::string& code, const std::string& message,
                                          const engine::EncodableValue&) {
                                      std::printf("%s -> error %s: %s\n", label.c_str(), code.c_str(),
                                                  message.c_str());
                                      std::fflush(stdout);
                                  },
                                  [label] {
                                      std::printf("%s -> not implemented\n", label.c_str());
                                      std::fflush(stdout);
                                  }));
        });

    tarnwicklive::LiveEngineWin& program = plugins.program->engine();
    for (const Options::Timed& scene : o.scenes)
        QTimer::singleShot(scene.ms, &app, [&program, text = scene.text] { program.SetScene(text); });
    for (const Options::Timed& prepared : o.prepares)
        QTimer::singleShot(prepared.ms, &app, [&program, text = prepared.text] { program.PrepareScene(text); });
    if (o.txnMs >= 0) {
        program.SceneTxn(true);
        QTimer::singleShot(o.txnMs, &app, [&program] { program.SceneTxn(false); });
    }

    QTimer armTimer;
    // A script's own calls start the engines: the output goes on at --live-after.
    auto goLive = [&] {
    if (!o.record.empty()) {
        program.GoLive(o.kbps, {}, {}, true, o.record);
        // The recording opens on the engine's start thread, and an arm that comes before it
        // is open is dropped: arm once the status says the recording is there.
        armTimer.setInterval(50);
        QObject::connect(&armTimer, &QTimer::timeout, &app, [&program, &armTimer] {
            if (program.Status().find("\"recording\":true") == std::string::npos)
                return;
            program.ArmRecording();
            armTimer.stop();
        });
        QTimer::singleShot(o.armAfterMs, &app, [&armTimer] { armTimer.start(); });
    } else if (!o.rtmp.empty()) {
        program.GoLive(o.kbps, o.rtmp, o.key, false, {});
    } else if (!o.multi.empty()) {
        program.GoLiveMulti(o.kbps, o.multi);
    }
    };
    if (o.calls.empty())
        goLive();
    else if (o.goesLive())
        QTimer::singleShot(o.liveAfterMs, &app, goLive);
    QTimer statusTimer;
    if (o.goesLive()) {
        QObject::connect(&statusTimer, &QTimer::timeout, &app,
                         [&program] {
                             std::printf("status %s\n", program.Status().c_str());
                             std::fflush(stdout);
                         });
        statusTimer.start(1000);
    }

    int status = 0;
    QTimer::singleShot(int(o.seconds * 1000), &app, [&] {
        statusTimer.stop();
        if (!o.grab.empty()) {
            std::vector<uint8_t> pixels;
            int32_t w = 0, h = 0;
            if (!program.GrabPreview(pixels, w, h) ||
                !QImage(pixels.data(), w, h, w * 4, QImage::Format_RGBA8888).save(QString::fromStdString(o.grab))) {
                std::fprintf(stderr, "no picture grabbed to %s\n", o.grab.c_str());
                status = 1;
            }
        }
        const bool finished = plugins.program->engine().StopLive();
        if (o.goesLive())
            std::printf("stopped: recording finished %s\n", finished ? "yes" : "no");
        const bool preview = o.both || !o.calls.empty();
        if (preview)
            plugins.preview->engine().StopLive();
        report(plugins.program, "program");
        if (preview)
            report(plugins.preview, "preview");
        if (!o.png.empty()) {
            const QImage last = embedding.copyTextureFrame(plugins.program->textureId());
            if (last.isNull() || !last.save(QString::fromStdString(o.png))) {
                std::fprintf(stderr, "no picture written to %s\n", o.png.c_str());
                status = 1;
            }
        }
        app.quit();
    });
    app.exec();
    view.hide();
    embedding.shutdown();
    return status;
}
