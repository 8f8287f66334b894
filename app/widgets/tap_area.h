#pragma once

#include <QWidget>

#include <functional>

// A plain area around one view that runs an action when clicked (a press and release
// inside it with the left button).
class TapArea : public QWidget {
    Q_OBJECT
public:
    TapArea(QWidget* content, std::function<void()> onTap, QWidget* parent = nullptr);
    // With a view of its own to fill (content()), made in place: a built view moved into
    // the area would be styled again whole.
    TapArea(std::function<void()> onTap, QWidget* parent);
    QWidget* content() const { return content_; }
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onTap_;
    QWidget* content_ = nullptr;
};
