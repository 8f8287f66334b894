#pragma once

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>

#include "support/event_wait.h"
#include "support/png_file.h"
#include "support/test_paths.h"

namespace testsupport {

// On a real X server: the whole screen as the server shows it, as
// <build>/screenshots/<fileName>_root.png (windows of their own and their stacking
// included, which a widget's own picture leaves out). What the application queued is
// drawn first, and the screen is read on the toolkit's own connection to the server,
// after every drawing request it sent: no wait for the server to catch up, which a
// separate grabbing program needed. Off X it does nothing and answers true.
inline bool saveRootShot(const QString& fileName)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    const QString dir = QString::fromStdString((buildDir() / "screenshots").string());
    QDir().mkpath(dir);
    drawQueued();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
    // The encoding was most of the shot's cost (see writePng).
    return !shot.isNull() && writePng(shot.toImage(), dir + QLatin1Char('/') + fileName + QStringLiteral("_root.png"));
}

} // namespace testsupport
