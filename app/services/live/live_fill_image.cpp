#include "app/services/live/live_fill_image.h"

#include "app/utils/app_dirs.h"
#include "app/utils/fnv1a32.h"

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

#include <algorithm>
#include <cmath>

std::optional<QString> LiveFillImage::optimizeNow(const QString& path, const QString& folder)
{
    const QFileInfo source(path);
    if (path.isEmpty() || !source.isFile() || source.size() < 1 || source.size() > kMaxBytes || folder.isEmpty())
        return std::nullopt;
    const QString name = QStringLiteral("fill_%1_%2_%3.png")
                             .arg(fnv1a32(path.toUtf8()))
                             .arg(source.size())
                             .arg(source.lastModified().toMSecsSinceEpoch());
    if (!QDir().mkpath(folder))
        return std::nullopt;
    const QString target = QDir(folder).filePath(name);
    // Copies are written under a temporary name and renamed, so one that exists is whole.
    if (QFileInfo(target).size() > 0)
        return target;
    // Read from the file, not into memory first; the content decides the format (a text
    // file named .png is refused) and Qt's allocation limit refuses pictures that claim
    // more pixels than memory allows.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid() || size.width() < 1 || size.height() < 1)
        return std::nullopt;
    // Phone photos carry their turn in a tag: the target is the upright size.
    if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        size.transpose();
    const double f = std::clamp(double(kMaxSide) / std::max(size.width(), size.height()), 0.0, 1.0);
    const QSize targetSize(std::clamp(int(std::lround(size.width() * f)), 1, kMaxSide),
                           std::clamp(int(std::lround(size.height() * f)), 1, kMaxSide));
    if (targetSize != size) {
        // The reader scales before it turns the picture.
        reader.setScaledSize(reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)
                                 ? targetSize.transposed()
                                 : targetSize);
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (image.size() != targetSize)
        image = image.scaled(targetSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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
