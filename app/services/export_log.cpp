/*
 * Keeps one text file per run, with the current path held in a process-wide string that every
 * append reads. clear() has to come first: while that string is empty, lines and diagnostics are
 * dropped from the file, though log() still reaches the console and the session log. The file is
 * opened and closed again for each append, so no handle stays open between calls.
 */
#include "app/services/export_log.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "app/utils/app_dirs.h"
#include "app/services/smart_logger.h"

namespace {

QString& current()
{
    static QString path;
    return path;
}

void append(const QByteArray& bytes)
{
    if (current().isEmpty())
        return;
    QFile f(current());
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(bytes);
}

void pruneOldFiles()
{
    const QStringList files = ExportLog::listLogFiles();
    // The list is newest first, so with seven files indexes 5 and 6 are removed. A file that
    // cannot be deleted ends the pass.
    for (qsizetype i = ExportLog::kKeep; i < files.size(); ++i)
        if (!QFile::remove(files[i]))
            return;
}

} // namespace

QString ExportLog::logDir()
{
    return AppDirs::files() + QStringLiteral("/export_logs");
}

QString ExportLog::currentFile()
{
    return current();
}

bool ExportLog::clear()
{
    if (!QDir().mkpath(logDir()))
        return false;
    const QString stem = logDir() + QStringLiteral("/export_")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString path = stem + QStringLiteral(".txt");
    // A second run within the same second gets its own file.
    for (int n = 2; QFile::exists(path); ++n)
        path = stem + QStringLiteral("_%1.txt").arg(n);
    QFile f(path);
    // NewOnly makes the open fail if the file has appeared since the exists() check, so another
    // run's log is not truncated.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    f.close();
    current() = path;
    pruneOldFiles();
    return true;
}

void ExportLog::write(const QString& line)
{
    append((QStringLiteral("[") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            + QStringLiteral("] ") + line + QLatin1Char('\n'))
               .toUtf8());
}

void ExportLog::writeDiagnostics(const nlohmann::ordered_json& diagnostics)
{
    append(QByteArray("\n========== DIAGNOSTICS ==========\n") + QByteArray::fromStdString(diagnostics.dump(2)) + '\n');
}

QStringList ExportLog::listLogFiles()
{
    QStringList files;
    for (const QFileInfo& fi : QDir(logDir()).entryInfoList(QDir::Files))
        if (fi.filePath().endsWith(QLatin1String(".txt")))
            files << fi.filePath();
    // The stamp has a fixed width, so descending text order is newest first; "_" sorts above ".",
    // which puts "_2.txt" before the plain name.
    std::sort(files.begin(), files.end(), std::greater<QString>());
    return files;
}

void ExportLog::log(const QString& text)
{
    qInfo().noquote() << "[Export] " + text;
    write(text);
    SmartLogger::info(QStringLiteral("Export"), text);
}

void ExportLog::resetForTesting()
{
    current().clear();
}
