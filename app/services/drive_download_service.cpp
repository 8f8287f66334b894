#include "app/services/drive_download_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "app/utils/app_dirs.h"
#include "app/services/drive_http.h"
#include "app/services/drive_upload_service.h"
#include "app/services/network_failure.h"

namespace {

QString driveMediaUrl(const QString& base, const QString& fileId)
{
    return base + QStringLiteral("/drive/v3/files/") + QString::fromLatin1(QUrl::toPercentEncoding(fileId))
        + QStringLiteral("?alt=media");
}

// Receives the body into `part` as it arrives; false when a write failed.
struct DrivePartWriter {
    QFile part;
    qint64 received = 0;
    qint64 total = 0;
    bool writeFailed = false;
    bool receiving = false; // the status was 200 and the part file is open
    DriveDownloadService::Progress progress;

    void drain(QNetworkReply* reply)
    {
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty() || writeFailed)
            return;
        if (part.write(chunk) != chunk.size()) {
            writeFailed = true;
            reply->abort();
            return;
        }
        received += chunk.size();
        if (total >= 1 && progress)
            progress(std::clamp(double(received) / double(total), 0.0, 1.0));
    }
};

QCoro::Task<QString> driveDownloadFolder(std::optional<QString> targetDir)
{
    if (targetDir && !targetDir->isEmpty()) {
        if (!QDir().mkpath(*targetDir))
            throw NetworkFailure::fromErrno(errno, QStringLiteral("create folder"), *targetDir);
        co_return *targetDir;
    }
    auto making = AppDirs::cacheSubDir(QStringLiteral("drive_downloads"));
    co_return co_await making;
}

} // namespace

std::optional<QString> DriveDownloadService::targetIn(const QString& folder, const QString& fileName)
{
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..")
        || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) || fileName.contains(QChar(0)))
        return std::nullopt;
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString target = QDir::cleanPath(root + QLatin1Char('/') + fileName);
    if (QFileInfo(target).absolutePath() != root)
        return std::nullopt;
    return target;
}

QCoro::Task<QString> DriveDownloadService::downloadToTemp(QString token, qint64 expectedSize, QString fileId,
                                                          QString fileName, Progress progress,
                                                          std::optional<QString> targetDir)
{
    auto folding = driveDownloadFolder(targetDir);
    const QString folder = co_await folding;
    const std::optional<QString> target = targetIn(folder, fileName);
    if (!target)
        throw std::runtime_error(QStringLiteral("Refused file name: %1").arg(fileName).toStdString());
    auto basing = DriveHttp::apiBase();
    const QString base = co_await basing;
    auto stalling = DriveHttp::stallTimeoutMs();
    const int stall = co_await stalling;

    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.get(DriveHttp::request(driveMediaUrl(base, fileId), token, std::min(stall, 30000)));
    auto writer = std::make_shared<DrivePartWriter>();
    writer->part.setFileName(*target + QStringLiteral(".part"));
    writer->progress = progress;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, writer, expectedSize] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200 || writer->receiving)
            return;
        writer->receiving = true;
        if (!writer->part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            writer->writeFailed = true;
            reply->abort();
            return;
        }
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        writer->total = length >= 1 ? length : expectedSize;
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, writer] {
        if (writer->receiving)
            writer->drain(reply);
    });

    std::optional<DriveReply> done;
    std::exception_ptr failure;
    try {
        if (!reply->isFinished())
            co_await qCoro(reply).waitForFinished();
        if (writer->receiving && !DriveHttp::transportFailed(*reply))
            writer->drain(reply);
        auto finishing = DriveHttp::finish(reply);
        done = co_await finishing;
    } catch (...) {
        failure = std::current_exception();
    }
    const bool complete = done && done->status == 200 && !writer->writeFailed && writer->part.flush();
    writer->part.close();
    if (!complete) {
        writer->part.remove();
        if (failure)
            std::rethrow_exception(failure);
        if (writer->writeFailed)
            throw std::runtime_error(QStringLiteral("Download failed: could not write %1").arg(fileName).toStdString());
        if (done->status == 401)
            throw std::runtime_error(DriveUploadService::kSessionExpired);
        throw std::runtime_error(
            QStringLiteral("Download failed (%1): %2").arg(done->status).arg(QString::fromUtf8(done->body)).toStdString());
    }
    // rename(2) replaces an existing file in one step.
    if (std::rename(QFile::encodeName(writer->part.fileName()).constData(), QFile::encodeName(*target).constData()) != 0) {
        const int err = errno;
        writer->part.remove();
        throw NetworkFailure::fromErrno(err, QStringLiteral("rename"), *target);
    }
    co_return *target;
}

QCoro::Task<QString> DriveDownloadService::fetchText(QString token, QString fileId)
{
    auto basing = DriveHttp::apiBase();
    const QString base = co_await basing;
    auto stalling = DriveHttp::stallTimeoutMs();
    const int stall = co_await stalling;
    QNetworkAccessManager nam;
    auto waiting = DriveHttp::finish(nam.get(DriveHttp::request(driveMediaUrl(base, fileId), token, stall)));
    const DriveReply reply = co_await waiting;
    if (reply.status != 200)
        throw std::runtime_error(QStringLiteral("Could not load script (%1)").arg(reply.status).toStdString());
    co_return QString::fromUtf8(reply.body);
}

QCoro::Task<bool> DriveDownloadService::deleteFile(QString token, QString fileId)
{
    if (fileId.isEmpty())
        co_return false;
    auto deleting = DriveHttp::deleteFile(token, fileId, 0);
    co_return co_await deleting;
}
