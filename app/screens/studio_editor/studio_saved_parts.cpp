/*
 * Moves foreground parts between the open clip and the project's saved parts. Saving asks for a
 * name, takes a thumbnail, stores the part and only then cuts it from the clip if asked. Reuse
 * goes the other way: the user picks a source, and a saved part's foreground fields are copied
 * into the model. The steps wait on sheets, the engine or the store, so gone() is checked after
 * such waits before the controller is touched again.
 */
#include "app/screens/studio_editor/studio_saved_parts.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/models/project_model.h"
#include "app/models/saved_video_part.h"
#include "app/screens/studio_editor/save_part_sheet.h"
#include "app/screens/studio_editor/studio_editor_controller.h"
#include "app/screens/studio_editor/studio_layer_sources.h"
#include "app/services/frame_forge_service.h"
#include "app/services/saved_parts_store.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/notice.h"
#include "app/widgets/saved_parts_sheet.h"

namespace {

// A function-local static, created on first use; an empty chooser means the real sheet is shown.
StudioSavedParts::SourceChooser& installedSourceChooser()
{
    static StudioSavedParts::SourceChooser chooser;
    return chooser;
}

QCoro::Task<std::optional<StudioSavedParts::Source>> chooseSourceInSheet(QWidget* context, int savedCount)
{
    auto* sheet = new BottomSheet(context, BottomSheet::Heights{0.32, 0.25, 0.5});
    sheet->setObjectName(QStringLiteral("fgSourceSheet"));
    // The lambda copies the sheet pointer and the result into each click handler, so the handlers
    // stay valid after this function has suspended.
    const auto row = [sheet](const QString& name, const QString& title, const QString& sub, int result) {
        auto* b = new QPushButton(title + QStringLiteral("\n") + sub, sheet->card());
        b->setObjectName(name);
        b->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:10px;}"));
        sheet->body()->addWidget(b);
        QObject::connect(b, &QPushButton::clicked, sheet, [sheet, result] { sheet->finish(result); });
    };
    row(QStringLiteral("fgSourceFresh"), QStringLiteral("🎬  Add fresh file"), QStringLiteral("Pick a video, GIF or image"), 0);
    row(QStringLiteral("fgSourceSaved"), QStringLiteral("🔖  Pick saved part"),
        QStringLiteral("%1 reusable part(s)").arg(savedCount), 1);
    sheet->body()->addStretch(1);
    auto run = BottomSheet::run(sheet);
    const int chosen = co_await run;
    if (chosen == 0)
        co_return StudioSavedParts::Source::fresh;
    if (chosen == 1)
        co_return StudioSavedParts::Source::saved;
    // Any other result, such as a dismissed sheet, counts as no choice, and the caller then does
    // nothing.
    co_return std::nullopt;
}

} // namespace

StudioSavedParts::StudioSavedParts(StudioEditorController& controller, StudioLayerSources& sources, QWidget* host)
    : c_(controller)
    , sources_(sources)
    , host_(host)
{
}

void StudioSavedParts::setSourceChooser(SourceChooser chooser)
{
    installedSourceChooser() = std::move(chooser);
}

// True once the host widget has been destroyed or the preview disposed; either can happen while a
// coroutine here is suspended.
bool StudioSavedParts::gone() const
{
    return !host_ || c_.preview().disposed();
}

QString StudioSavedParts::defaultName(int savedCount)
{
    // With two parts stored the suggestion is "Part 3".
    return QStringLiteral("Part %1").arg(savedCount + 1);
}

QString StudioSavedParts::savedMessage(const QString& name, bool removed)
{
    // A part named Intro that was also cut gives: Saved "Intro" · part removed from clip.
    return QStringLiteral("Saved \"") + name + QLatin1Char('"')
           + (removed ? QStringLiteral(" · part removed from clip") : QString());
}

std::optional<QString> StudioSavedParts::thumbB64FromFrame(const FrameForgeService::Frame& f)
{
    // Four bytes per pixel, so a 100×50 frame needs at least 20000 bytes. The product is computed
    // as qsizetype, so large dimensions do not overflow an int.
    if (f.width <= 0 || f.height <= 0 || f.rgba.size() < qsizetype(f.width) * f.height * 4)
        return std::nullopt;
    // Wraps the frame's bytes without copying them, so f has to stay alive until the conversion
    // below has made its own pixels.
    const QImage img(reinterpret_cast<const uchar*>(f.rgba.constData()), f.width, f.height, f.width * 4,
                     QImage::Format_RGBA8888);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, so the picture is reduced to RGB first.
    if (!img.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPEG", 70))
        return std::nullopt;
    return QString::fromLatin1(jpeg.toBase64());
}

// The path is taken by value because the coroutine suspends while the engine works, when a
// caller's string might already be gone.
QCoro::Task<std::optional<QString>> StudioSavedParts::captureSegmentThumbB64(QString path, double sourceSec)
{
    try {
        auto extract = FrameForgeService::extractFrames({sourceSec}, path);
        const std::vector<FrameForgeService::Frame> frames = co_await extract;
        if (!frames.empty())
            co_return thumbB64FromFrame(frames.front());
    } catch (const std::exception&) {
    }
    // An engine error or an empty answer ends here, so a part can still be saved, just without a
    // thumbnail.
    co_return std::nullopt;
}

QCoro::Task<void> StudioSavedParts::saveSegmentForReuse(int index)
{
    QPointer<QWidget> host = host_;
    // A copy of the segments, used for the checks and for the sheet; the clip itself is counted
    // again after the waits.
    const auto parts = c_.model().data.effectiveSegments();
    if (c_.model().data.fgPath.isEmpty() || index < 0 || index >= int(parts.size()))
        co_return;
    SavedPartsStore& store = SavedPartsStore::instance();
    if (!store.project()) {
        // Nowhere to keep it: say so rather than pretend.
        Notice::show(host, QStringLiteral("Open a project to save parts for reuse"), 4000);
        co_return;
    }
    const QString fallback = defaultName(store.count());
    // The last remaining part cannot be cut, so the sheet is told whether removal may be offered.
    const bool canRemove = parts.size() > 1;
    auto sheet = SavePartSheet::open(host, fallback, canRemove, parts[size_t(index)].duration());
    const std::optional<SavePartResult> answer = co_await sheet;
    if (!answer || gone())
        co_return;
    const QString typed = answer->name.trimmed();
    // A name of spaces only is trimmed to nothing and replaced by the suggested one.
    const QString name = typed.isEmpty() ? fallback : typed;
    StudioData studio = c_.segmentStudio(index);
    // The thumbnail shows the start of the part's first segment, so segmentStudio has to return at
    // least one segment.
    auto capture = captureSegmentThumbB64(studio.fgPath, studio.fgSegments.front().s);
    const std::optional<QString> thumb = co_await capture;
    if (gone())
        co_return;
    auto add = SavedPartsStore::instance().add(SavedVideoPart(name, QDateTime::currentMSecsSinceEpoch(), std::move(studio), thumb));
    const bool written = co_await add;
    if (gone())
        co_return;
    // A failed write ends the method before the removal below, so the clip keeps a part that was
    // not stored.
    if (!written) {
        Notice::show(host, QStringLiteral("Could not save the project; the part was not stored"), 4000);
        co_return;
    }
    bool removed = false;
    // Counted afresh, since the clip may have lost parts while the sheet, the capture and the
    // write were pending.
    if (answer->removeFromClip && c_.model().data.effectiveSegments().size() > 1) {
        c_.deleteFgPart(index);
        removed = true;
    }
    Notice::show(host, savedMessage(name, removed), 4000);
}

QCoro::Task<void> StudioSavedParts::chooseForegroundSource()
{
    QPointer<QWidget> host = host_;
    SavedPartsStore& store = SavedPartsStore::instance();
    // With nothing saved there is no choice to offer, so the file picker opens directly.
    if (!store.hasParts()) {
        auto pick = sources_.pickForeground();
        co_await pick;
        co_return;
    }
    auto choose = installedSourceChooser() ? installedSourceChooser()(host, store.count())
                                           : chooseSourceInSheet(host, store.count());
    const std::optional<Source> source = co_await choose;
    if (!source || gone())
        co_return;
    if (*source == Source::fresh) {
        auto pick = sources_.pickForeground();
        co_await pick;
    } else {
        auto pick = pickSavedPartForFg();
        co_await pick;
    }
}

QCoro::Task<void> StudioSavedParts::pickSavedPartForFg()
{
    QPointer<QWidget> host = host_;
    auto pick = SavedPartsSheet::pick(host);
    const std::optional<SavedVideoPart> part = co_await pick;
    if (!part || gone())
        co_return;
    // Checked before the undo step and the edits, so a missing file leaves both the model and the
    // undo history untouched.
    if (part->studio.fgPath.isEmpty() || !mediaSourcePresent(part->studio.fgPath)) {
        Notice::show(host, QStringLiteral("Original file not found — can't reuse this part."), 4000);
        co_return;
    }
    const StudioData fresh = part->freshStudio();
    // Has to come before the first assignment, so that undo returns to the previous foreground.
    c_.pushUndo();
    StudioEditorModel& m = c_.model();
    StudioData& d = m.data;
    // Copied field by field and not as a whole StudioData, so the clip's background, overlay and
    // other settings stay. A new foreground field has to be added here to travel with a saved
    // part.
    d.fgPath = fresh.fgPath;
    d.fgIsImage = fresh.fgIsImage;
    d.fgDurationSec = fresh.fgDurationSec;
    d.fgSourceFps = fresh.fgSourceFps;
    d.fgRotationMeta = fresh.fgRotationMeta;
    d.fgVolumeDb = fresh.fgVolumeDb;
    d.fgTransform = fresh.fgTransform;
    d.chroma = fresh.chroma;
    d.fgCropX = fresh.fgCropX;
    d.fgCropY = fresh.fgCropY;
    d.fgCropW = fresh.fgCropW;
    d.fgCropH = fresh.fgCropH;
    d.fgCropRaw = fresh.fgCropRaw;
    d.fgScaleMode = fresh.fgScaleMode;
    d.fgSourceFit = fresh.fgSourceFit;
    d.fgSegments = fresh.fgSegments;
    m.selLayer = StudioEditorModel::Layer::foreground;
    // The old selection referred to segments that were just replaced, and the old scrub time may
    // lie beyond the new clip.
    m.selSegment.reset();
    m.scrubSec = 0;
    c_.mediaChanged();
    c_.loadFgMedia();
}
