#pragma once

#include <QMap>
#include <QPointer>
#include <QString>

#include "app/widgets/frame_view.h"
#include "app/widgets/popup_playback.h"

struct _GstElement;
class QTimer;

// A looping network player over GStreamer's playbin that sends the given request
// headers (the HTTP source's "extra-headers"); pictures arrive through an appsink.
// Header values may carry tokens: they are never written to any log.
class HeaderVideoPlayer : public PopupPlayback {
    Q_OBJECT
public:
    HeaderVideoPlayer(const QString& url, const QMap<QString, QString>& headers, QObject* parent = nullptr);
    ~HeaderVideoPlayer() override;
    QWidget* view() override { return view_; }
    void start() override;
    void play() override;
    void pause() override;
    bool isPlaying() const override { return playing_; }
    qint64 positionMs() const override;
    qint64 durationMs() const override;
    void seek(qint64 ms) override;
    double aspectRatio() const override;

private:
    void pollBus();
    static void onSourceSetup(_GstElement* playbin, _GstElement* source, void* self);

    _GstElement* pipeline_ = nullptr;
    QMap<QString, QString> headers_;
    QPointer<FrameView> view_;
    QTimer* busTimer_ = nullptr;
    bool playing_ = false;
};
