#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

// The app's client of the native export channel. Only the two long jobs pass a native
// failure on (as FrameForgeError); every other call answers its fallback.
class FrameForgeService {
public:
    static constexpr const char* kChannel = "com.orv.pellorin.tarnwickapp/frame_forge";
    static constexpr int kPollMs = 200;

    struct FrameForgeError : std::runtime_error {
        FrameForgeError(const QString& code, const QString& message);
        QString code;
    };
    // One extracted frame: RGBA rows, width × height × 4 bytes, as stored. A stored pixel
    // is seen `sampleAspect` times as wide as it is high (16:15 for PAL 4:3): shown, the
    // frame is width × sampleAspect wide.
    struct Frame {
        int width = 0;
        int height = 0;
        QByteArray rgba;
        int rotation = 0;
        double duration = 0;
        double sampleAspect = 1.0;
    };
    using Progress = std::function<void(double fraction)>;
    using TextureCallback = std::function<void(qint64 textureId)>;

    // Renders one export step; progress is polled every 200 ms (a tick is skipped while
    // the previous poll is unanswered, and a value below one already reported is
    // dropped). The reply map, or nothing when it is not a map.
    static QCoro::Task<std::optional<nlohmann::ordered_json>> exportStepCpp(Progress onProgress, nlohmann::ordered_json job,
                                                                            TextureCallback onPreviewTexture = {});
    using CancelTest = std::function<bool()>;
    // A conversion of one clip. While it runs (or waits behind another job) `cancelled` is
    // asked at each progress poll; once it answers true this conversion alone is stopped
    // ("cancelJob" under a key of its own), and the call raises at once. An export or
    // another conversion on the channel goes on untouched.
    static QCoro::Task<std::optional<nlohmann::ordered_json>> convertClipCpp(Progress onProgress,
                                                                             nlohmann::ordered_json conversion,
                                                                             CancelTest cancelled = {});
    static QCoro::Task<bool> mixAudio(nlohmann::ordered_json audioSources, QString outputPath, double durationSec);
    // Stops every export and conversion on the channel (and the studio preview).
    static QCoro::Task<void> cancel();
    // Stops the job sent with this "cancelKey" and no other; true when one had it.
    static QCoro::Task<bool> cancelJob(QString cancelKey);

    static QCoro::Task<std::optional<Frame>> extractFrame(QString videoPath, double timeSec = 0.0, bool forceSoftware = false);
    // Frames at most 256 on their longer side; one extraction per time when the packed
    // reply cannot be read.
    static QCoro::Task<std::vector<Frame>> extractFrames(std::vector<double> times, QString videoPath);
    // The frames of a packed list reply (count, width, height, then RGBA frames); empty
    // when it cannot be read. Frame offsets are 64-bit.
    static std::vector<Frame> unpackFrames(const QByteArray& packed);
    static inline QString lastExtractFrameError;

    static QCoro::Task<double> getPreviewTime(); // -1 when none

    // The native studio preview. None of these throws: a failure answers null, false or
    // nothing. `timeoutMs` 0 waits for the answer however long it takes.
    // The texture id of the started preview, or null (then the preview is pulled).
    static QCoro::Task<std::optional<qint64>> startPreview(nlohmann::ordered_json jobMap);
    static QCoro::Task<void> updateStudioPreview(nlohmann::ordered_json liveMap);
    static QCoro::Task<void> stopPreview();
    static QCoro::Task<bool> requestPreviewGrab(int timeoutMs = 0);
    // A pulled picture (width, height as 32-bit little-endian, then RGBA rows): half size
    // or full size.
    static QCoro::Task<std::optional<QByteArray>> getPreviewFrame();
    static QCoro::Task<std::optional<QByteArray>> getPreviewFrameFull(int timeoutMs = 0);
    // The keyed picture of a PNG in the pulled-picture layout, or null.
    static QCoro::Task<std::optional<QByteArray>> processChromaFrame(std::uint32_t keyColor, QString imagePath,
                                                                     double softness, double similarity,
                                                                     int timeoutMs = 0);
    static QCoro::Task<std::optional<QString>> ping();
    static QCoro::Task<nlohmann::ordered_json> testGL(); // {"error": text} on failure

    // The hardware reply map ({"encoders", "adapters"}) or nothing when the call failed
    // or answered something else. Never throws.
    static QCoro::Task<std::optional<nlohmann::ordered_json>> detectHardware();

    // Makes detectHardware the hardware detection of MediaCapabilitiesService.
    static void installHardwareDetector();
};
