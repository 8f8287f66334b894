#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

#include "support/test_paths.h"

namespace testsupport {

// Runs the event loop until `done` answers true or `ms` passed; the last answer.
inline bool waitUntil(const std::function<bool()>& done, int ms = 30000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Runs the event loop for `ms` milliseconds.
inline void spin(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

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
