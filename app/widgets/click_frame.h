#pragma once
// A frame that answers a left-button click released inside it (rows and chips that
// react to a click outside their own buttons).

#include <QFrame>
#include <QMouseEvent>

#include <functional>
#include <utility>

class ClickFrame : public QFrame {
public:
    ClickFrame(std::function<void()> click, QWidget* parent) : QFrame(parent), click_(std::move(click)) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && click_)
            click_();
    }

private:
    std::function<void()> click_;
};
