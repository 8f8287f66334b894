#pragma once
// The client of the preview live engine: one session for the whole process, shared by
// the desk's Preview monitor and the 3D studio workspace (whichever stops it stops it
// for both). It renders a scene into its own texture without streaming or recording.
// It calls only the methods the preview engine serves, with the argument keys of the
// program wrappers of the same name, and like them never lets a failure escape.
// Layer and window-shape calls are dropped while the session is stopped, so a replay
// cannot reach an engine that is not there.

#include <qcoro/qcorofwd.h>

#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/encodable_value.h"

class QByteArray;

class LivePreviewSession {
public:
    static constexpr const char* kChannel = "com.orv.pellorin.tarnwickapp/live_stream_preview";
    static LivePreviewSession& instance();

    struct FrameStatus {
        int positionMs = 0;
        int durationMs = 0;
        bool paused = false;
    };

    // Texture of the preview picture while the engine runs; nothing while stopped.
    std::optional<std::int64_t> textureId() const { return textureId_; }

    // Starts the engine unless it runs (then its texture at once, whatever the sizes).
    // `extra` entries go on top of width, height, fps and frontCamera (false). Callers
    // arriving while a start is under way share its answer: one engine start is sent.
    QCoro::Task<std::optional<std::int64_t>> start(int fps, int height, int width,
                                                   engine::EncodableMap extra = {});
    // Forgets the texture first, so gated calls stop at once, then stops the engine.
    QCoro::Task<void> stop();
    QCoro::Task<void> setIdle(bool idle);

    // ---- Scene and layers ----
    QCoro::Task<void> setScene(QString sceneJson);
    QCoro::Task<void> setLayoutOnly(bool on);
    // One channel-graphics message of the program, replayed or mirrored (only while started).
    QCoro::Task<void> layer(QString method, engine::EncodableMap arguments);
    QCoro::Task<void> setStickers(QString sceneId, QString stickersJson);
    QCoro::Task<void> setFrame(std::optional<QString> path, bool chroma = true, std::int64_t color = 0xFF00FF00,
                               double threshold = 0.3, double softness = 0.05, double spill = 0.5,
                               double clipBlack = 0.0, double clipWhite = 1.0);
    // x, y, width, height; nothing sends the whole canvas, fewer than four numbers send nothing.
    QCoro::Task<void> setFrameRect(std::optional<std::vector<std::optional<double>>> rect);
    QCoro::Task<void> setSceneBackground(std::int64_t color, std::optional<QString> path);
    QCoro::Task<void> previewAd(int index, int durMs);
    // Window shape (only while started).
    QCoro::Task<void> setWindowReflection(int win, std::optional<engine::EncodableMap> reflection);
    QCoro::Task<void> setWindowPin(int win, std::vector<double> pin);
    QCoro::Task<void> updateWindowRotation(int win, double degrees);
    QCoro::Task<void> setWindowBoxRotation(int win, double degrees);
    QCoro::Task<void> updateWindowTransform(int win, double scale, double offX, double offY, double alpha,
                                            int srcFit, double stretchX, double stretchY);
    QCoro::Task<void> setWindowMonitor(int win, bool on);
    QCoro::Task<void> setWindowPaused(int win, bool paused);

    // ---- Frame playback and pictures ----
    QCoro::Task<void> setFramePaused(bool paused);
    QCoro::Task<void> seekFrame(double fraction);
    QCoro::Task<std::optional<FrameStatus>> frameStatus();
    // The keyed areas of the frame, found by the engine and polled every 16 ms (25 polls).
    QCoro::Task<std::vector<QRectF>> frameSlots();
    // The preview picture as a raw frame; nothing while stopped.
    QCoro::Task<std::optional<QByteArray>> grabPreview();
    // ARGB of the picture at (x, y), fractions 0..1; nothing for 0 or any failure.
    QCoro::Task<std::optional<std::uint32_t>> pickColor(double x, double y);

    static std::optional<FrameStatus> parseFrameStatus(const QString& text);

private:
    struct StartInFlight;
    QCoro::Task<void> send(QString method, engine::EncodableValue arguments = {});
    QCoro::Task<void> sendWhileStarted(QString method, engine::EncodableValue arguments);

    std::optional<std::int64_t> textureId_;
    std::shared_ptr<StartInFlight> starting_;
    // Counts stops, so a start answered after a stop is not taken for a running engine.
    std::uint64_t stops_ = 0;
};
