/*
 * Orders a camera's offered formats by closeness to the request and tries them until a picture
 * comes, the camera is busy or a stop is asked. The score puts size before format kind, and the
 * sorted list feeds a fixed sequence: an exact match, the driver's own format at that size, the
 * first three sorted offers, then the camera's default. Without a requested size the default moves
 * to the front. The tries share one time budget, and the caller's callbacks supply the clock and
 * the actual attempt.
 */
#include "live/capture/camera_format_choice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tarnwicklive {

namespace {

constexpr int64_t kCamBudgetMs = 4500;
constexpr int64_t kCamMinRemainingMs = 400;

// Lower is better. A raw kind with k = 0 ranks 0 when fast enough, ahead of Mjpeg at 7, but 8 when
// too slow, behind it. An unknown rate or no requested rate counts as fast enough; Mjpeg's rate is
// not looked at.
int camFormatRank(const CameraFormatOffer& offer, int fps)
{
    if (offer.kind == CameraFrameKind::Mjpeg)
        return 7;
    const int k = static_cast<int>(offer.kind) - 1;
    const bool fastEnough = fps <= 0 || offer.maxFps <= 0.0 || offer.maxFps + 0.01 >= double(fps);
    return fastEnough ? k : 8 + k;
}

bool camFormatUsable(CameraFrameKind kind)
{
    return isRawCameraFrameKind(kind) || kind == CameraFrameKind::Mjpeg;
}

} // namespace

// For 1280x720 an exact offer scores just its rank. 640x480 is 614400 pixels off and scores
// (614400 + 1000000000) * 100 + rank. The penalty puts an equal pixel count in another shape, such
// as 960x960, behind an exact match, and the factor 100 leaves the rank to settle ties in size.
int64_t cameraFormatScore(const CameraFormatOffer& offer, int width, int height, int fps)
{
    const int64_t pixels = int64_t(offer.width) * offer.height;
    const int64_t wanted = int64_t(width) * height;
    const int64_t penalty = offer.width == width && offer.height == height ? 0 : 1000000000LL;
    return (std::llabs(pixels - wanted) + penalty) * 100 + camFormatRank(offer, fps);
}

std::vector<CameraFormatOffer> sortCameraFormats(const std::vector<CameraFormatOffer>& offers, int width, int height,
                                                 int fps)
{
    std::vector<CameraFormatOffer> list;
    for (const CameraFormatOffer& o : offers)
        if (camFormatUsable(o.kind) && o.width > 0 && o.height > 0)
            list.push_back(o);
    // After each pass of i the best remaining offer stands at i. Equal scores are not swapped with
    // each other, but swaps with others can still change their order. With a size of 0 x 0 the
    // smallest pictures come first, as the wanted pixel count is 0.
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j)
            if (cameraFormatScore(list[j], width, height, fps) < cameraFormatScore(list[i], width, height, fps))
                std::swap(list[i], list[j]);
    return list;
}

CameraFormatOutcome runCameraFormatChoice(const std::vector<CameraFormatOffer>& offers, int width, int height,
                                          int fps, const CameraFormatRun& run)
{
    const std::vector<CameraFormatOffer> sorted = sortCameraFormats(offers, width, height, fps);
    const int64_t deadline = run.clockMs() + kCamBudgetMs;
    // Never negative, so a late clock gives a timeout of 0.
    auto remaining = [&] { return std::max<int64_t>(0, deadline - run.clockMs()); };
    CameraFormatOutcome outcome;

    // False when the search is over (a picture came, the camera is busy, or stop).
    auto attempt = [&](CameraFrameKind kind, int w, int h, int64_t timeoutMs) {
        const CameraAttemptResult r = run.attempt(kind, w, h, int(timeoutMs));
        if (r == CameraAttemptResult::NoPicture)
            std::fprintf(stderr, "[LiveCam/DShow] %s: no picture in %d ms \xe2\x80\x94 trying another format\n",
                         cameraFrameKindName(kind), int(timeoutMs));
        if (r == CameraAttemptResult::Delivered || r == CameraAttemptResult::Busy || r == CameraAttemptResult::Stopped) {
            // Written only for a result that ends the search; otherwise outcome keeps its
            // defaults.
            outcome = {r, kind, w, h};
            return false;
        }
        return true;
    };
    auto stopped = [&] { return run.shouldStop && run.shouldStop(); };

    if (width <= 0 || height <= 0) {
        // No size asked: the camera's own default comes first.
        std::fprintf(stderr, "[LiveCam/DShow] falling back to whatever this camera will give\n");
        if (!attempt(CameraFrameKind::Any, 0, 0, std::min<int64_t>(1500, remaining())))
            return outcome;
    } else if (!sorted.empty() && sorted[0].width == width && sorted[0].height == height) {
        const CameraFormatOffer& best = sorted[0];
        std::fprintf(stderr, "[LiveCam/DShow] trying %s %dx%d\n", cameraFrameKindName(best.kind), best.width, best.height);
        if (!attempt(best.kind, best.width, best.height, std::min<int64_t>(1500, remaining())))
            return outcome;
    }
    if (!stopped() && remaining() > kCamMinRemainingMs && width > 0 && height > 0) {
        std::fprintf(stderr, "[LiveCam/DShow] trying the driver's own format at the requested size %dx%d\n", width, height);
        if (!attempt(CameraFrameKind::Any, width, height, std::min<int64_t>(1500, remaining())))
            return outcome;
    }
    // If the two tries above used their full 1500 ms each, 1500 ms are left; one try here takes
    // 1200, and the remaining 300 are below the 400 ms minimum, which ends the loop and also skips
    // the final fallback.
    for (size_t i = 0; i < sorted.size() && i < 3; ++i) {
        if (stopped() || remaining() < kCamMinRemainingMs)
            break;
        const CameraFormatOffer& c = sorted[i];
        std::fprintf(stderr, "[LiveCam/DShow] trying %s %dx%d\n", cameraFrameKindName(c.kind), c.width, c.height);
        if (!attempt(c.kind, c.width, c.height, std::min<int64_t>(1200, remaining())))
            return outcome;
    }
    // Needs a requested size because without one the default was already tried first. As the last
    // resort it gets all the time left.
    if (!stopped() && remaining() > kCamMinRemainingMs && width > 0 && height > 0) {
        std::fprintf(stderr, "[LiveCam/DShow] falling back to whatever this camera will give\n");
        if (!attempt(CameraFrameKind::Any, 0, 0, remaining()))
            return outcome;
    }
    if (stopped())
        outcome.result = CameraAttemptResult::Stopped;
    return outcome;
}

} // namespace tarnwicklive
