/*
 * Decodes pictures to at most kDecodeWidth across on a thread pool and keeps them in a
 * least-recently-used cache limited by bytes. picture() answers from the cache, or starts a decode
 * and returns nothing; the result is posted back to this object's thread, stored and announced
 * with ready(), after which a caller can ask again. entries_, uses_ and bytes_ must change
 * together, as each entry holds its position in uses_, whose front is the least recently used.
 */
#include "app/screens/live_studio/sources/media_thumbs.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>
#include <QThreadPool>

#include <algorithm>

MediaThumbs& MediaThumbs::instance()
{
    // Never destroyed: decodes still queued at exit must not find a dead object.
    static MediaThumbs* thumbs = new MediaThumbs();
    return *thumbs;
}

MediaThumbs::MediaThumbs() : pool_(new QThreadPool(this))
{
    pool_->setMaxThreadCount(kDecodesAtOnce);
}

QImage MediaThumbs::decode(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Scaled while decoding (much less work for a large photo) unless the file asks for a
    // quarter turn, where the reader's size is the unturned one.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    // The 64-bit product avoids overflow, and the floor of 1 keeps a very wide, flat picture from
    // getting a height of 0.
    if (size.isValid() && !turned && size.width() > kDecodeWidth)
        reader.setScaledSize(QSize(kDecodeWidth, std::max(1, int(qint64(size.height()) * kDecodeWidth / size.width()))));
    QImage image = reader.read();
    // Catches what was not scaled while decoding: turned pictures and files whose size the reader
    // could not tell beforehand.
    if (!image.isNull() && image.width() > kDecodeWidth)
        image = image.scaledToWidth(kDecodeWidth, Qt::SmoothTransformation);
    return image;
}

std::optional<QImage> MediaThumbs::picture(const QString& path)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    const auto found = entries_.find(path);
    if (found != entries_.end() && found->modified == modified) {
        // Moves the hit to the recent end; splice() keeps the iterator stored in the entry valid.
        uses_.splice(uses_.end(), uses_, found->use);
        return found->image;
    }
    if (decoding_.contains(path))
        return std::nullopt;
    decoding_.insert(path);
    QPointer<MediaThumbs> self(this);
    const quint64 generation = generation_;
    QThreadPool* pool = pool_;
    // Nothing waits for the decode: its end is posted back to the thumbnails.
    pool->start([self, path, modified, generation] {
        QImage image = decode(path);
        QMetaObject::invokeMethod(
            self.data(),
            [self, path, modified, generation, image = std::move(image)]() mutable {
                if (!self || self->generation_ != generation)
                    return;
                self->decoding_.remove(path);
                // A failed decode is stored as a null image too, so an unreadable file is not
                // decoded again on every call.
                self->store(path, modified, std::move(image));
                emit self->ready(path);
            },
            Qt::QueuedConnection);
    });
    return std::nullopt;
}

void MediaThumbs::store(const QString& path, const QDateTime& modified, QImage image)
{
    const auto old = entries_.find(path);
    if (old != entries_.end()) {
        bytes_ -= old->image.sizeInBytes();
        uses_.erase(old->use);
        entries_.erase(old);
    }
    bytes_ += image.sizeInBytes();
    uses_.push_back(path);
    entries_.insert(path, Entry{modified, std::move(image), std::prev(uses_.end())});
    trim();
}

void MediaThumbs::trim()
{
    // The last entry stays even if it alone exceeds the limit, so store() never evicts the picture
    // it has just added.
    while (bytes_ > kCacheBytes && uses_.size() > 1) {
        const auto it = entries_.find(uses_.front());
        uses_.pop_front();
        if (it != entries_.end()) {
            bytes_ -= it->image.sizeInBytes();
            entries_.erase(it);
        }
    }
}

void MediaThumbs::clearForTesting()
{
    // Raised before waiting, so results already posted by finished decodes are dropped when they
    // arrive.
    ++generation_;
    pool_->waitForDone();
    entries_.clear();
    uses_.clear();
    decoding_.clear();
    bytes_ = 0;
}
