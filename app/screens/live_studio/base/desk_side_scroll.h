#pragma once
// A one-row strip that scrolls sideways when its content is wider than its place: no
// scroll bars, and a vertical wheel moves it sideways (it has nothing to scroll upwards).
// Its content keeps the widths it asks for instead of being squeezed.

#include <QScrollArea>

class DeskSideScroll : public QScrollArea {
    Q_OBJECT
public:
    DeskSideScroll(int height, QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};
