#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

// "Page <n> / <pages>" between a back and a forward arrow, above a thin divider. It
// holds no page of its own: the owner sets what was last loaded and is asked for the
// page to load next.
class PagerBar : public QWidget {
    Q_OBJECT
public:
    explicit PagerBar(std::function<void(int page)> goTo, QWidget* parent = nullptr);
    void setPages(int page, int pages);
    QString pageText() const;
    QToolButton* backButton() const { return back_; }
    QToolButton* forwardButton() const { return forward_; }

private:
    std::function<void(int)> goTo_;
    int page_ = 1;
    QToolButton* back_ = nullptr;
    QToolButton* forward_ = nullptr;
    QLabel* text_ = nullptr;
};
