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
#include <QApplication>
#include <QImage>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine_qt/embedding.h"
#include "engine_qt/texture_view.h"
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
            o.seconds = std::atof(argv[++i]);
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
        } else if (a == "--stop-after" && hasValue) {
            o.stopAfter = std::atof(argv[++i]);
            if (!(o.stopAfter > 0))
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

void report(tarnwicklive::LiveStreamPlugin* plugin, const char* name)
{
    std::printf("%s: delivered %lld pictures, skipped %lld slots\n", name,
                static_cast<long long>(plugin->engine().framesDelivered.load()),
                static_cast<long long>(plugin->engine().slotsSkipped.load()));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: live_scene_run [--both] [--size WxH] [--fps N] [--seconds S] "
                             "[--background AARRGGBB] [--png out.png] [--scene file.json[@ms]]... "
                             "[--prepare file.json[@ms]] [--txn ms] [--grab out.png] "
                             "[--record out.mp4 [--arm-after ms] | --rtmp URL [--key K] | --multi id=URL...] "
                             "[--kbps N] [--stop-after S]\n");
        return 2;
    }
    engine_qt::Embedding embedding;
    const auto plugins = tarnwicklive::LiveStreamPlugin::registerChannels(
        embedding.pluginRegistry()->registrarForPlugin("LiveStreamPlugin"));
    if (!start(plugins.program, o, "program") || (o.both && !start(plugins.preview, o, "preview"))) {
        embedding.shutdown();
        return 1;
    }

    engine_qt::TextureView view(nullptr, &embedding);
    view.setWindowTitle("Live program");
    view.setTextureId(plugins.program->textureId());
    view.resize(std::min(o.width, 960), std::min(o.height, 540));
    view.show();

    tarnwicklive::LiveEngineWin& program = plugins.program->engine();
    for (const Options::Timed& scene : o.scenes)
        QTimer::singleShot(scene.ms, &app, [&program, text = scene.text] { program.SetScene(text); });
    for (const Options::Timed& prepared : o.prepares)
        QTimer::singleShot(prepared.ms, &app, [&program, text = prepared.text] { program.PrepareScene(text); });
    if (o.txnMs >= 0) {
        program.SceneTxn(true);
        QTimer::singleShot(o.txnMs, &app, [&program] { program.SceneTxn(false); });
    }

    if (!o.record.empty()) {
        program.GoLive(o.kbps, {}, {}, true, o.record);
        QTimer::singleShot(o.armAfterMs, &app, [&program] { program.ArmRecording(); });
    } else if (!o.rtmp.empty()) {
        program.GoLive(o.kbps, o.rtmp, o.key, false, {});
    } else if (!o.multi.empty()) {
        program.GoLiveMulti(o.kbps, o.multi);
    }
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
        if (o.both)
            plugins.preview->engine().StopLive();
        report(plugins.program, "program");
        if (o.both)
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
