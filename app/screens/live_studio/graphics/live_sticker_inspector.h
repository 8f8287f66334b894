#pragma once
// The sticker kind of the properties panel: "Add a scene first" without a program
// scene, else the sticker panel on the program scene's own list, edited in place (also
// in studio mode on air: stickers are a live control). Its changes save the book and
// go to the engine; its animation preview makes the engine play them again.

#include <QPointer>
#include <QString>
#include <QWidget>

class LiveChannelGraphics;
class LiveStickerPanel;
class QVBoxLayout;

class LiveStickerInspector : public QWidget {
    Q_OBJECT
public:
    explicit LiveStickerInspector(LiveChannelGraphics* graphics, QWidget* parent = nullptr);

    LiveStickerPanel* panel() const { return panel_; }
    void rebuild();

private:
    // Without the selection: only what needs a new panel (project, orientation, scene).
    QString viewKey(bool withSelection = true) const;
    void rebuildIfChanged();

    QPointer<LiveChannelGraphics> graphics_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
    LiveStickerPanel* panel_ = nullptr;
    QString shownKey_;
    QString shownListKey_;
};
