#pragma once

#include <QObject>
#include <QString>

class QWidget;

// One looping player as the video popup drives it: a local file on QtMultimedia, or a
// network source with request headers on our own GStreamer player.
class PopupPlayback : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The picture; owned by the caller's layout once taken.
    virtual QWidget* view() = 0;
    virtual void start() = 0; // looping play from the beginning
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
    virtual qint64 positionMs() const = 0;
    virtual qint64 durationMs() const = 0;
    virtual void seek(qint64 ms) = 0;
    // Width / height of the picture; 0 while unknown.
    virtual double aspectRatio() const = 0;
Q_SIGNALS:
    void changed();
    void failed(const QString& reason);
};
