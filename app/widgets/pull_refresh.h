#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractScrollArea;
class QLabel;
class QWidget;

// Pull-to-refresh for desktop lists, run when a list already stands at its top and is
// pulled further down: by the wheel or trackpad (kPullDelta past the top), or by a press
// and drag down of kPullDistance pixels and its release, as a finger would; F5 anywhere on
// the screen does the same. While a drag pulls, a round refresh mark follows it down.
class PullRefresh : public QObject {
    Q_OBJECT
public:
    static constexpr int kPullDelta = 480;    // four wheel notches past the top
    static constexpr int kPullDistance = 72;  // pixels of drag that ask for a refresh
    static constexpr int kDragSlop = 8;       // a shorter move is still a click

    enum class Key { f5, none };

    // Installs on `surface` (may be null: F5 only), a list or a view that does not scroll
    // (an empty view); owned by `screen`. With Key::none F5 is left to another list of the
    // same screen (two F5 keys on one screen would both go quiet).
    static PullRefresh* attach(QWidget* surface, QWidget* screen, std::function<void()> refresh, Key key = Key::f5);

    QWidget* surface() const { return surface_; }
    // The mark shown while a drag pulls (hidden otherwise).
    QLabel* mark() const { return mark_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PullRefresh(QWidget* surface, QWidget* screen, std::function<void()> refresh, Key key);
    QWidget* pullArea() const;
    bool atTop() const;
    void onWheel(int dy);
    bool startsDrag(QObject* receiver) const;
    void followDrag(int pulled);
    void endDrag(bool refresh);

    QPointer<QWidget> surface_;
    QAbstractScrollArea* scroll_ = nullptr; // the surface when it scrolls
    std::function<void()> refresh_;
    int wheelPulled_ = 0;
    bool dragging_ = false;
    int dragStartY_ = 0;
    int dragPulled_ = 0;
    QLabel* mark_ = nullptr;
};
