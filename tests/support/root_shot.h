#pragma once

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QString>

#include "support/event_wait.h"
#include "support/test_paths.h"

namespace testsupport {

// On a real X server: the whole screen as the server shows it, as
// <build>/screenshots/<fileName>_root.png (windows of their own and their stacking
// included, which a widget's own picture leaves out). Off X it does nothing and answers
// true.
inline bool saveRootShot(const QString& fileName)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    const QString dir = QString::fromStdString((buildDir() / "screenshots").string());
    QDir().mkpath(dir);
    spin(150);
    return QProcess::execute(QStringLiteral("/usr/bin/import"),
                             {QStringLiteral("-window"), QStringLiteral("root"), dir + QLatin1Char('/') + fileName + QStringLiteral("_root.png")})
        == 0;
}

} // namespace testsupport
