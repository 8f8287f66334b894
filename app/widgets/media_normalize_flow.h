#pragma once

#include <qcoro/qcorofwd.h>

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "app/services/media_normalize_service.h"

class QWidget;
struct VideoFileItem;
enum class NormalizeChoice;
struct NormalizeProgressController;

// What a pick of photos and clips goes through before anything is added: every clip
// is probed; those the engine cannot use are converted (or an earlier valid copy is
// reused) after one prompt, under one progress dialog, with a summary of failures.
// A picked "video" without a picture is dropped with a summary line.
class MediaNormalizeFlow {
public:
    struct ConvertibleItem {
        size_t index = 0; // position in the pick
        NormalizeProbe probe;
        std::optional<VideoFixOptions> options;
    };

    // The items to import, or nothing when the user cancelled (or the screen is gone).
    static QCoro::Task<std::optional<std::vector<VideoFileItem>>> processPicked(QWidget* context,
                                                                               std::vector<VideoFileItem> picked);
    // Converts one added clip with the options chosen for it; true when the item now
    // points at a converted copy.
    static QCoro::Task<bool> convertSingle(QWidget* context, VideoFixOptions options, VideoFileItem* item);
    static QCoro::Task<void> reprobeDuration(VideoFileItem* item);

    // Test seams: the answer of the prompt in place of the dialog; a look at each file
    // as the job starts it; the failure lines of the last summary shown.
    using Prompt = std::function<std::optional<NormalizeChoice>(const std::vector<NormalizeProbe>&, int totalPicked)>;
    static void setPromptForTesting(Prompt prompt);
    using FileStarted = std::function<void(NormalizeProgressController&)>;
    static void setFileStartedForTesting(FileStarted observer);
    static QStringList lastFailureLines();
};
