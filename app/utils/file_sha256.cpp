/*
 * Hashes a file piece by piece, so memory use stays at one buffer whatever the file's size. The
 * worker variant runs the same loop on a pool thread and only changes how progress travels: each
 * report is posted to the context object's event loop.
 */
#include "app/utils/file_sha256.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <QCryptographicHash>
#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

std::optional<QString> FileSha256::of(const QString& path, const Progress& progress, const std::atomic<bool>* stop)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const std::int64_t total = file.size();
    std::int64_t done = 0;
    // Starting at -1 lets 0 percent be reported. A file of 300 MiB read in full 1 MiB pieces takes
    // 300 reads but gives 101 reports, 0 to 100.
    std::int64_t told = -1;
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (;;) {
        if (stop && stop->load())
            return std::nullopt;
        const qint64 got = file.read(piece.data(), piece.size());
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        hash.addData(QByteArrayView(piece.constData(), got));
        done += got;
        const std::int64_t percent = total > 0 ? done * 100 / total : 100;
        if (progress && percent != told) {
            told = percent;
            progress(done, total);
        }
    }
    return QString::fromLatin1(hash.result().toHex());
}

QCoro::Task<std::optional<QString>> FileSha256::onWorker(QString path, QObject* context, Progress progress,
                                                         std::shared_ptr<std::atomic<bool>> stop)
{
    Progress posted;
    if (context && progress) {
        QPointer<QObject> guard(context);
        posted = [guard, progress](std::int64_t done, std::int64_t total) {
            if (guard)
                QMetaObject::invokeMethod(guard.data(), [progress, done, total] { progress(done, total); },
                                          Qt::QueuedConnection);
        };
    }
    // The lambda holds its own copies, so the path, the callback and the shared stop flag outlive
    // the caller's while the worker runs.
    auto future = QtConcurrent::run([path, posted, stop] { return of(path, posted, stop.get()); });
    co_return co_await future;
}
