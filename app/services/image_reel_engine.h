#pragma once
// The application's client of the native image reel engine: a live preview drawn into
// a texture, and renders to MP4. Preview calls pass the engine's errors on to the
// caller; an export never fails towards its caller, it ends in a ReelExportResult.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct ReelImage;

struct ReelPreviewStart {
    std::int64_t textureId = 0;
    double totalDurationSec = 0.0; // the engine's plain sum of the durations
};

struct ImageReelEngineState {
    double currentTimeSec = 0.0;
    int currentImageIndex = 0;
    bool isPlaying = false;
    double totalDurationSec = 0.0;
    bool operator==(const ImageReelEngineState&) const = default;
};

struct ReelExportResult {
    bool success = false;
    bool cancelled = false;
    QString error;
};

// One export run: its result arrives once; cancel asks the run to stop at its next poll.
class ReelExportHandle {
public:
    struct Run;
    explicit ReelExportHandle(std::shared_ptr<Run> run) : run_(std::move(run)) {}
    QCoro::Task<ReelExportResult> result() const;
    void cancel() const;
    bool finished() const;

private:
    std::shared_ptr<Run> run_;
};

class ImageReelEngine {
public:
    static constexpr const char* kChannel = "com.orv.pellorin.tarnwickapp/image_reel_engine";
    static constexpr int kExportPollMs = 150;
    // The period an export polls its status with, kExportPollMs unless set: a status call
    // unanswered for one period counts as a failed poll. Tests of the give-up bound set a
    // short one, so forty silent polls do not take twelve seconds.
    static int exportPollMs();
    static void setExportPollMs(int ms);
    // Consecutive failed or empty status replies after which an export gives up.
    static constexpr int kExportMaxFailedPolls = 40;

    static QCoro::Task<ReelPreviewStart> startPreview(const std::vector<ReelImage>& images, int outW, int outH,
                                                      double transitionDurSec);
    static QCoro::Task<void> pause();
    static QCoro::Task<void> resume();
    static QCoro::Task<void> seekTo(double seconds);
    static QCoro::Task<void> setKeyframes(int imageIndex, const ReelImage& image);
    static QCoro::Task<void> stopPreview();
    static QCoro::Task<ImageReelEngineState> queryState();

    // onProgress gets a fraction 0..1.
    static ReelExportHandle exportToMp4(const std::vector<ReelImage>& images, int outW, int outH,
                                        double transitionDurSec, const QString& outputPath, std::int64_t bitrate,
                                        std::function<void(double)> onProgress);
};
