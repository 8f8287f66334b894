/*
 * Turns a picked video into a template's chroma-keyed graphics, in one coroutine that runs from
 * the probe to the change of the editor's state. `pick` starts it; the static helpers choose size,
 * bit rate and ffmpeg arguments, and `gfxEncode` runs the encode behind a dialog and reports how
 * it ended. The editor can close while the pick is suspended, so the pick holds the screen in a
 * QPointer and checks it again after each `co_await`. The editor's state changes only in the last
 * step, so a pick that ends early leaves the template as it was.
 */
#include "app/screens/template_editor_screen/template_gfx_video.h"

#include <cmath>

#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "app/models/studio_data.h"
#include "app/screens/template_editor_screen/gfx_preview_dialog.h"
#include "app/screens/studio_editor/studio_editor_screen.h"
#include "app/screens/template_editor_screen/page_canvas_link.h"
#include "app/screens/template_editor_screen/template_editor_screen.h"
#include "app/utils/app_dirs.h"
#include "app/services/ffmpeg_service.h"
#include "app/widgets/reported_task.h"

using Json = nlohmann::ordered_json;

namespace {

struct GfxShape {
    double ratio;
    QSize canvas;
};
// Each entry pairs width divided by height with the canvas used for it. With the 2 % tolerance of
// `agencyCanvas` the accepted ranges lie apart (0.8 takes 0.784 to 0.816, 1.0 takes 0.98 to 1.02),
// so the order of the entries does not matter.
const GfxShape kGfxShapes[] = {
    {16.0 / 9.0, {1280, 720}}, {9.0 / 16.0, {720, 1280}}, {1.0, {1080, 1080}}, {0.8, {864, 1080}}};

// Deletes the work files of one pick whatever way it ends.
struct GfxWorkFiles {
    QStringList paths;
    ~GfxWorkFiles()
    {
        // Removing a file that was never made just returns false, so a path may be listed before
        // its file exists.
        for (const QString& p : paths)
            QFile::remove(p);
    }
};

// "Preparing the frame… N%" with a bar and Cancel, which stops only this run.
enum class GfxEncodeEnd { done, failed, cancelled };

// Awaits one ffmpeg run while its dialog shows the progress. The parameters are taken by value
// because the coroutine outlives the call that starts it. `cancelled` and `ended` are shared
// flags: the button and the dialog's destruction use them after control has left this function.
QCoro::Task<GfxEncodeEnd> gfxEncode(QPointer<TemplateEditorScreen> screen, QString in, QString out, QSize size,
                            bool transparent, qint64 totalMs)
{
    const FFmpegService::Group group = FFmpegService::newGroup();
    auto* dialog = new QDialog(screen);
    dialog->setObjectName(QStringLiteral("gfxEncodeDialog"));
    dialog->setWindowTitle(QStringLiteral("Preparing the frame"));
    auto* column = new QVBoxLayout(dialog);
    auto* text = new QLabel(QStringLiteral("Preparing the frame… 0%"), dialog);
    text->setObjectName(QStringLiteral("gfxEncodeText"));
    column->addWidget(text);
    auto* bar = new QProgressBar(dialog);
    // An empty range makes the bar a busy indicator until the first whole percent is known.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    column->addWidget(bar);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("gfxEncodeCancel"));
    column->addWidget(cancel, 0, Qt::AlignRight);
    auto cancelled = std::make_shared<bool>(false);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [group, cancelled, cancel] {
        *cancelled = true;
        cancel->setEnabled(false);
        runReported(FFmpegService::cancelAll(group), nullptr, "TemplateEditor");
    });
    // Closing the editor takes the dialog with it: the run stops too.
    auto ended = std::make_shared<bool>(false);
    QObject::connect(dialog, &QObject::destroyed, [group, ended] {
        // `ended` is set before the dialog is deleted below, so a run that has finished is not
        // cancelled by its own clean-up.
        if (!*ended)
            runReported(FFmpegService::cancelAll(group), nullptr, "TemplateEditor");
    });
    dialog->setModal(true);
    dialog->show();
    QPointer<QDialog> live(dialog);
    auto progress = [live, text, bar](double f) {
        // The label and the bar are children of the dialog, so this one check covers all three
        // pointers.
        if (!live)
            return;
        const int pct = int(std::round(std::clamp(f, 0.0, 1.0) * 100));
        text->setText(QStringLiteral("Preparing the frame… %1%").arg(pct));
        if (pct > 0) {
            bar->setRange(0, 100);
            bar->setValue(pct);
        }
    };
    auto run = FFmpegService::run(TemplateGfxVideo::encodeArgs(in, out, size, transparent), group, progress, totalMs);
    const FFmpegService::RunResult result = co_await std::move(run);
    *ended = true;
    if (live)
        live->deleteLater();
    // A Cancel that comes just as ffmpeg succeeds still counts as a cancel, and an empty output
    // file counts as a failure. In both cases the output is removed here.
    const bool ok = result.ok && !*cancelled && QFileInfo(out).size() > 0;
    if (!ok)
        QFile::remove(out);
    co_return ok ? GfxEncodeEnd::done : (*cancelled ? GfxEncodeEnd::cancelled : GfxEncodeEnd::failed);
}

// The whole pick, step by step; each `co_return` before the end abandons it. The caller's objects
// may be gone after any suspension, hence the QPointer, the copied path and the repeated checks of
// `screen`.
QCoro::Task<void> gfxVideoPick(QPointer<TemplateEditorScreen> screen, QString picked)
{
    // Lives in the coroutine's frame, so its destructor runs at whichever `co_return` is reached,
    // and the files stay in place through the later waits.
    GfxWorkFiles work;
    const QString folder = AppDirs::cacheSubDirSync(QStringLiteral("gfx_convert"));
    if (folder.isEmpty() || !screen)
        co_return;
    // Probed where it lies before anything is read or copied.
    auto probeTask = FFmpegService::probeVideoInfo(picked);
    const Json probe = co_await std::move(probeTask);
    if (!screen)
        co_return;
    double length = probe.value("duration", 0.0);
    // Written as a negation so that a NaN length also goes to the second query, as a missing or
    // zero one does.
    if (!(length > 0)) {
        auto d = FFmpegService::getVideoDuration(picked);
        length = co_await std::move(d);
        if (!screen)
            co_return;
    }
    // A clip of 10.4 s passes and one of 10.6 s is refused. A length still unknown (0) passes too;
    // the studio request below then uses 5 s.
    if (length > TemplateGfxVideo::kMaxLengthSec) {
        screen->showSnack(QStringLiteral("This video is too long. A frame can be up to 10 seconds."), false);
        co_return;
    }
    const int w = probe.value("width", 0), h = probe.value("height", 0);
    // Stays empty for an ordinary frame, so further down it also tells whether the canvas size may
    // be changed.
    std::optional<QSize> agencyCanvas;
    if (screen->args().isAgencyFrame) {
        agencyCanvas = w >= 1 && h >= 1 ? TemplateGfxVideo::agencyCanvas(w, h) : std::nullopt;
        if (!agencyCanvas) {
            screen->showSnack(QStringLiteral("This video size is not supported. Use a 16:9, 9:16, 1:1 or 4:5 video."), false);
            co_return;
        }
    }
    if (w < 1 || h < 1) {
        screen->showSnack(QStringLiteral("Could not prepare this video"), false);
        co_return;
    }
    // A generated work name: the picked name never reaches ffmpeg's arguments.
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const QString copy = folder + QStringLiteral("/gfx_src_%1.%2").arg(ms).arg(QFileInfo(picked).suffix().toLower());
    const QString encoded = folder + QStringLiteral("/gfx_%1.mp4").arg(ms);
    // Listed before the copy starts, so a copy that breaks off halfway is removed as well.
    work.paths << copy << encoded;
    if (!QFile::copy(picked, copy)) {
        screen->showSnack(QStringLiteral("Could not prepare this video"), false);
        co_return;
    }
    const QSize size = TemplateGfxVideo::encodeSize(w, h);
    const bool transparent = TemplateGfxVideo::hasTransparency(QString::fromStdString(probe.value("pix_fmt", std::string())));
    auto encode = gfxEncode(screen, copy, encoded, size, transparent, qint64(std::round(length * 1000)));
    const GfxEncodeEnd end = co_await std::move(encode);
    if (!screen)
        co_return;
    if (end != GfxEncodeEnd::done) {
        // A cancel ends the pick quietly; the earlier graphics stay.
        if (end == GfxEncodeEnd::failed)
            screen->showSnack(QStringLiteral("Could not prepare this video"), false);
        co_return;
    }
    // The preview plays the encoded clip but is given the size in bytes of the picked file.
    auto check = GfxPreviewDialog::ask(screen, encoded, QFileInfo(picked).size(), length);
    const bool taken = co_await std::move(check);
    if (!screen || !taken)
        co_return;

    // The grey plate under the clip while its key is tuned.
    const QString plate = folder + QStringLiteral("/gfxbg_%1.png").arg(ms);
    work.paths << plate;
    auto plateRun = FFmpegService::run({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                        QStringLiteral("color=c=0x808080:s=%1x%2").arg(size.width()).arg(size.height()),
                                        QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-y"), plate});
    // A missing plate does not end the pick: the studio then opens without a background path.
    const bool plateOk = (co_await std::move(plateRun)).ok && QFileInfo::exists(plate);
    if (!screen)
        co_return;
    StudioEditorScreen::Request request;
    if (plateOk)
        request.data.bgPath = plate;
    request.data.bgIsImage = true;
    request.data.bgTransform = {0.5, 0.5, 1, 0};
    request.data.fgPath = encoded;
    request.data.fgDurationSec = length > 0 ? length : 5;
    request.data.fgIsImage = false;
    // Matches the `fps=15` that `encodeArgs` puts on the clip.
    request.data.fgSourceFps = 15.0;
    request.data.fgTransform = {0.5, 0.5, 1, 0};
    request.data.chroma = StudioChroma{};
    // Opaque green, the same colour `encodeArgs` lays under a transparent clip, so the key starts
    // on the right colour for those.
    request.data.chroma.color = 0xFF00FF00u;
    request.canvasWidth = size.width();
    request.canvasHeight = size.height();
    auto studio = StudioEditorScreen::open(screen, request);
    const std::optional<StudioData> tuned = co_await std::move(studio);
    if (!screen || !tuned)
        co_return;
    // The clip is read into memory because `work` deletes the file when this coroutine ends.
    // Nothing suspends from here on, so the check of `screen` above holds to the end.
    QFile file(encoded);
    if (!file.open(QIODevice::ReadOnly))
        co_return;
    const QByteArray bytes = file.readAll();
    file.close();
    TemplateEditorState& state = screen->state();
    // The four graphics fields (and an agency frame's canvas) change together, at the end.
    state.gfxBytes = bytes;
    state.gfxName = QFileInfo(encoded).fileName();
    state.isVideo = true;
    state.chromaJson = TemplateGfxVideo::chromaJson(tuned->chroma.color, tuned->chroma.similarity, tuned->chroma.softness,
                                                    tuned->chroma.spill);
    // A 1920 x 1080 clip gives a 1280 x 720 canvas; if the template already has that size, only
    // the graphics are sent.
    const bool resized = agencyCanvas && (state.canvasW != agencyCanvas->width() || state.canvasH != agencyCanvas->height());
    if (resized) {
        state.canvasW = agencyCanvas->width();
        state.canvasH = agencyCanvas->height();
    }
    ++state.panelRev;
    screen->changed();
    // A new canvas size needs the whole page set up again, and `TemplatePageCanvas::initCanvas`
    // sends the graphics itself, so just one of the two calls is made.
    if (resized)
        screen->page().initCanvas(state);
    else
        screen->page().sendGfx(state);
}

} // namespace

void TemplateGfxVideo::pick(TemplateEditorScreen& screen, const QString& path)
{
    runReported(gfxVideoPick(&screen, path), &screen, "TemplateEditor");
}

// Compares shapes, not sizes, and returns the canvas from the table: 1920 x 1088 has a ratio of
// 1.765, within 0.036 of 1.778, and gives 1280 x 720. A side below 1 gives none, which also keeps
// the division from a zero height.
std::optional<QSize> TemplateGfxVideo::agencyCanvas(int width, int height)
{
    if (width < 1 || height < 1)
        return std::nullopt;
    const double ratio = double(width) / height;
    for (const GfxShape& s : kGfxShapes)
        if (std::abs(ratio - s.ratio) <= 0.02 * s.ratio)
            return s.canvas;
    return std::nullopt;
}

// One scale serves both sides, so the shape is kept: for 2000 x 1500 the limits give 0.96 and
// 0.72, the smaller wins and the result is 1440 x 1080. The 1.0 in the list stops small videos
// from being scaled up.
QSize TemplateGfxVideo::encodeSize(int w, int h)
{
    const double longer = std::max(w, h), shorter = std::min(w, h);
    const double s = std::min({1.0, 1920.0 / longer, 1080.0 / shorter});
    // H.264 in yuv420p needs even sides, so half the side is rounded and then doubled. The lower
    // bound of 2 keeps a very thin video from rounding to 0.
    auto even = [s](int v) { return std::clamp(int(std::round(v * s / 2)) * 2, 2, 4096); };
    return {even(w), even(h)};
}

// The steps are the pixel counts of 1920 x 1080, 1280 x 720 and 854 x 480, so orientation plays no
// part: 1080 x 1080 is 1,166,400 pixels and gets 3500. `encodeArgs` uses the value as a ceiling,
// not as a target.
int TemplateGfxVideo::bitrateKbps(QSize size)
{
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels >= 2073600)
        return 6000;
    if (pixels >= 921600)
        return 3500;
    if (pixels >= 409920)
        return 2000;
    return 1200;
}

// Looks for parts of the name, so variants such as yuva444p10le match without being listed.
// Palette video (pal8) counts because its entries can be transparent. An empty name gives false.
bool TemplateGfxVideo::hasTransparency(const QString& pixFmt)
{
    const QString f = pixFmt.toLower();
    for (const char* k : {"yuva", "rgba", "argb", "bgra", "abgr", "ya8", "ya16", "gbrap", "rgb32", "pal8"})
        if (f.contains(QLatin1String(k)))
            return true;
    return false;
}

QStringList TemplateGfxVideo::encodeArgs(const QString& in, const QString& out, QSize size, bool transparent)
{
    const int k = bitrateKbps(size);
    const QString wh = QStringLiteral("%1:%2").arg(size.width()).arg(size.height());
    QStringList args{QStringLiteral("-y"), QStringLiteral("-i"), in};
    if (transparent) {
        // The green source is the second input and has no end of its own; `shortest=1` stops the
        // output with the clip, and without it the encode would not finish. Mapping `[v]` takes
        // the composed picture as the output's video.
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("color=c=0x00FF00:s=%1x%2:r=15").arg(size.width()).arg(size.height()) << QStringLiteral("-an")
             << QStringLiteral("-filter_complex")
             << QStringLiteral("[0:v]fps=15,scale=%1:flags=lanczos[fg];[1:v][fg]overlay=shortest=1,format=yuv420p[v]").arg(wh)
             << QStringLiteral("-map") << QStringLiteral("[v]");
    } else {
        args << QStringLiteral("-an") << QStringLiteral("-vf") << QStringLiteral("fps=15,scale=%1:flags=lanczos").arg(wh);
    }
    // Quality is set by the CRF and capped by `k`: 1280 x 720 gets at most 3500k with a 7000k
    // buffer. The three key frame settings put a key frame at each 30th frame, every 2 s at 15
    // fps. These options must stand after the inputs and before `out` to apply to the output.
    args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-profile:v") << QStringLiteral("high")
         << QStringLiteral("-preset") << QStringLiteral("slow") << QStringLiteral("-crf") << QStringLiteral("18")
         << QStringLiteral("-maxrate") << QStringLiteral("%1k").arg(k) << QStringLiteral("-bufsize")
         << QStringLiteral("%1k").arg(2 * k) << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-g")
         << QStringLiteral("30") << QStringLiteral("-keyint_min") << QStringLiteral("30") << QStringLiteral("-sc_threshold")
         << QStringLiteral("0") << QStringLiteral("-movflags") << QStringLiteral("+faststart") << out;
    return args;
}

// The alpha byte is masked off and the rest padded to six digits, so 0xFF00FF00 becomes "#00ff00".
// `similarity` is stored under the key "threshold".
QString TemplateGfxVideo::chromaJson(unsigned int argb, double similarity, double softness, double spill)
{
    const Json j{{"color", QStringLiteral("#%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toLower().toStdString()},
                 {"threshold", similarity},
                 {"softness", softness},
                 {"spill", spill}};
    return QString::fromStdString(j.dump());
}
