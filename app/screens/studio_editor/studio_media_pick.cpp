/*
 * Runs one media pick through the installed picker if there is one, otherwise through the picker
 * sheet. The sheet route waits for the sheet to finish, then probes videos that came without a
 * length. Items from an installed picker are returned as they are, without a probe.
 */
#include "app/screens/studio_editor/studio_media_pick.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <cmath>
#include <memory>

#include "app/models/video_file_item.h"
#include "app/services/frame_forge_service.h"
#include "app/widgets/unified_picker_sheet.h"

namespace {

StudioMediaPick::Picker& installedStudioPicker()
{
    static StudioMediaPick::Picker picker;
    return picker;
}

QCoro::Task<std::vector<VideoFileItem>> pickThroughSheet(QWidget* context, PickerMode mode)
{
    // Shared with the callback, so the list exists as long as either side needs it. It stays empty
    // if the callback is not called.
    auto chosen = std::make_shared<std::vector<VideoFileItem>>();
    auto sheet = UnifiedPickerSheet::open(context, mode, false, [chosen](std::vector<VideoFileItem> items) {
        *chosen = std::move(items);
    });
    co_await sheet;
    // The sheet names files only; a clip's length comes from the decoder.
    for (VideoFileItem& item : *chosen) {
        if (item.isImage || item.durationMs > 0 || item.path.isEmpty())
            continue;
        auto probe = FrameForgeService::extractFrame(item.path, 0);
        // Seconds are rounded to milliseconds; without a frame the length stays as it was.
        if (const auto frame = co_await probe)
            item.durationMs = std::llround(frame->duration * 1000);
    }
    co_return *chosen;
}

} // namespace

void StudioMediaPick::setPicker(Picker picker)
{
    installedStudioPicker() = std::move(picker);
}

QCoro::Task<std::vector<VideoFileItem>> StudioMediaPick::pick(QWidget* context, PickerMode mode)
{
    auto task = installedStudioPicker() ? installedStudioPicker()(context, mode) : pickThroughSheet(context, mode);
    std::vector<VideoFileItem> items = co_await task;
    co_return items;
}
