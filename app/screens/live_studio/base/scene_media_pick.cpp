/*
 * Chains the picker sheet and, for a video, the normalising flow into one coroutine that yields a
 * single item or none.
 */
#include "app/screens/live_studio/base/scene_media_pick.h"

#include "app/models/video_file_item.h"
#include "app/widgets/media_normalize_flow.h"
#include "app/widgets/unified_picker_sheet.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

QCoro::Task<std::optional<VideoFileItem>> SceneMediaPick::pickMedia(QWidget* context, bool videosAllowed)
{
    QPointer<QWidget> guard(context);
    // Shared with the callback, whose own reference keeps the list valid even if it outlives this
    // coroutine.
    auto picked = std::make_shared<std::vector<VideoFileItem>>();
    auto opening = UnifiedPickerSheet::open(context, videosAllowed ? PickerMode::media : PickerMode::imageOnly, false,
                                            [picked](std::vector<VideoFileItem> items) { *picked = std::move(items); });
    co_await std::move(opening);
    // The widget may be destroyed while the sheet is awaited; the guard is then null and context
    // must not be used again.
    if (!guard || picked->empty())
        co_return std::nullopt;
    VideoFileItem first = picked->front();
    if (first.isImage)
        co_return first;
    auto normalising = MediaNormalizeFlow::processPicked(context, {first});
    std::optional<std::vector<VideoFileItem>> items = co_await std::move(normalising);
    if (!items || items->empty())
        co_return std::nullopt;
    co_return items->front();
}
