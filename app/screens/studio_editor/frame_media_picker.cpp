/*
 * Prepares a composite from a picked clip, a stored entry, given places or nothing, and runs the
 * frame studio on it. All of these routes end in openStudio, which waits for the window and turns
 * its answer into a KeyedFrame, or into nothing when it was cancelled or left empty. The work is
 * done in coroutines, so the calling widget may be destroyed during a wait. The only state is the
 * replaceable studio opener, shared by the whole process.
 */
#include "app/screens/studio_editor/frame_media_picker.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "app/models/project_model.h"
#include "app/models/studio_data.h"
#include "app/models/video_file_item.h"
#include "app/screens/frame_trim_screen.h"
#include "app/screens/studio_editor/studio_media_pick.h"
#include "app/screens/studio_editor/template_studio_screen.h"
#include "app/utils/app_dirs.h"
#include "app/services/live/live_frame_store.h"
#include "app/widgets/unified_picker_sheet.h"

namespace {

// Created empty on first use; while it is empty, openStudio uses the real window.
FrameMediaPicker::StudioOpener& installedFrameStudioOpener()
{
    static FrameMediaPicker::StudioOpener opener;
    return opener;
}

QCoro::Task<std::optional<StudioData>> openFrameStudioWindow(QWidget* context, std::optional<StudioData> data,
                                                             int canvasW, int canvasH,
                                                             std::optional<QString> storedEntryPath)
{
    auto* screen = new TemplateStudioScreen(data.value_or(StudioData{}), canvasW, canvasH, std::move(storedEntryPath));
    // Takes the size of the caller's window but at least 1100 × 800, each side on its own: 1000 ×
    // 900 becomes 1100 × 900.
    screen->resize(context && context->window() ? context->window()->size().expandedTo(QSize(1100, 800)) : QSize(1280, 860));
    auto run = StudioEditorScreen::showAndWait(screen);
    co_return co_await run;
}

// Drops a path that doesn't resolve inside the folder, so the composite then simply has no such
// picture.
std::optional<QString> frameFileInside(const std::optional<QString>& path, const QString& folder)
{
    if (path && LiveFrameStore::resolvesInside(*path, folder))
        return path;
    return std::nullopt;
}

Json textsOrNull(const Json& texts)
{
    return texts.is_array() && !texts.empty() ? texts : Json(nullptr);
}

Json optionalPath(const std::optional<QString>& p)
{
    return p ? Json(p->toStdString()) : Json(nullptr);
}

} // namespace

// Replaces the opener for all later calls. Setting an empty one brings back the real window.
void FrameMediaPicker::setStudioOpener(StudioOpener opener)
{
    installedFrameStudioOpener() = std::move(opener);
}

// The duration stays that of the whole clip even when a part is chosen; the cut lives in the
// single segment. A 30 s clip cut to 5..15 keeps 30 as its duration and gets the segment {5, 15}.
StudioData FrameMediaPicker::newFrameComposite(const QString& path, double lengthSec,
                                               std::optional<std::pair<double, double>> part)
{
    StudioData d;
    d.fgPath = path;
    d.fgIsImage = false;
    d.fgDurationSec = lengthSec;
    if (part)
        d.fgSegments = {StudioSegment{part->first, part->second}};
    d.fgScaleMode = QStringLiteral("fit");
    d.fgTransform = StudioTransform{0.5, 0.5, 1.0, 0};
    d.chroma.enabled = true;
    d.chroma.color = 0xFF00FF00u;
    // The same five tuning values as the chroma panel's Reset; change them together so that Reset
    // still returns to how a new frame starts.
    d.chroma.similarity = 0.3;
    d.chroma.softness = 0.05;
    d.chroma.spill = 0.5;
    d.chroma.clipBlack = 0;
    d.chroma.clipWhite = 1;
    d.chroma.chromaMattePreview = false;
    return d;
}

// Steps run in order: pick, check, trim if long, then the studio. Cancelling a step returns
// nothing without an error; onError is called only for a picture or an unreadable file.
QCoro::Task<std::optional<KeyedFrame>> FrameMediaPicker::pickAndKeyFrame(QWidget* context, int canvasW, int canvasH,
                                                                         ErrorCallback onError)
{
    // Becomes null when the widget is destroyed during a wait, while context would keep pointing
    // at it. Testing both tells a destroyed caller from one that was null from the start, which is
    // allowed.
    QPointer<QWidget> caller = context;
    auto pick = StudioMediaPick::pick(context, PickerMode::media);
    const std::vector<VideoFileItem> items = co_await pick;
    if ((context && !caller) || items.empty())
        co_return std::nullopt;
    // Only the first picked item is used.
    const VideoFileItem& item = items.front();
    if (item.isImage) {
        if (onError)
            onError(FramePickError::pickedAnImage);
        co_return std::nullopt;
    }
    if (item.path.isEmpty() || !mediaSourcePresent(item.path)) {
        if (onError)
            onError(FramePickError::fileUnreadable);
        co_return std::nullopt;
    }
    // An unknown duration counts as 10 s. The trim step is then skipped, because it also asks for
    // a known duration.
    const double length = item.durationMs < 1 ? 10.0 : item.durationMs / 1000.0;
    std::optional<std::pair<double, double>> part;
    // The limit lies a little above the 10 s window, so a clip of 10.4 s is taken whole and one of
    // 12 s opens the trim screen.
    if (item.durationMs > 0 && length > kTrimAboveSec) {
        if (context && !caller)
            co_return std::nullopt;
        auto trim = FrameTrimScreen::open(context, item.path, length, 10);
        const std::optional<FrameTrimChoice> choice = co_await trim;
        if (!choice)
            co_return std::nullopt;
        // With the whole clip chosen, part stays empty and the composite gets no segment.
        if (!choice->useWhole)
            part = std::pair{choice->startSec, choice->endSec};
    }
    // The trim screen was another wait, so the caller is checked once more before it is used as
    // the studio's context.
    if (context && !caller)
        co_return std::nullopt;
    auto open = openStudio(context, newFrameComposite(item.path, length, part), canvasW, canvasH);
    co_return co_await open;
}

// Starts from the entry's studio JSON, then lets the entry's own fields override it. A clip
// outside the store's folder leaves an empty path, and such a background or overlay is removed.
StudioData FrameMediaPicker::storedComposite(const LiveFrameEntry& entry)
{
    StudioData d = StudioData::fromJson(entry.studio);
    // A stored entry is outside input: its files count only where the app keeps them.
    d.fgPath = LiveFrameStore::resolvesInside(entry.video, LiveFrameStore::folder()) ? entry.video : QString();
    if (d.bgPath && !LiveFrameStore::resolvesInside(*d.bgPath, LiveFrameStore::folder()))
        d.bgPath.reset();
    if (d.overlayPath && !LiveFrameStore::resolvesInside(*d.overlayPath, LiveFrameStore::folder()))
        d.overlayPath.reset();
    // Segments from the JSON are dropped, so the clip is used without a cut.
    d.fgSegments = {};
    d.rects = entry.rects;
    d.texts = entry.texts;
    // The thumbnail and the keyed picture are checked against the app's files folder, not the
    // frame store's folder used above.
    d.thumb = frameFileInside(entry.thumb, AppDirs::files());
    d.keyedPng = frameFileInside(entry.keyedPng, AppDirs::files());
    // An entry with no real duration leaves the one from the JSON in place.
    if (entry.durationSec > 0.01)
        d.fgDurationSec = entry.durationSec;
    return d;
}

// The entry is taken by value, so the coroutine has its own copy. Its path goes along to tell the
// studio which stored entry is open.
QCoro::Task<std::optional<KeyedFrame>> FrameMediaPicker::openStoredFrameStudio(QWidget* context, LiveFrameEntry entry,
                                                                               int canvasW, int canvasH)
{
    auto open = openStudio(context, storedComposite(entry), canvasW, canvasH, entry.path);
    co_return co_await open;
}

// The composite has places but no clip, which openStudio accepts as a result as long as one box or
// text remains.
QCoro::Task<std::optional<KeyedFrame>> FrameMediaPicker::openPresetTemplateStudio(QWidget* context, int canvasW,
                                                                                  int canvasH, Json boxes, Json texts)
{
    StudioData d;
    d.rects = std::move(boxes);
    d.texts = std::move(texts);
    auto open = openStudio(context, std::move(d), canvasW, canvasH);
    co_return co_await open;
}

// Passes no composite at all; the real window then starts from a default one.
QCoro::Task<std::optional<KeyedFrame>> FrameMediaPicker::openBlankFrameStudio(QWidget* context, int canvasW, int canvasH)
{
    auto open = openStudio(context, std::nullopt, canvasW, canvasH);
    co_return co_await open;
}

QCoro::Task<std::optional<KeyedFrame>> FrameMediaPicker::openStudio(QWidget* context, std::optional<StudioData> data,
                                                                    int canvasW, int canvasH,
                                                                    std::optional<QString> storedEntryPath)
{
    auto run = installedFrameStudioOpener()
                   ? installedFrameStudioOpener()(context, std::move(data), canvasW, canvasH, std::move(storedEntryPath))
                   : openFrameStudioWindow(context, std::move(data), canvasW, canvasH, std::move(storedEntryPath));
    const std::optional<StudioData> back = co_await run;
    if (!back)
        co_return std::nullopt;
    // Missing lists become empty arrays, so a KeyedFrame doesn't carry null here.
    const Json rects = back->rects.value_or(Json::array());
    const Json texts = back->texts.value_or(Json::array());
    // A single box or text is enough to make a frame without a clip. With neither a clip nor
    // places, the answer counts as cancelled.
    const bool places = (rects.is_array() && !rects.empty()) || (texts.is_array() && !texts.empty());
    if (back->fgPath.isEmpty() && !places)
        co_return std::nullopt;
    co_return KeyedFrame{back->fgPath, back->toJson(), back->thumb, back->keyedPng, rects, texts};
}

// Empty texts turn into null while empty rects stay an array; absent paths are null too.
Json FrameMediaPicker::frameResultMap(const KeyedFrame& f)
{
    return Json{{"path", f.path.toStdString()},  {"srcPath", ""},
                {"studio", f.studio},            {"rects", f.rects},
                {"editableBoxes", true},         {"texts", textsOrNull(f.texts)},
                {"thumbPath", optionalPath(f.thumbPath)}, {"keyedPng", optionalPath(f.keyedPng)}};
}

// Builds the same keys as frameResultMap straight from a stored entry, without opening the studio.
// A key changed in one must change in the other. "path" is the entry's video, not the entry's own
// path.
Json FrameMediaPicker::entryResultMap(const LiveFrameEntry& e)
{
    return Json{{"path", e.video.toStdString()}, {"srcPath", ""},
                {"studio", e.studio},            {"rects", e.rects},
                {"editableBoxes", true},         {"texts", textsOrNull(e.texts)},
                {"thumbPath", optionalPath(e.thumb)}, {"keyedPng", optionalPath(e.keyedPng)}};
}
