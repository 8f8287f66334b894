/*
 * Declares a popup playback for a file path that owns its player and hands out a view which others
 * may place in their own window.
 */
#pragma once

#include <QPointer>

#include <memory>

#include "app/widgets/popup_playback.h"

class QVideoWidget;
class VideoController;

// A local file on QtMultimedia, looping.
class LocalPlayback : public PopupPlayback {
    Q_OBJECT
public:
    explicit LocalPlayback(const QString& path, QObject* parent = nullptr);
    ~LocalPlayback() override;
    QWidget* view() override;
    void start() override;
    void play() override;
    void pause() override;
    bool isPlaying() const override;
    qint64 positionMs() const override;
    qint64 durationMs() const override;
    void seek(qint64 ms) override;
    double aspectRatio() const override;

private:
    std::unique_ptr<VideoController> player_;
    // Becomes null by itself when a parent deletes the view before this object ends.
    QPointer<QVideoWidget> view_;
};
