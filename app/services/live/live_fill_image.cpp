#include "app/services/live/live_fill_image.h"

#include "app/utils/app_dirs.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

std::optional<QString> LiveFillImage::optimizeNow(const QString& path, const QString& folder)
{
    const QFileInfo source(path);
    if (path.isEmpty() || !source.isFile() || source.size() <= 0 || source.size() > kMaxBytes || folder.isEmpty())
        return std::nullopt;
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).left(8).toHex();
    const QString name = QStringLiteral("fill_%1_%2_%3.png")
                             .arg(QString::fromLatin1(hash))
                             .arg(source.size())
                             .arg(source.lastModified().toSecsSinceEpoch());
    const QString target = QDir(folder).filePath(name);
    if (QFileInfo(target).size() > 0)
        return target;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > kMaxSide)
        reader.setScaledSize(size.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (std::max(image.width(), image.height()) > kMaxSide)
        image = image.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!QDir().mkpath(folder))
        return std::nullopt;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG") || !out.commit())
        return std::nullopt;
    return target;
}

QCoro::Task<std::optional<QString>> LiveFillImage::optimize(QString path)
{
    const QString folder = QDir(AppDirs::files()).filePath(QStringLiteral("live_fill_img"));
    QFuture<std::optional<QString>> work = QtConcurrent::run([path, folder] { return optimizeNow(path, folder); });
    std::optional<QString> copy = co_await work;
    co_return copy;
}
