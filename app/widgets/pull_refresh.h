#pragma once

#include <QObject>

#include <functional>

class QAbstractScrollArea;
class QWidget;

// Pull-to-refresh for desktop lists: scrolling further up (wheel or trackpad) while a
// list already stands at its top runs the refresh, as does F5 anywhere on the screen.
class PullRefresh : public QObject {
    Q_OBJECT
public:
    static constexpr int kPullDelta = 480; // four wheel notches past the top

    // Installs on `area` (may be null: F5 only); owned by `screen`.
    static PullRefresh* attach(QAbstractScrollArea* area, QWidget* screen, std::function<void()> refresh);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PullRefresh(QAbstractScrollArea* area, QWidget* screen, std::function<void()> refresh);
    QAbstractScrollArea* area_;
    std::function<void()> refresh_;
    int pulled_ = 0;
};
