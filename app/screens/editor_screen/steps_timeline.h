#pragma once
// The steps timeline under the canvas: a header with "TIMELINE", the total length and
// the step count; a scrolling row with the export thumbnail card and one card per
// step joined by connectors; and, always in view at its right, the "Add" tile. In
// live-frame mode neither the thumbnail card nor the "Add" tile is shown.

#include <QWidget>

class EditorScreen;
class QHBoxLayout;
class QScrollArea;
class StepCard;
class ThumbnailCard;

class StepsTimeline : public QWidget {
    Q_OBJECT
public:
    StepsTimeline(EditorScreen& screen, QWidget* parent = nullptr);

    // "1 step" / "<n> steps".
    static QString stepCountText(int steps);

    StepCard* card(int index) const;
    ThumbnailCard* thumbnailCard() const { return thumbnailCard_; }
    QWidget* addTile() const { return addTile_; }

private:
    QWidget* buildHeader(EditorScreen& screen);
    QWidget* buildRow(EditorScreen& screen);
    QWidget* buildAddTile(EditorScreen& screen);
    QWidget* connector(bool accent);

    ThumbnailCard* thumbnailCard_ = nullptr;
    QWidget* addTile_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};
