#pragma once
// One picture (or video) picked for a box of a scene: the media picker sheet for one item;
// a video goes through the normalising flow first and its first item comes back.

#include <qcoro/qcorofwd.h>

#include <optional>

class QWidget;
struct VideoFileItem;

class SceneMediaPick {
public:
    static QCoro::Task<std::optional<VideoFileItem>> pickMedia(QWidget* context, bool videosAllowed);
};
