/*
 * Copies a package file into a folder under a name derived from the project's name. copyPackage
 * runs the whole path: make the folder, let targetIn find a free name, copy, and return the path
 * used. Failures to create or copy are thrown as std::runtime_error.
 */
#include "app/screens/editor_screen/project_file_saver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#include "app/services/project_export_service.h"

namespace {
QString cleanOrDefault(const QString& projectName)
{
    // A name with nothing usable in it would otherwise give a file called just ".ntd".
    const QString clean = ProjectExportService::cleanName(projectName);
    return clean.isEmpty() ? QStringLiteral("project") : clean;
}
} // namespace

QString ProjectFileSaver::fileNameFor(const QString& projectName)
{
    return cleanOrDefault(projectName) + QStringLiteral(".ntd");
}

QString ProjectFileSaver::targetIn(const QString& folder, const QString& projectName)
{
    const QString plain = folder + QLatin1Char('/') + fileNameFor(projectName);
    if (!QFileInfo::exists(plain))
        return plain;
    qint64 ms = QDateTime::currentMSecsSinceEpoch();
    QString target;
    // The number goes up with each try, so if "project_1000.ntd" is taken the next one tested is
    // "project_1001.ntd".
    do
        target = folder + QLatin1Char('/') + cleanOrDefault(projectName) + QLatin1Char('_') + QString::number(ms++)
                 + QStringLiteral(".ntd");
    while (QFileInfo::exists(target));
    return target;
}

QString ProjectFileSaver::copyPackage(const QString& packagePath, const QString& folder, const QString& projectName)
{
    // mkpath also succeeds when the folder is already there; the copy below does not create
    // missing folders.
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("Cannot create the folder " + folder).toStdString());
    const QString target = targetIn(folder, projectName);
    // QFile::copy never overwrites, so a file that appeared meanwhile is kept too.
    QFile source(packagePath);
    if (!source.copy(target))
        throw std::runtime_error(("Cannot copy the project to " + target + ": " + source.errorString()).toStdString());
    return target;
}
