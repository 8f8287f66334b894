#pragma once
// One file of the media library in its panel's grid: the picture over a 16:9 area (a
// video's thumbnail, or the photo itself), a kind badge, a "More" menu and the name
// below. It is dragged onto a box as a "file" item.

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "app/services/live_media_folder.h"
#include "app/services/live_media_item.h"

class QMenu;
class PcDraggable;

class MediaTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNameLine = 26;

    struct Actions {
        std::function<void(std::optional<QString> folderId)> moveTo;
        std::function<void()> remove;
        std::function<void()> dragStarted;
    };

    MediaTile(LiveMediaItem item, std::vector<LiveMediaFolder> folders, Actions actions, QWidget* parent = nullptr);

    const LiveMediaItem& item() const { return item_; }
    // The file the picture comes from (a video's thumbnail, a photo itself); empty when none.
    QString pictureFile() const;
    // The "More" menu, as it opens.
    QMenu* moreMenu(QWidget* parent);
    PcDraggable* draggable() const { return draggable_; }
    // The height of a tile `width` wide.
    static int heightFor(int width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRect pictureRect() const;
    QRect moreRect() const;

    LiveMediaItem item_;
    std::vector<LiveMediaFolder> folders_;
    Actions actions_;
    PcDraggable* draggable_ = nullptr;
};
