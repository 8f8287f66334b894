#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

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

// Saves a picture of the widget as <build>/screenshots/<fileName>.png.
inline bool saveShot(QWidget* w, const QString& fileName)
{
    const QString dir = QString::fromStdString((buildDir() / "screenshots").string());
    QDir().mkpath(dir);
    spin(80);
    const QImage image = w->grab().toImage();
    return !image.isNull() && image.save(dir + QLatin1Char('/') + fileName + QStringLiteral(".png"));
}

} // namespace testsupport
