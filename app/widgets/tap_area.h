#pragma once

#include <QWidget>

#include <functional>

// A plain area around one view that runs an action when clicked (a press and release
// inside it with the left button).
class TapArea : public QWidget {
    Q_OBJECT
public:
    TapArea(QWidget* content, std::function<void()> onTap, QWidget* parent = nullptr);
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onTap_;
};
