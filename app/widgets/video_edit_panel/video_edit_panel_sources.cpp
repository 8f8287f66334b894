// The add-file menu's other sources: quick pick, fill colour, saved part, image reel
// and virtual studio.
#include "app/widgets/video_edit_panel/video_edit_panel.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTimer>

#include <cmath>

#include "app/models/project_model.h"
#include "app/models/saved_video_part.h"
#include "app/models/template_input.h"
#include "app/widgets/navigator.h"
#include "app/services/studio_editor_opener.h"
#include "app/utils/app_dirs.h"
#include "app/services/ffmpeg_service.h"
#include "app/services/media_service.h"
#include "app/services/quick_media_service.h"
#include "app/services/reel_library_export.h"
#include "app/services/saved_reels_service.h"
#include "app/widgets/notice.h"
#include "app/widgets/saved_parts_sheet.h"
#include "app/widgets/saved_reels_sheet.h"
#include "app/widgets/video_edit_panel/fill_colour_sheet.h"
#include "app/widgets/video_edit_panel/media_panel_rules.h"
#include "app/widgets/video_edit_panel/quick_pick_sheet.h"

namespace {

// Adds media to the panel's box from sources other than the file picker. Each entry point asks
// through a sheet or editor, waits, and stops if the panel was deleted or disposed meanwhile. A
// quick pick or a rendered reel is appended to the box's items, while a fill colour or a studio
// composite replaces them all. Studio results and saved parts both go through applyStudioResult.
// Three function slots held in static locals let the reels dialog and the reel editor be installed
// from outside, and they are shared by every panel.
VideoEditPanel::ReelsSheet& panelReelsSheet()
{
    static VideoEditPanel::ReelsSheet sheet;
    return sheet;
}

VideoEditPanel::ReelEditor& panelReelEditor()
{
    static VideoEditPanel::ReelEditor editor;
    return editor;
}

VideoEditPanel::ReelEditor& panelReelEditorScreen()
{
    static VideoEditPanel::ReelEditor editor;
    return editor;
}

// Gives nothing for an empty path, a missing file or one that can't be opened. An empty but
// readable file still gives a value, a byte array of length 0, so callers testing for a value take
// it as read.
std::optional<QByteArray> sourcesReadBytes(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

// The picture test of the quick pick: the lower-cased text after the last dot.
bool sourcesIsPicturePath(const QString& path)
{
    static const QStringList pictures = {"jpg", "jpeg", "png", "webp", "gif", "bmp", "heic", "heif", "avif"};
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // Without a dot, lastIndexOf gives -1 and the answer is false. "a.b.PNG" is cut to "PNG",
    // lower-cased and matched; "/x.y/file" is cut to "y/file" and matches nothing.
    return dot >= 0 && pictures.contains(path.mid(dot + 1).toLower());
}

} // namespace

void VideoEditPanel::setReelsSheetForTesting(ReelsSheet sheet) { panelReelsSheet() = std::move(sheet); }
void VideoEditPanel::setReelEditorForTesting(ReelEditor editor) { panelReelEditor() = std::move(editor); }
void VideoEditPanel::setReelEditor(ReelEditor editor) { panelReelEditorScreen() = std::move(editor); }

// Reports a change kStudioChangeDelayMs after the studio editor has closed, whether or not the
// editor returned a result.
void VideoEditPanel::scheduleChangeAfterStudio()
{
    if (!alive())
        return;
    QPointer<VideoEditPanel> self(this);
    // Passing the panel as context drops the timer when the panel is deleted. The alive() test
    // inside covers the other case, a panel disposed during the delay but not yet deleted.
    QTimer::singleShot(kStudioChangeDelayMs, this, [self] {
        if (self && self->alive())
            self->changed();
    });
}

// ---- quick pick ---------------------------------------------------------------------

QCoro::Task<void> VideoEditPanel::openQuickPick()
{
    QPointer<VideoEditPanel> self(this);
    auto listing = QuickMediaService::getAll();
    std::vector<QuickMediaEntry> entries = co_await listing;
    // The order matters: self is tested first because alive() reads a member, which must not
    // happen once the panel is gone. The same pair follows the waits below.
    if (!self || !alive())
        co_return;
    if (entries.empty()) {
        toast(QStringLiteral("No saved files yet. Use the bookmark icon on a file to save it."), 2000);
        co_return;
    }
    auto asking = QuickPickSheet::ask(this, std::move(entries));
    const std::optional<QuickPickSheet::Answer> answer = co_await asking;
    if (!self || !alive() || !answer)
        co_return;
    // A remove answer ends the visit: the entry leaves the saved list, the box is not touched and
    // the sheet is not shown again.
    if (answer->remove) {
        auto removing = QuickMediaService::remove(answer->entry.path);
        co_await removing;
        if (self && alive())
            toast(QStringLiteral("Removed"), 1000);
        co_return;
    }
    auto adding = onQuickPickSelected(answer->entry);
    co_await adding;
}

QCoro::Task<void> VideoEditPanel::onQuickPickSelected(QuickMediaEntry entry)
{
    QPointer<VideoEditPanel> self(this);
    const bool picture = sourcesIsPicturePath(entry.path);
    const QFileInfo info(entry.path);
    // A picture gets a fixed 4000 ms. A clip starts at 0 and takes its real length from the
    // measurement below. A file that no longer exists is entered with size 0.
    VideoFileItem item(entry.path, entry.name, picture ? 4000 : 0, info.exists() ? info.size() : 0, picture);
    if (entry.thumbnailPath)
        item.thumbnail = sourcesReadBytes(*entry.thumbnailPath);
    // The id is copied because the item is moved into the box further down, and after each wait
    // the id is what finds it again.
    const QString id = item.id;
    if (!picture) {
        // The length arrives later; the box works with the item meanwhile.
        auto measure = [](QPointer<VideoEditPanel> panel, QString itemId, QString path) -> QCoro::Task<void> {
            // The lambda is a coroutine without captures. Its values come in as parameters, which
            // are kept in the coroutine frame, whereas captures would die with the lambda object
            // while the measurement is still waiting.
            auto asking = FFmpegService::getVideoDuration(path);
            const double sec = co_await asking;
            if (sec <= 0 || !panel || !panel->alive())
                co_return;
            // Looked up by id because the item may have been moved or deleted during the
            // measurement; if it is gone, the length is dropped. A length of 2.5 s is stored as
            // 2500 ms.
            if (VideoFileItem* now = panel->itemById(itemId)) {
                now->durationMs = std::llround(sec * 1000);
                panel->refresh();
                panel->changed();
            }
        };
        // Started without being awaited, so a slow measurement does not hold up the selection and
        // preview below.
        detach(measure(self, id, entry.path), "[VideoEditPanel]");
    }
    input_.videoFiles.push_back(std::move(item));
    selected_ = int(input_.videoFiles.size()) - 1;
    auto previewing = setPreviewForFile(id);
    co_await previewing;
    if (!self || !alive())
        co_return;
    refresh();
    changed();
    // The position is asked for again because the list may have changed while the preview was
    // made. The last item stands in when the id is no longer found.
    const int at = indexOfId(id);
    seek(clipStartSec(at >= 0 ? at : int(input_.videoFiles.size()) - 1));
}

// ---- fill colour -------------------------------------------------------------------

QCoro::Task<void> VideoEditPanel::pickFillColour()
{
    QPointer<VideoEditPanel> self(this);
    auto asking = FillColourSheet::ask(this, config_.lockedFill, MediaPanelRules::hasFill(input_));
    const std::optional<std::int64_t> answer = co_await asking;
    if (!answer || !self || !alive())
        co_return;
    // The answer is 64 bits wide, so the clear choice is recognised before the value is narrowed
    // to a 32-bit colour.
    if (*answer == FillColourSheet::kClear) {
        auto clearing = clearFill();
        co_await clearing;
    } else {
        auto colouring = addColorFill(std::uint32_t(*answer));
        co_await colouring;
    }
}

// Turns the colour into a small PNG and makes that picture the box's sole item. Everything that
// can fail on disk comes first, so a failed folder, save or read leaves the box as it was.
QCoro::Task<void> VideoEditPanel::addColorFill(std::uint32_t colour)
{
    QPointer<VideoEditPanel> self(this);
    const QString label = MediaPanelRules::fillLabel(colour);
    QImage square(64, 64, QImage::Format_ARGB32);
    // fromRgba keeps the alpha byte of the colour; the QRgb constructor of QColor would ignore it.
    square.fill(QColor::fromRgba(colour));
    const QString dir = AppDirs::files() + QStringLiteral("/live_frames");
    if (!QDir().mkpath(dir))
        co_return;
    // The millisecond time in the name gives a repeated pick of the same colour a new file instead
    // of overwriting one that an item may still name.
    const QString path =
        dir + QStringLiteral("/fill_%1_%2.png").arg(label).arg(QDateTime::currentMSecsSinceEpoch());
    if (!square.save(path, "PNG"))
        co_return;
    const std::optional<QByteArray> bytes = sourcesReadBytes(path);
    if (!bytes)
        co_return;
    // The old items are moved out and the box emptied before their files are released, because
    // releasing asks whether a path is still named and the box must no longer count. The clear()
    // makes the moved-from vector certainly empty.
    std::vector<VideoFileItem> old = std::move(input_.videoFiles);
    input_.videoFiles.clear();
    for (const VideoFileItem& gone : old)
        detach(releaseAppCopy(gone.path), "[VideoEditPanel]");
    VideoFileItem item(path, label + QStringLiteral(" fill"), 4000, bytes->size(), true);
    // The PNG bytes read back serve as thumbnail too, and their count is the item's file size.
    item.thumbnail = *bytes;
    const QString id = item.id;
    input_.videoFiles.push_back(std::move(item));
    selected_ = 0;
    auto previewing = setPreviewForFile(id);
    co_await previewing;
    if (!self || !alive())
        co_return;
    refresh();
    changed();
}

// Empties the whole box, whatever kind of items it holds, and drops its selection and picture
// override. Nothing here waits; the closing co_return is what makes the function a coroutine
// fitting its Task return type.
QCoro::Task<void> VideoEditPanel::clearFill()
{
    std::vector<VideoFileItem> old = std::move(input_.videoFiles);
    input_.videoFiles.clear();
    for (const VideoFileItem& gone : old)
        detach(releaseAppCopy(gone.path), "[VideoEditPanel]");
    selected_.reset();
    input_.thumbOverride.reset();
    input_.previewCropMode = CropMode::manual;
    refresh();
    changed();
    co_return;
}

// ---- saved part --------------------------------------------------------------------

QCoro::Task<void> VideoEditPanel::pickFromSavedPart()
{
    if (!canUseStudio())
        co_return;
    QPointer<VideoEditPanel> self(this);
    auto picking = SavedPartsSheet::pick(this);
    const std::optional<SavedVideoPart> part = co_await picking;
    if (!part || !self || !alive())
        co_return;
    // The part is checked before the box is touched, since applying it replaces every item. A
    // missing source file therefore costs the user nothing but a message.
    if (part->studio.fgPath.isEmpty() || !mediaSourcePresent(part->studio.fgPath)) {
        toast(QStringLiteral("Original file not found — can't reuse this part."), 4000);
        co_return;
    }
    std::optional<QByteArray> thumb;
    try {
        thumb = part->thumbBytes();
    } catch (const std::exception&) {
        // An unreadable thumbnail: the part is used without one.
    }
    StudioApplyArgs args;
    args.thumbOverride = thumb;
    // No id is passed, so the new studio item takes over the id of the box's first item. When
    // thumb is empty, applyStudioResult falls back to the composite's own snapshot.
    auto applying = applyStudioResult(part->freshStudio(), std::move(args));
    co_await applying;
}

// ---- image reel --------------------------------------------------------------------

QCoro::Task<void> VideoEditPanel::openImageReel()
{
    QPointer<VideoEditPanel> self(this);
    // An installed sheet takes precedence over the real dialog. Both return their answer directly
    // rather than through a task, yet the panel is still checked afterwards.
    const std::optional<SavedReelsSheetResult> answer =
        panelReelsSheet() ? panelReelsSheet()(this) : showSavedReelsSheet(window());
    if (!answer || !self || !alive())
        co_return;
    // One branch runs per answer, tested in this order: new reel, use a finished one, edit a saved
    // one. An answer with none of them set changes nothing.
    if (answer->newReel) {
        auto picking = MediaService::pickFromStorage(true, true);
        std::vector<VideoFileItem> picked = co_await picking;
        if (!self || !alive() || picked.empty())
            co_return;
        auto reelMaking = onReelImagesPicked(std::move(picked));
        co_await reelMaking;
    } else if (answer->useReel) {
        auto adding = addReelVideoToInput(answer->useReel->videoPath, answer->useReel->thumbnailPath);
        co_await adding;
    } else if (answer->editReel) {
        auto editing = openReelEditorForEdit(*answer->editReel);
        co_await editing;
    }
}

// The reel editor at the box's reel size; its rendered video is added to the box.
QCoro::Task<void> VideoEditPanel::editReelThenAdd(ReelEditorRequest request)
{
    QPointer<VideoEditPanel> self(this);
    // The render size is worked out here from the box's width and height, so both callers, new
    // reel and saved reel, leave width and height unset in their request.
    const QSize size = MediaPanelRules::reelOutputSize(input_.position.w, input_.position.h);
    request.width = size.width();
    request.height = size.height();
    auto editing = runReelEditor(std::move(request));
    const std::optional<ReelEditorResult> result = co_await editing;
    if (!result || !self || !alive())
        co_return;
    auto adding = addReelVideoToInput(result->videoPath, result->thumbnailPath);
    co_await adding;
}

// The test editor wins over the installed screen. With neither installed the result is empty,
// which editReelThenAdd treats just like a cancelled edit.
QCoro::Task<std::optional<ReelEditorResult>> VideoEditPanel::runReelEditor(ReelEditorRequest request)
{
    if (panelReelEditor()) {
        auto editing = panelReelEditor()(this, std::move(request));
        co_return co_await editing;
    }
    if (panelReelEditorScreen()) {
        auto editing = panelReelEditorScreen()(this, std::move(request));
        co_return co_await editing;
    }
    co_return std::nullopt;
}

QCoro::Task<void> VideoEditPanel::onReelImagesPicked(std::vector<VideoFileItem> picked)
{
    ReelEditorRequest request;
    // Clips in the selection are skipped without a message. If nothing but clips was picked, the
    // editor does not open.
    for (const VideoFileItem& item : picked)
        if (item.isImage)
            request.imagePaths << item.path;
    if (request.imagePaths.isEmpty() || !alive())
        co_return;
    auto editing = editReelThenAdd(std::move(request));
    co_await editing;
}

// Loads the saved project and edits it. The render is then appended to the box as a new item;
// items already there, even one made from the same reel, are left alone.
QCoro::Task<void> VideoEditPanel::openReelEditorForEdit(SavedReelEntry reel)
{
    QPointer<VideoEditPanel> self(this);
    // The reel is a by-value parameter, so its id and name are still valid after this wait.
    auto loading = SavedReelsService::loadProject(reel);
    std::optional<ImageReelData> project = co_await loading;
    if (!self || !alive())
        co_return;
    if (!project) {
        toast(QStringLiteral("Could not load saved reel project."), 2000);
        co_return;
    }
    ReelEditorRequest request;
    request.project = std::move(project);
    request.reelId = reel.id;
    request.reelName = reel.name;
    auto editing = editReelThenAdd(std::move(request));
    co_await editing;
}

QCoro::Task<void> VideoEditPanel::addReelVideoToInput(QString videoPath, QString thumbnailPath)
{
    QPointer<VideoEditPanel> self(this);
    if (!QFileInfo::exists(videoPath)) {
        toast(QStringLiteral("Rendered reel file not found."), 2000);
        co_return;
    }
    const qint64 size = QFileInfo(videoPath).size();
    double sec = 0;
    try {
        auto measuring = FFmpegService::getVideoDuration(videoPath);
        // A measurement that throws does not stop the reel from being added; it goes in with a
        // length of 0. Up to the panel check below only parameters and locals are used, so the
        // waits in between need no check of their own.
        sec = co_await measuring;
    } catch (const std::exception&) {
        sec = 0;
    }
    std::optional<QByteArray> thumb = sourcesReadBytes(thumbnailPath);
    // The thumbnail delivered with the reel is preferred. A frame is extracted from the video when
    // that file is missing or unreadable.
    if (!thumb) {
        auto extracting = MediaService::extractThumbnail(videoPath, false);
        thumb = co_await extracting;
    }
    if (!self || !alive())
        co_return;
    const QSize out = MediaPanelRules::reelOutputSize(input_.position.w, input_.position.h);
    // Splitting at both slash kinds gives the bare file name on any platform: "C:\reels\a.mp4"
    // becomes "a.mp4".
    VideoFileItem item(videoPath, videoPath.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1),
                       sec > 0 ? std::llround(sec * 1000) : 0, size, false);
    // The source size is taken from the box's reel size, computed as in editReelThenAdd, and is
    // not read from the video itself.
    item.sourceWidth = out.width();
    item.sourceHeight = out.height();
    item.thumbnail = thumb;
    input_.videoFiles.push_back(std::move(item));
    // Shows the new card right away; the second refresh follows once the preview has been made.
    refresh();
    auto previewing = autoSetPreview();
    co_await previewing;
    if (!self || !alive())
        co_return;
    refresh();
    changed();
}

// ---- virtual studio ----------------------------------------------------------------

QCoro::Task<void> VideoEditPanel::openStudio()
{
    QPointer<VideoEditPanel> self(this);
    const QSize out = MediaPanelRules::studioOutputSize(input_.position.w, input_.position.h);
    StudioEditorOpener::Request request;
    // The editor gets a copy, and the box's own composite is replaced only when a result comes
    // back. Without a studio item the request carries no data.
    if (const StudioData* current = input_.studio())
        request.data = current->copy();
    request.canvasWidth = out.width();
    request.canvasHeight = out.height();
    auto editing = StudioEditorOpener::open(this, std::move(request));
    std::optional<StudioData> result = co_await editing;
    if (!self || !alive())
        co_return;
    // Scheduled before looking at the result, so a cancelled edit also ends in a delayed report.
    // With a result, applyStudioResult reports as well, on its own schedule.
    scheduleChangeAfterStudio();
    if (result) {
        auto applying = applyStudioResult(std::move(*result), {});
        co_await applying;
    }
}
