#include "app/utils/file_sha256.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <QCryptographicHash>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

std::optional<QString> FileSha256::of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return QString::fromLatin1(hash.result().toHex());
}

QCoro::Task<std::optional<QString>> FileSha256::onWorker(QString path)
{
    auto future = QtConcurrent::run([path] { return of(path); });
    co_return co_await future;
}
