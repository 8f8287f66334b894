#pragma once
// The pictures of the media library's tiles: decoded on a worker at a fixed width, turned
// the way the file says, kept by path and modification time, and handed out once ready.
// A tile asks when it paints, so only the tiles in view cost a decode. A file that cannot
// be decoded gives an empty picture. One object for the process, on the UI loop.

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <list>
#include <optional>

class QThreadPool;

class MediaThumbs : public QObject {
    Q_OBJECT
public:
    static constexpr int kDecodeWidth = 360;
    static constexpr int kDecodesAtOnce = 2;
    // Decoded pictures kept, by their bytes; the least recently asked go first.
    static constexpr qint64 kCacheBytes = qint64(96) << 20;

    static MediaThumbs& instance();

    // The picture when decoded (a null image when it failed); none while it is made,
    // in which case a decode is started and `ready` follows.
    std::optional<QImage> picture(const QString& path);
    // Runs `decode` of `path` on the calling thread (what the worker runs).
    static QImage decode(const QString& path);

    qint64 cachedBytes() const { return bytes_; }
    void clearForTesting();

signals:
    void ready(const QString& path);

private:
    MediaThumbs();

    struct Entry {
        QDateTime modified;
        QImage image;
        std::list<QString>::iterator use;
    };
    void store(const QString& path, const QDateTime& modified, QImage image);
    void trim();

    QThreadPool* pool_;
    QHash<QString, Entry> entries_;
    std::list<QString> uses_;
    QSet<QString> decoding_;
    qint64 bytes_ = 0;
    quint64 generation_ = 0;
};
