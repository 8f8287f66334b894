/*
 * Forwards the engine preview calls to FrameForgeService behind the PreviewEngine interface. Each
 * override starts the service call, waits for its task and passes on what comes back; only
 * startPreview changes it, turning a negative id into nothing. The class holds no state, so one
 * shared instance can serve every caller of channel().
 */
#include "app/services/preview_engine.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/services/frame_forge_service.h"

namespace {

class ChannelPreviewEngine : public PreviewEngine {
public:
    QCoro::Task<std::optional<qint64>> startPreview(nlohmann::ordered_json jobMap) override
    {
        auto starting = FrameForgeService::startPreview(std::move(jobMap));
        const std::optional<qint64> id = co_await starting;
        // The channel answers -1 for a preview without a texture of its own.
        co_return id && *id >= 0 ? id : std::nullopt;
    }
    QCoro::Task<void> updateStudioPreview(nlohmann::ordered_json liveMap) override
    {
        auto updating = FrameForgeService::updateStudioPreview(std::move(liveMap));
        co_await updating;
    }
    QCoro::Task<double> getPreviewTime() override
    {
        auto asking = FrameForgeService::getPreviewTime();
        co_return co_await asking;
    }
    QCoro::Task<void> stopPreview() override
    {
        auto stopping = FrameForgeService::stopPreview();
        co_await stopping;
    }
    QCoro::Task<std::optional<QByteArray>> getPreviewFrame() override
    {
        auto asking = FrameForgeService::getPreviewFrame();
        co_return co_await asking;
    }
};

} // namespace

// The default for an engine that has no frames to hand out; ChannelPreviewEngine overrides it.
QCoro::Task<std::optional<QByteArray>> PreviewEngine::getPreviewFrame()
{
    co_return std::nullopt;
}

std::shared_ptr<PreviewEngine> PreviewEngine::channel()
{
    // Built on the first call and then shared by the later ones.
    static const std::shared_ptr<PreviewEngine> engine = std::make_shared<ChannelPreviewEngine>();
    return engine;
}
