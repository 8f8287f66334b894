// Studio split, studio items, studio removal and clip fixing of the media panel.
#include "app/widgets/video_edit_panel/video_edit_panel.h"

#include <qcoro/qcorotask.h>

#include <QDebug>

#include <cmath>
#include <set>

#include "app/models/template_input.h"
#include "app/services/studio_editor_opener.h"
#include "app/widgets/media_normalize_flow.h"
#include "app/services/media_service.h"
#include "app/services/thumbnail_file_store.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/video_edit_panel/fix_video_sheet.h"
#include "app/widgets/video_edit_panel/media_panel_rules.h"

// Changes items the box already holds: it opens one clip or picture in the studio editor, swaps
// the whole box for a studio item, clears the box, or converts a clip. The pattern is to remember
// an item's id, wait for an editor, dialog or conversion, then check the panel and look the item
// up again, because the list may have changed meanwhile. Thumbnails live both in the item and in a
// file stored under the item's id, so code that changes ids also has to tidy those files.
QCoro::Task<void> VideoEditPanel::openSplitEditor(int index)
{
    if (index < 0 || index >= int(input_.videoFiles.size()))
        co_return;
    QPointer<VideoEditPanel> self(this);
    // This reference is good only until the first wait, since a change to the list can invalidate
    // it. Everything needed later is copied into the request or into id.
    const VideoFileItem& item = input_.videoFiles[size_t(index)];
    const QString id = item.id;
    const QSize out = MediaPanelRules::studioOutputSize(input_.position.w, input_.position.h);
    StudioEditorOpener::Request request;
    request.data = MediaPanelRules::splitEditorComposite(item);
    request.canvasWidth = out.width();
    request.canvasHeight = out.height();
    request.clipMode = true;
    request.imageMode = item.isImage;
    request.initialEffect = item.trackingEffect;
    request.initialWm = MediaPanelRules::watermarkMapOf(item);
    auto editing = StudioEditorOpener::open(this, std::move(request));
    const std::optional<StudioData> result = co_await editing;
    if (!self || !alive())
        co_return;
    scheduleChangeAfterStudio();
    // A cancelled edit or an item deleted meanwhile ends here, with the delayed report already
    // scheduled.
    VideoFileItem* target = itemById(id);
    if (!result || !target)
        co_return;
    const bool snapshot = MediaPanelRules::applySplitResult(*target, *result);
    // The box shows the new snapshot at once; the file copy is written afterwards.
    if (snapshot)
        input_.thumbOverride = target->thumbnail;
    refresh();
    if (snapshot) {
        auto writing = ThumbnailFileStore::writeFileThumb(*result->thumbBytes, id, config_.projectId);
        const std::optional<QString> path = co_await writing;
        if (!self || !alive())
            co_return;
        // A second lookup, because writing the file was another wait and the earlier target
        // pointer may be stale.
        if (path)
            if (VideoFileItem* now = itemById(id))
                now->thumbnailPath = path;
    }
    changed();
}

QCoro::Task<void> VideoEditPanel::applyStudioResult(StudioData composite, StudioApplyArgs args)
{
    QPointer<VideoEditPanel> self(this);
    std::vector<QString> oldIds;
    for (const VideoFileItem& item : input_.videoFiles)
        oldIds.push_back(item.id);
    // Chosen while the composite is still whole, because it is moved into the item below. The
    // caller's picture comes before the composite's snapshot.
    const std::optional<QByteArray> thumb = args.thumbOverride ? args.thumbOverride : composite.thumbBytes;
    VideoFileItem studioItem(composite.fgPath, QStringLiteral("Studio"), std::llround(composite.keptDurationSec() * 1000),
                             0, false);
    // Keeping an id lets the new item continue an old one. With old ids a, b, c and no reuseId the
    // studio item becomes a, and the thumbnail files of b and c are deleted below. In an empty box
    // the item keeps the id it was constructed with.
    if (args.reuseId)
        studioItem.id = *args.reuseId;
    else if (!oldIds.empty())
        studioItem.id = oldIds.front();
    studioItem.thumbnail = thumb;
    studioItem.trackingEffect = args.trackingEffect;
    MediaPanelRules::applyWatermarkMap(studioItem, args.watermark);
    studioItem.studioData = std::move(composite);
    const QString newId = studioItem.id;
    input_.videoFiles.clear();
    input_.videoFiles.push_back(std::move(studioItem));
    selected_.reset();
    // Without a picture of its own the box shows nothing rather than removed content.
    input_.thumbOverride = thumb;
    input_.previewCropMode = CropMode::manual;
    // Copied while the panel surely exists: the thumbnail clean-up below needs it even if the
    // panel is deleted during a wait.
    const QString projectId = config_.projectId;
    if (thumb) {
        auto writing = ThumbnailFileStore::writeFileThumb(*thumb, newId, projectId);
        const std::optional<QString> path = co_await writing;
        if (self && alive() && path)
            if (VideoFileItem* now = itemById(newId))
                now->thumbnailPath = path;
    }
    // Runs without a panel check on purpose of order: it uses locals alone, and the check follows
    // the loop. The new item's id is skipped so that the thumbnail just written survives.
    for (const QString& old : oldIds)
        if (old != newId) {
            auto deleting = ThumbnailFileStore::deleteFileThumb(old, projectId);
            co_await deleting;
        }
    if (!self || !alive())
        co_return;
    changed();
    refresh();
}

// Empties the box after a confirmation, along with the selection and the picture override, which
// would otherwise go on showing the removed composite.
QCoro::Task<void> VideoEditPanel::removeStudio()
{
    QPointer<VideoEditPanel> self(this);
    auto asking = ConfirmDialog::ask(this, QStringLiteral("Remove virtual studio?"),
                                     QStringLiteral("This clears the green-screen composite for this box."),
                                     QStringLiteral("Cancel"), QStringLiteral("Remove"), true);
    const bool yes = co_await asking;
    if (!yes || !self || !alive())
        co_return;
    input_.videoFiles.clear();
    selected_.reset();
    input_.thumbOverride.reset();
    input_.previewCropMode = CropMode::manual;
    refresh();
    changed();
}

QCoro::Task<void> VideoEditPanel::convertVideoFormat(int index)
{
    if (index < 0 || index >= int(input_.videoFiles.size()))
        co_return;
    QPointer<VideoEditPanel> self(this);
    // The index is valid only now; the sheet and the conversion both wait, so the item is followed
    // by id.
    const QString id = input_.videoFiles[size_t(index)].id;
    auto asking = FixVideoSheet::ask(this);
    const std::optional<VideoFixOptions> options = co_await asking;
    if (!options || !self || !alive())
        co_return;
    // The conversion works on its own copy; the box's item takes the result by id.
    VideoFileItem* item = itemById(id);
    if (!item)
        co_return;
    VideoFileItem working = *item;
    auto converting = MediaNormalizeFlow::convertSingle(this, *options, &working);
    const bool converted = co_await converting;
    // A failed or cancelled conversion leaves the item untouched, because only the working copy
    // was handed over.
    if (!converted || !self || !alive())
        co_return;
    // Taken from the converted file before the item is changed, so path, length, size and
    // thumbnail switch together with no wait in between.
    auto extracting = MediaService::extractThumbnail(working.path, false);
    const std::optional<QByteArray> thumb = co_await extracting;
    if (!self || !alive())
        co_return;
    // Searched again, since the pointer from before the conversion may no longer be valid. If the
    // item was deleted, the result is not applied.
    item = itemById(id);
    if (!item)
        co_return;
    item->path = working.path;
    item->durationMs = working.durationMs;
    item->fileSize = working.fileSize;
    item->thumbnail = thumb;
    // The pending frame-rate fix is cleared because the item now names the converted file.
    item->needsFpsFix = false;
    item->fixFps = 0;
    refresh();
    auto previewing = setPreviewForFile(id);
    co_await previewing;
    if (!self || !alive())
        co_return;
    changed();
}
