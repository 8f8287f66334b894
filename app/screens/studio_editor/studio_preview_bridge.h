#pragma once
// The application side of the native studio preview for one composite screen: starts
// and restarts the engine with the job map (restart requests during a start coalesce
// into one more pass), waits until it runs, pushes the live map, pulls pictures when
// there is no texture, keeps a still foreground alive, and stops it on dispose.
// UI-free: the screen listens to changed() and reads the state back.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QTimer>

#include <qcoro/qcorofwd.h>

#include <functional>
#include <optional>

struct StudioEditorModel;

class StudioPreviewBridge : public QObject {
    Q_OBJECT
public:
    using Sleep = std::function<QCoro::Task<void>(int ms)>;
    static constexpr int kConfirmAttempts = 160;
    static constexpr int kConfirmWaitMs = 75;

    explicit StudioPreviewBridge(StudioEditorModel& model, QObject* parent = nullptr);
    ~StudioPreviewBridge() override;

    // The waits of the start confirmation (a timer by default; tests shorten them).
    void setSleep(Sleep sleep) { sleep_ = std::move(sleep); }
    void setCanvas(QSize canvas) { canvas_ = canvas; }
    QSize canvas() const;

    // The restartable start; a request during a running start makes it run once more.
    QCoro::Task<void> startPreview();
    // The same, not awaited (errors are logged).
    void requestStart();
    // Sends the live map to a running preview (not awaited).
    void pushLive();
    // The same, awaited.
    QCoro::Task<void> pushLiveNow();
    // Stops every timer and the engine preview; nothing runs afterwards.
    void dispose();
    bool disposed() const { return disposed_; }

    std::optional<qint64> textureId() const { return textureId_; }
    const QImage& frame() const { return frame_; }
    bool loading() const { return loading_; }
    bool starting() const { return starting_; }

    // A pulled picture in the engine's layout, or a null image when it is short or empty.
    static QImage decodePulled(const QByteArray& bytes);

signals:
    void changed();

private:
    QCoro::Task<void> runStartLoop();
    QCoro::Task<void> confirmLive();
    QCoro::Task<void> pollFrame();
    QCoro::Task<void> ensureVoidBg();
    void startFramePoller();
    void startImageKeepAlive();
    void setLoading(bool on);

    StudioEditorModel& m_;
    Sleep sleep_;
    QSize canvas_;
    std::optional<qint64> textureId_;
    QImage frame_;
    bool loading_ = false;
    bool starting_ = false;
    bool restartPending_ = false;
    bool frameInFlight_ = false;
    bool disposed_ = false;
    int framePollCount_ = 0;
    QTimer pollTimer_;
    QTimer keepAlive_;
    QString ownVoidBg_;
};
