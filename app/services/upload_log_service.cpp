/*
 * Keeps a text file per project with the issues found while preparing an upload and the failures
 * that came later. write composes a new text, append adds a line to what read returns, and both
 * store the whole text through saveUploadLog. Since append reads and then replaces, calls for one
 * project must follow one another.
 */
#include "app/services/upload_log_service.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "app/utils/app_dirs.h"

namespace {

const QString kUploadLogBullet = QStringLiteral("\u2022 ");

void saveUploadLog(const QString& projectId, const QString& text)
{
    // QSaveFile does not create missing folders.
    if (!QDir().mkpath(UploadLogService::folder())) {
        qWarning().noquote() << "[UploadLog] cannot create" << UploadLogService::folder();
        return;
    }
    QSaveFile file(UploadLogService::path(projectId));
    // The old log stays until commit succeeds; leaving earlier drops the temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        qWarning().noquote() << "[UploadLog] cannot write" << file.fileName() << file.errorString();
}

} // namespace

QString UploadLogService::safeId(const QString& projectId)
{
    // Different ids can share a log: "a/b" and "a.b" both become "a_b".
    QString out = projectId;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
        if (!keep)
            c = QLatin1Char('_');
    }
    return out;
}

QString UploadLogService::folder()
{
    return AppDirs::files() + QStringLiteral("/tarnwick_upload_logs");
}

QString UploadLogService::path(const QString& projectId)
{
    return folder() + QLatin1Char('/') + safeId(projectId) + QStringLiteral(".log");
}

void UploadLogService::write(const QString& projectId, const QString& title, const QStringList& issues,
                             const QString& modeLabel, const QString& when)
{
    // Both values go into one arg call, so a "%2" inside the title stays plain text.
    QString text = QStringLiteral("Upload log\nProject: %1\nWhen: %2\n").arg(title, when);
    text += modeLabel.isEmpty() ? QStringLiteral("\n") : QStringLiteral("Mode: ") + modeLabel + QLatin1Char('\n');
    text += QString(40, QLatin1Char('-')) + QLatin1Char('\n');
    if (issues.isEmpty())
        text += QStringLiteral("Completed with no issues.\n");
    for (const QString& issue : issues)
        text += kUploadLogBullet + issue + QLatin1Char('\n');
    saveUploadLog(projectId, text);
}

void UploadLogService::append(const QString& projectId, const QString& text)
{
    saveUploadLog(projectId, read(projectId) + kUploadLogBullet + text + QLatin1Char('\n'));
}

QString UploadLogService::read(const QString& projectId)
{
    QFile file(path(projectId));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool UploadLogService::has(const QString& projectId)
{
    return QFile::exists(path(projectId));
}
