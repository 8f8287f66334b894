#pragma once

#include <QAbstractAnimation>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QList>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <functional>

#include "support/png_file.h"
#include "support/test_paths.h"

namespace testsupport {

// One turn of the event loop that sleeps until an event comes. `processEvents(flags, ms)`
// never sleeps: a waiting test polled at full speed, a whole CPU taken from the work it
// waited for (threads, child processes, the X server) on a loaded machine. The tick of
// `wake` re-checks conditions that change without an event (files, other threads).
inline void waitForEvents(QTimer& wake)
{
    if (!wake.isActive())
        wake.start(10);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Runs the event loop until `done` answers true or `ms` passed; the last answer.
inline bool waitUntil(const std::function<bool()>& done, int ms = 30000)
{
    QDeadlineTimer deadline(ms);
    QTimer wake;
    while (!done() && !deadline.hasExpired())
        waitForEvents(wake);
    return done();
}

// Runs the event loop for `ms` milliseconds.
inline void spin(int ms)
{
    QDeadlineTimer deadline(ms);
    QTimer wake;
    while (!deadline.hasExpired())
        waitForEvents(wake);
}

// Calls `seen` each time `target` receives an event of `type`, while the spy lives.
class EventSpy : public QObject {
public:
    EventSpy(QObject* target, QEvent::Type type, std::function<void()> seen)
        : target_(target)
        , type_(type)
        , seen_(std::move(seen))
    {
        target_->installEventFilter(this);
    }
    ~EventSpy() override { target_->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == target_ && event->type() == type_)
            seen_();
        return false;
    }

private:
    QObject* target_;
    QEvent::Type type_;
    std::function<void()> seen_;
};

// Runs what the toolkit has queued without waiting for more: posted layouts, the
// zero-time timers they start and the repaints they ask for, each of which may post the
// next (three turns were enough for every page the tests photograph).
inline void drawQueued()
{
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// The running animations that end and were not brought to their end yet (`done`); one
// inside a group ends with its group.
inline QList<QPointer<QAbstractAnimation>> endingAnimations(const QList<QPointer<QAbstractAnimation>>& done)
{
    QObjectList roots{QCoreApplication::instance()};
    for (QWidget* w : QApplication::topLevelWidgets())
        roots << w;
    QList<QPointer<QAbstractAnimation>> ending;
    for (const QObject* root : roots)
        for (QAbstractAnimation* a : root->findChildren<QAbstractAnimation*>())
            if (a->state() == QAbstractAnimation::Running && !a->group() && a->totalDuration() >= 0 && !done.contains(a)
                && !ending.contains(a))
                ending << a;
    return ending;
}

// Brings every running animation that ends to its end now, as waiting it out would: a
// fade, a slide, a page's veil, and those their ends start (a few rounds). One already
// in `done` that runs again started over as it ended (a pulsing dot, a loading shimmer)
// and, like one that loops for ever, never ends: it is left running.
inline void finishAnimations(QList<QPointer<QAbstractAnimation>>& done)
{
    for (int round = 0; round < 8; ++round) {
        const QList<QPointer<QAbstractAnimation>> ending = endingAnimations(done);
        if (ending.isEmpty())
            return;
        for (const QPointer<QAbstractAnimation>& a : ending) {
            if (!a || a->state() != QAbstractAnimation::Running)
                continue; // ended or deleted by another one's end
            done << a;
            a->setCurrentTime(a->totalDuration());
        }
    }
}

// Whether a line edit's clear button is still fading in (after the first letter) or out
// (after the last). The toolkit runs that fade on an animation nothing holds, which
// `finishAnimations` cannot find: the button's opacity tells instead, and at the fade's
// start it is still where it was, so only its reaching what the text asks for ends the wait.
inline bool clearButtonFading()
{
    const QWidgetList widgets = QApplication::allWidgets();
    return std::any_of(widgets.begin(), widgets.end(), [](QWidget* w) {
        auto* edit = qobject_cast<QLineEdit*>(w);
        if (!edit || !edit->isClearButtonEnabled() || !edit->isVisible())
            return false;
        const double shown = edit->text().isEmpty() ? 0.0 : 1.0;
        const auto buttons = edit->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
        return std::any_of(buttons.begin(), buttons.end(), [shown](const QToolButton* b) {
            const QVariant opacity = b->property("opacity");
            return b->defaultAction() && b->defaultAction()->objectName() == QLatin1String("_q_qlineeditclearaction")
                && opacity.isValid() && opacity.toDouble() != shown;
        });
    });
}

// Runs the event loop until the windows show what they will keep showing: what is queued
// drawn and every animation that ends at its end.
inline void settle(int ms = 5000)
{
    QList<QPointer<QAbstractAnimation>> done;
    const bool settled = waitUntil([&] {
        drawQueued();
        finishAnimations(done);
        drawQueued();
        return !clearButtonFading();
    }, ms);
    if (!settled)
        qWarning("settle: a line edit's clear button did not finish its fade within %d ms", ms);
}

// Saves a picture of the widget as <build>/screenshots/<fileName>.png.
inline bool saveShot(QWidget* w, const QString& fileName)
{
    const QString dir = QString::fromStdString((buildDir() / "screenshots").string());
    QDir().mkpath(dir);
    settle();
    const QImage image = w->grab().toImage();
    // The pictures are for people to look at: written the fast way (see writePng).
    return !image.isNull() && writePng(image, dir + QLatin1Char('/') + fileName + QStringLiteral(".png"));
}

} // namespace testsupport
