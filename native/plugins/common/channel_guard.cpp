/*
 * Keeps exceptions and unreasonable numbers from channel calls away from the code around them.
 * runGuardedCall shares the call's result between the handler and itself, so a handler that throws
 * after taking its result still leaves something to answer with. The other two functions check
 * numbers before use: one words a refusal for a picture size, the other forces a double into a
 * finite range.
 */
#include "plugins/common/channel_guard.h"

#include <cmath>
#include <cstdio>
#include <exception>

namespace tarnwick {

namespace {

// Forwards every answer to the one result the guard keeps, so the guard can still answer
// after the handler moved its result away.
class SharedMethodResult : public engine::MethodResult {
public:
    explicit SharedMethodResult(std::shared_ptr<engine::MethodResult> target) : target_(std::move(target)) {}

protected:
    void successInternal(const engine::EncodableValue& value) override { target_->success(value); }
    void errorInternal(const std::string& code, const std::string& message,
                       const engine::EncodableValue& details) override
    {
        target_->error(code, message, details);
    }
    void notImplementedInternal() override { target_->notImplemented(); }

private:
    std::shared_ptr<engine::MethodResult> target_;
};

void answerFailedCall(engine::MethodResult& result, const char* tag, const char* code,
                      const std::string& method, const char* reason)
{
    std::fprintf(stderr, "[%s] %s failed: %s\n", tag, method.c_str(), reason);
    // The handler may have answered before it threw; that answer stands and the exception is just
    // logged.
    if (!result.completed())
        result.error(code, method + " failed");
}

} // namespace

void runGuardedCall(const char* tag, const char* code, const std::string& method,
                    std::unique_ptr<engine::MethodResult> result,
                    const std::function<void(std::unique_ptr<engine::MethodResult>)>& handler)
{
    // Shared ownership lets the handler hand its wrapper to another thread and answer after this
    // function has returned.
    std::shared_ptr<engine::MethodResult> shared(std::move(result));
    try {
        handler(std::make_unique<SharedMethodResult>(shared));
    } catch (const std::exception& e) {
        answerFailedCall(*shared, tag, code, method, e.what());
    } catch (...) {
        answerFailedCall(*shared, tag, code, method, "unknown exception");
    }
}

std::string pictureSizeRefusal(const char* what, int64_t width, int64_t height, const PictureSizeBounds& bounds)
{
    const bool sidesFit = width >= bounds.minSide && height >= bounds.minSide && width <= bounds.maxSide &&
                          height <= bounds.maxSide;
    // The product is taken once both sides are known to fit their 32-bit limits, so it cannot
    // overflow 64 bits. With the default bounds 16384x4096 passes with exactly 67108864 pixels,
    // while 16384x8192 is refused though both sides fit.
    if (sidesFit && width * height <= bounds.maxPixels)
        return {};
    return std::string(what) + " must be " + std::to_string(bounds.minSide) + " to " +
           std::to_string(bounds.maxSide) + " pixels a side and at most " + std::to_string(bounds.maxPixels) +
           " pixels, not " + std::to_string(width) + "x" + std::to_string(height);
}

double finiteWithin(double value, double lo, double hi, double def)
{
    // Tested first because NaN compares false with both limits and would otherwise be returned
    // unchanged.
    if (!std::isfinite(value))
        return def;
    if (value < lo)
        return lo;
    if (value > hi)
        return hi;
    return value;
}

} // namespace tarnwick
