// Runs the program engine (and with --both the preview engine) of the live plug-ins on the
// real embedding for a while, shows the program texture in a window and prints, per
// engine, the pictures delivered and the frame slots skipped.
//
//   live_scene_run [--both] [--size WxH] [--fps N] [--seconds S] [--background AARRGGBB]
//                  [--png out.png]
#include <QApplication>
#include <QImage>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
};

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
        } else {
            return false;
        }
    }
    return o.seconds > 0 && o.seconds < 86400;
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
                             "[--background AARRGGBB] [--png out.png]\n");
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

    int status = 0;
    QTimer::singleShot(int(o.seconds * 1000), &app, [&] {
        plugins.program->engine().StopLive();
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
