// One composite screen in a window on the real export plug-in (embedded in-process and
// registered as the runner does), for checks by hand and by tests:
//   studio_open [--mode studio|clip|logo|frame|wipe|image|template] [--canvas WxH]
//               (--composite F.json | --fg F [--bg B] [--overlay O])
//               [--out R.json] [--export OUT.mp4] [--project ID]
//   studio_open --pick-frame [--canvas WxH] [--project ID]
// Saving writes the handed-back composite to --out (or prints it). With --export no
// window opens: the composite is rendered as a one-step project into OUT.mp4; in clip
// mode the clip editor opens, and Save stores its hand-back (kept parts, tracking effect,
// watermark) on the clip's media item, which is then rendered into OUT.mp4.
// --pick-frame picks a clip, cuts a long one to a window and opens the frame studio on
// it; the finished frame's result map is printed. --project binds that stored project
// for saved parts while the window is open.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <cstdio>
#include <exception>
#include <string_view>

#include "app/screens/studio_editor/studio_editor_screen.h"
#include "app/screens/studio_editor/template_studio_screen.h"
#include "app/models/project_model.h"
#include "app/services/frame_forge_service.h"
#include "app/screens/studio_editor/frame_media_picker.h"
#include "app/services/project_service.h"
#include "app/services/saved_parts_store.h"
#include "app/utils/json_reader.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "studio_open_export.h"

namespace {

// Holds the parsed command line. A path or ID left empty means its flag was not given, and the
// later steps branch on that emptiness. After a successful parse without pickFrame, exactly one of
// composite and fg is set.
struct StudioOpenOptions {
    QString mode = QStringLiteral("studio");
    QSize canvas{1280, 720};
    QString composite, fg, bg, overlay, out, exportPath, project;
    bool pickFrame = false;
};

int studioOpenUsage()
{
    std::fprintf(stderr, "usage: studio_open [--mode studio|clip|logo|frame|wipe|image|template] [--canvas WxH]\n"
                         "                   (--composite F.json | --fg F [--bg B] [--overlay O])\n"
                         "                   [--out R.json] [--export OUT.mp4] [--project ID]\n"
                         "       studio_open --pick-frame [--canvas WxH] [--project ID]\n");
    return 2;
}

// Returns nullopt for anything it cannot accept, which main turns into the usage text and exit
// code 2. A repeated flag overwrites its earlier value, so the last one wins.
std::optional<StudioOpenOptions> parseStudioOpen(const QStringList& args)
{
    StudioOpenOptions o;
    static const QStringList modes{"studio", "clip", "logo", "frame", "wipe", "image", "template"};
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--pick-frame")) {
            o.pickFrame = true;
            continue;
        }
        // Flags other than --pick-frame need a value, so one at the end of the list is refused.
        // The value is consumed with ++i below, which keeps it from being read as a flag on the
        // next pass.
        if (i + 1 >= args.size())
            return std::nullopt;
        const QString v = args[++i];
        // The check of the value is part of the condition: an unknown mode matches no later branch
        // either and ends in the final return nullopt. The --project branch treats a malformed ID
        // the same way.
        if (a == QLatin1String("--mode") && modes.contains(v))
            o.mode = v;
        else if (a == QLatin1String("--canvas")) {
            const QStringList wh = v.split(QLatin1Char('x'));
            // toInt gives 0 for text that is not a number, so one comparison covers both bad text
            // and tiny sizes. "1280x720" passes, while "1280xabc", "1x720" and "1280x720x2" are
            // refused.
            if (wh.size() != 2 || wh[0].toInt() < 2 || wh[1].toInt() < 2)
                return std::nullopt;
            o.canvas = {wh[0].toInt(), wh[1].toInt()};
        } else if (a == QLatin1String("--composite"))
            o.composite = v;
        else if (a == QLatin1String("--fg"))
            o.fg = v;
        else if (a == QLatin1String("--bg"))
            o.bg = v;
        else if (a == QLatin1String("--overlay"))
            o.overlay = v;
        else if (a == QLatin1String("--out"))
            o.out = v;
        else if (a == QLatin1String("--export"))
            o.exportPath = v;
        else if (a == QLatin1String("--project") && ProjectService::isValidId(v))
            o.project = v;
        else
            return std::nullopt;
    }
    // Picking brings its own source, so it cannot be combined with a composite, a foreground or an
    // export.
    if (o.pickFrame)
        return o.composite.isEmpty() && o.fg.isEmpty() && o.exportPath.isEmpty() ? std::optional(o) : std::nullopt;
    // The two tests are equal when both sources are given or neither is, so this lets through
    // exactly one of them.
    if (o.composite.isEmpty() == o.fg.isEmpty())
        return std::nullopt;
    return o;
}

// Judges by the file name alone and ignores case, so "A.JPG" counts as a picture without being
// opened. Any other extension is treated as a video by compositeOf.
bool isPictureFile(const QString& path)
{
    const QString s = path.toLower();
    for (const char* ext : {".png", ".jpg", ".jpeg", ".webp", ".bmp"})
        if (s.endsWith(QLatin1String(ext)))
            return true;
    return false;
}

// Builds the starting composite from a JSON file or from loose media files. An unreadable file
// gives nullopt; text that is not accepted as JSON throws, and runStudioOpenAndQuit prints that
// message. With --composite the function returns early, so --bg and --overlay count only together
// with --fg.
QCoro::Task<std::optional<StudioData>> compositeOf(StudioOpenOptions o)
{
    if (!o.composite.isEmpty()) {
        QFile file(o.composite);
        if (!file.open(QIODevice::ReadOnly))
            co_return std::nullopt;
        JsonReadFailure failure;
        const std::optional<Json> doc = readJson(file.readAll(), kJsonFileCap, &failure);
        if (!doc)
            throw std::runtime_error(("the composite is " + failure.reason).toStdString());
        co_return StudioData::fromJson(*doc);
    }
    StudioData d;
    // Paths are made absolute so that a composite written to --out does not depend on the
    // directory the tool was started in.
    d.fgPath = QFileInfo(o.fg).absoluteFilePath();
    d.fgIsImage = isPictureFile(o.fg);
    d.fgSourceFps = 0;
    d.fgTransform = StudioTransform{0.5, 0.5, 1.0, 0};
    // A video's duration and rotation come along with its first extracted frame; the frame's
    // pixels are not used here. A picture skips this and keeps the defaults of StudioData for
    // both.
    if (!d.fgIsImage) {
        auto probe = FrameForgeService::extractFrame(d.fgPath, 0);
        const auto frame = co_await probe;
        if (!frame) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(o.fg));
            co_return std::nullopt;
        }
        d.fgDurationSec = frame->duration;
        d.fgRotationMeta = frame->rotation;
    }
    if (!o.bg.isEmpty()) {
        d.bgPath = QFileInfo(o.bg).absoluteFilePath();
        d.bgIsImage = isPictureFile(o.bg);
    }
    if (!o.overlay.isEmpty())
        d.overlayPath = QFileInfo(o.overlay).absoluteFilePath();
    co_return d;
}

bool writeComposite(const QString& path, const StudioData& d)
{
    const std::string text = d.toJson().dump(2);
    if (path.isEmpty()) {
        std::printf("%s\n", text.c_str());
        return true;
    }
    // QSaveFile writes to a temporary file and replaces the target on commit. After a short write
    // the && chain stops before commit, so an existing file at this path stays as it was.
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(text.data(), qint64(text.size())) == qint64(text.size())
           && out.commit();
}

// Gives exit code 0 with the result map on standard output, or 3 when no frame came back. Messages
// go to standard error, so the output can be piped as JSON.
QCoro::Task<int> runPickFrame(StudioOpenOptions o)
{
    auto pick = FrameMediaPicker::pickAndKeyFrame(nullptr, o.canvas.width(), o.canvas.height(), [](FramePickError e) {
        std::fprintf(stderr, "%s\n", e == FramePickError::pickedAnImage ? "a picture was picked; a video is needed"
                                                                        : "the picked file cannot be read");
    });
    const std::optional<KeyedFrame> frame = co_await pick;
    if (!frame) {
        std::fprintf(stderr, "no frame\n");
        co_return 3;
    }
    std::printf("%s\n", FrameMediaPicker::frameResultMap(*frame).dump(2).c_str());
    co_return 0;
}

// Chooses one of three routes: picking a frame, exporting without a window, or showing an editor
// and handling its result. The exit code is 0 on success, 1 when reading, rendering or writing
// fails, and 3 when the user leaves without a result.
QCoro::Task<int> runStudioOpen(StudioOpenOptions o)
{
    if (o.pickFrame) {
        auto pick = runPickFrame(o);
        co_return co_await pick;
    }
    auto reading = compositeOf(o);
    const std::optional<StudioData> composite = co_await reading;
    if (!composite)
        co_return 1;
    // Clip mode is the one export that still needs the editor, because its hand-back is what gets
    // rendered.
    const bool clipExport = !o.exportPath.isEmpty() && o.mode == QLatin1String("clip");
    if (!o.exportPath.isEmpty() && !clipExport) {
        auto exporting = studioOpenExport(*composite, o.canvas, QFileInfo(o.exportPath).absoluteFilePath());
        const bool ok = co_await exporting;
        co_return ok ? 0 : 1;
    }
    StudioEditorScreen::Request r;
    r.data = *composite;
    r.canvasWidth = o.canvas.width();
    r.canvasHeight = o.canvas.height();
    // The narrower modes also switch on their broader one: "wipe" sets logoMode and wipeMode, and
    // "image" sets clipMode and imageMode. "studio" leaves all five flags false.
    r.logoMode = o.mode == QLatin1String("logo") || o.mode == QLatin1String("frame") || o.mode == QLatin1String("wipe");
    r.frameMode = o.mode == QLatin1String("frame");
    r.wipeMode = o.mode == QLatin1String("wipe");
    r.clipMode = o.mode == QLatin1String("clip") || o.mode == QLatin1String("image");
    r.imageMode = o.mode == QLatin1String("image");
    std::unique_ptr<StudioEditorScreen> screen;
    // The template screen receives just the data and the canvas, so the mode flags in the request
    // do not reach it. Both screens are then driven through the base class.
    if (o.mode == QLatin1String("template"))
        screen = std::make_unique<TemplateStudioScreen>(r.data, r.canvasWidth, r.canvasHeight);
    else
        screen = std::make_unique<StudioEditorScreen>(r);
    screen->resize(1100, 960);
    screen->show();
    // The coroutine is suspended here until the screen signals that it is done. The screen is
    // owned by the coroutine frame, so it survives the wait and its result can still be read
    // afterwards.
    co_await qCoro(screen.get(), &StudioEditorScreen::done);
    if (!screen->result()) {
        std::fprintf(stderr, "closed without saving\n");
        co_return 3;
    }
    if (clipExport) {
        // The clip editor's hand-back is stored on the media item first, then rendered.
        auto exporting = studioOpenExportClip(*screen->result(), o.canvas, QFileInfo(o.exportPath).absoluteFilePath());
        const bool ok = co_await exporting;
        co_return ok ? 0 : 1;
    }
    co_return writeComposite(o.out, *screen->result()) ? 0 : 1;
}

QCoro::Task<void> runStudioOpenAndQuit(StudioOpenOptions o)
{
    // Starts as a failure, so an exception thrown before the assignment below still ends the
    // program with 1.
    int code = 1;
    // Declared outside the try block because the saved parts store is bound to its address. It has
    // to outlive the window and still exist when unbind runs, also after an exception.
    std::optional<ProjectModel> project;
    try {
        if (!o.project.isEmpty()) {
            auto load = ProjectService::loadProject(o.project);
            project = co_await load;
            if (!project) {
                std::fprintf(stderr, "no project %s\n", qPrintable(o.project));
                QCoreApplication::exit(1);
                co_return;
            }
            SavedPartsStore::instance().bind(&*project);
        }
        auto task = runStudioOpen(std::move(o));
        code = co_await task;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "studio_open: %s\n", e.what());
    }
    SavedPartsStore::instance().unbind();
    QCoreApplication::exit(code);
}

} // namespace

int main(int argc, char** argv)
{
    // Both environment variables must be in place before QApplication is constructed, since Qt
    // picks its platform there. Values set by the user are kept.
    if (qgetenv("EGL_PLATFORM").isEmpty())
        qputenv("EGL_PLATFORM", "surfaceless");
    // An export opens no window: it needs no display.
    bool exporting = false;
    // The raw arguments are scanned because the platform choice comes before QApplication, and so
    // before parseStudioOpen can run.
    for (int i = 1; i < argc; ++i)
        exporting = exporting || std::string_view(argv[i]) == "--export";
    // This has to follow the loop above, as it takes its answer back. With "--mode clip --export
    // a.mp4" exporting becomes true and then false, so the offscreen platform is chosen only when
    // DISPLAY is empty.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "--mode" && std::string_view(argv[i + 1]) == "clip")
            exporting = false; // the clip editor opens first
    if (qgetenv("QT_QPA_PLATFORM").isEmpty() && (exporting || qgetenv("DISPLAY").isEmpty()))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::optional<StudioOpenOptions> options = parseStudioOpen(app.arguments().mid(1));
    if (!options)
        return studioOpenUsage();
    engine_qt::Embedding embedding;
    FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
    // QCoreApplication::exit has no effect before the event loop runs, so the work starts from a
    // zero timer inside exec. The options are copied because the coroutine outlives this callback.
    QTimer::singleShot(0, [o = *options] { runStudioOpenAndQuit(o); });
    return app.exec();
}
