// Opens the live studio on a new project made from a scene book, with stand-ins in place
// of the program and preview engines, so the canvas can be looked at and driven (by hand
// or by xdotool) without the native engines.
//
//   live_canvas <scene-book file> [--portrait] [--classic] [--edit N] [--program N]
//               [--on-air] [--layers] [--src-ar JSON] [--quit-after MS] [--until-stdin-closes]
//               [--shot PNG]
//
// --layers starts in layout mode with the sources dock showing the layers list. --shot
// saves a picture of the window 2.5 s after the start; --quit-after ends the run, and so
// does the end of the standard input with --until-stdin-closes (a script that reads the
// calls ends the run once it has seen those it waited for).
// Prints {"project": "<file>"} first, then one line per engine call:
// {"atMs": ms since the start, "engine": "program"|"preview", "method": ..., "args": ...}
// (the lines in a list are a script `live_scene_run --calls` replays on the real engines). Each stand-in answers
// "startPreview" with a test-pattern texture it registers, "status" with the given
// "srcAR" map (and "running" while --on-air), everything else with null. The arguments of
// the calls that carry stream keys are not printed.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/services/live/live_channel_call.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_project_service.h"
#include "app/utils/json_reader.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "engine/texture_registrar.h"
#include "engine_qt/embedding.h"

namespace {

struct Options {
    QString book;
    bool portrait = false;
    bool classic = false;
    std::optional<int> edit;
    std::optional<int> program;
    bool onAir = false;
    std::string srcAr = "{}";
    int quitAfterMs = -1;
    bool untilStdinCloses = false;
    QString shot;
    bool layers = false;
};

std::optional<int> intArg(const char* text)
{
    bool ok = false;
    const int v = QString::fromLocal8Bit(text).toInt(&ok);
    return ok && v >= 0 ? std::optional<int>(v) : std::nullopt;
}

std::optional<Options> parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--portrait") {
            o.portrait = true;
        } else if (a == "--classic") {
            o.classic = true;
        } else if (a == "--layers") {
            o.layers = true;
        } else if (a == "--on-air") {
            o.onAir = true;
        } else if (a == "--until-stdin-closes") {
            o.untilStdinCloses = true;
        } else if ((a == "--edit" || a == "--program" || a == "--quit-after") && more) {
            const std::optional<int> v = intArg(argv[++i]);
            if (!v)
                return std::nullopt;
            if (a == "--edit")
                o.edit = v;
            else if (a == "--program")
                o.program = v;
            else
                o.quitAfterMs = *v;
        } else if (a == "--shot" && more) {
            o.shot = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--src-ar" && more) {
            o.srcAr = argv[++i];
            // Only a JSON object is passed on as the engine's answer.
            const std::optional<Json> parsed = readJson(std::string_view(o.srcAr), kJsonMessageCap);
            if (!parsed || !parsed->is_object())
                return std::nullopt;
        } else if (!a.empty() && a[0] != '-' && o.book.isEmpty()) {
            o.book = QString::fromLocal8Bit(argv[i]);
        } else {
            return std::nullopt;
        }
    }
    if (o.book.isEmpty())
        return std::nullopt;
    return o;
}

void printLine(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string jsonText(const std::string& text)
{
    return LiveChannelCall::toJsonText(engine::EncodableValue(text));
}

// Colour bars, the picture both stand-ins show.
struct TestPattern {
    std::mutex mutex;
    std::vector<uint8_t> pixels;
    engine::PixelBuffer buffer;
    std::size_t w = 640, h = 360;
    engine::TextureVariant texture{engine::PixelBufferTexture([this](std::size_t, std::size_t) -> const engine::PixelBuffer* {
        mutex.lock();
        buffer.buffer = pixels.data();
        buffer.width = w;
        buffer.height = h;
        buffer.releaseCallback = [this] { mutex.unlock(); };
        return &buffer;
    })};
    TestPattern()
    {
        const uint32_t bars[] = {0xC0C0C0, 0xC0C000, 0x00C0C0, 0x00C000, 0xC000C0, 0xC00000, 0x0000C0};
        pixels.resize(w * h * 4);
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x) {
                const uint32_t c = y > h * 3 / 4 ? 0x202020 + 0x101010 * (x * 8 / w) : bars[x * 7 / w];
                uint8_t* p = &pixels[(y * w + x) * 4];
                p[0] = uint8_t(c >> 16);
                p[1] = uint8_t(c >> 8);
                p[2] = uint8_t(c);
                p[3] = 255;
            }
    }
};

// One clock for both engines' calls, so the lines replay in the order they were made.
QElapsedTimer& sinceStart()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock;
}

class StandIn {
public:
    StandIn(engine_qt::Embedding& embedding, const char* plugin, const char* channel, const char* name, const Options& o)
        : embedding_(embedding)
        , channel_(embedding.pluginRegistry()->registrarForPlugin(plugin)->messenger(), channel)
        , name_(name)
        , options_(o)
    {
        channel_.setMethodCallHandler([this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> r) {
            answer(call, std::move(r));
        });
    }

private:
    void answer(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> r)
    {
        const std::string& method = call.methodName();
        const bool secret = method == "goLive" || method == "goLiveMulti";
        const std::string args = secret ? jsonText("(not shown)") : LiveChannelCall::toJsonText(call.args());
        printLine("{\"atMs\":" + std::to_string(sinceStart().elapsed()) + ",\"engine\":" + jsonText(name_) +
                  ",\"method\":" + jsonText(method) + ",\"args\":" + args + "}");
        if (method == "startPreview") {
            if (textureId_ < 0)
                textureId_ = embedding_.textureRegistrar()->registerTexture(&pattern_.texture);
            embedding_.textureRegistrar()->markTextureFrameAvailable(textureId_);
            r->success(engine::EncodableValue(textureId_));
            return;
        }
        if (method == "status") {
            const std::string running = options_.onAir ? "true" : "false";
            r->success(engine::EncodableValue("{\"srcAR\":" + options_.srcAr + ",\"running\":" + running + "}"));
            return;
        }
        r->success();
    }

    engine_qt::Embedding& embedding_;
    engine::MethodChannel channel_;
    std::string name_;
    const Options& options_;
    TestPattern pattern_;
    int64_t textureId_ = -1;
};

void applyOptions(LiveStreamScreen& screen, const Options& o)
{
    LiveStudioState& s = screen.state();
    if (o.portrait)
        s.orientation = StudioOrientation::portrait;
    if (o.classic)
        s.desk.studioMode = false;
    if (o.program)
        s.scenes().active = *o.program;
    if (o.edit)
        s.editIdx = *o.edit;
    s.onAir = o.onAir;
    if (o.layers) {
        // Layout mode, with the sources dock showing the layers list.
        s.editBoxes = true;
        // The dock keeps its tab only for the scene it was chosen on.
        if (const LiveScene* scene = s.editScene())
            s.desk.dockSceneId = scene->id;
        s.desk.dockTab = QStringLiteral("layers");
        if (LiveStudioDesk* desk = screen.desk())
            desk->requestBuild();
    }
    screen.pcLayout().undoScope();
    screen.pcLayout().rebuild();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::optional<Options> parsed = parse(argc, argv);
    if (!parsed) {
        std::fputs("usage: live_canvas <scene-book file> [--portrait] [--classic] [--edit N] [--program N] [--on-air]\n"
                   "                   [--layers] [--src-ar JSON] [--quit-after MS] [--until-stdin-closes]\n"
                   "                   [--shot PNG]\n",
                   stderr);
        return 2;
    }
    const Options o = *parsed;
    QFile file(o.book);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "live_canvas: cannot read %s\n", qPrintable(o.book));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    const QString book = QString::fromUtf8(bytes);
    if (!readJson(std::string_view(bytes.constData(), std::size_t(bytes.size())), kJsonMessageCap)) {
        std::fprintf(stderr, "live_canvas: %s is not a scene book\n", qPrintable(o.book));
        return 1;
    }

    engine_qt::Embedding embedding;
    StandIn program(embedding, "LiveCanvasProgram", LiveChannelCall::programChannel(), "program", o);
    StandIn preview(embedding, "LiveCanvasPreview", LivePreviewSession::kChannel, "preview", o);

    QCoro::Task<LiveProject> creating = LiveProjectService::create(QStringLiteral("Canvas"), book);
    const LiveProject project = QCoro::waitFor(creating);
    printLine("{\"project\":" + jsonText((LiveProjectService::folder() + QLatin1Char('/') + project.id + QStringLiteral(".json")).toStdString()) + "}");

    LiveStreamScreen screen(project.id);
    screen.resize(1440, 900);
    screen.show();
    // Once the project is open: the options, the preview engine and the program's picture.
    auto* ready = new QTimer(&app);
    ready->setInterval(20);
    QObject::connect(ready, &QTimer::timeout, &app, [&] {
        if (!screen.opened())
            return;
        ready->stop();
        auto previewing = LivePreviewSession::instance().start(30, 720, 1280);
        Q_UNUSED(previewing);
        // The screen starts the program's picture itself when it opens; a start of our
        // own only when it did not (the same call stops a running picture).
        QTimer::singleShot(1500, &screen, [&] {
            const LiveStudioState& s = screen.state();
            if (s.previewOn || s.busy || s.starting)
                return;
            auto starting = screen.addCamera();
            Q_UNUSED(starting);
        });
        // The desk's first build turns studio mode on: the options come after it.
        QTimer::singleShot(0, &screen, [&] { applyOptions(screen, o); });
    });
    ready->start();
    // A picture of the window once the start has settled.
    if (!o.shot.isEmpty()) {
        QTimer::singleShot(2500, &screen, [&] {
            if (!screen.grab().save(o.shot))
                std::fprintf(stderr, "live_canvas: cannot write %s\n", qPrintable(o.shot));
            const LiveStudioState& s = screen.state();
            std::fprintf(stderr, "previewOn %d texture %lld\n", int(s.previewOn), static_cast<long long>(s.previewTexture));
        });
    }
    if (o.quitAfterMs >= 0)
        QTimer::singleShot(o.quitAfterMs, &app, &QApplication::quit);
    if (o.untilStdinCloses) {
        // What comes in is read and dropped; the end of the input (or a broken one) ends the run.
        auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
        QObject::connect(input, &QSocketNotifier::activated, &app, [input] {
            char bytes[256];
            if (::read(STDIN_FILENO, bytes, sizeof bytes) <= 0) {
                input->setEnabled(false);
                QApplication::quit();
            }
        });
    }
    return app.exec();
}
