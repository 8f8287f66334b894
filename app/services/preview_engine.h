#pragma once
// The four calls of the export channel's engine preview that the editor and the
// full-screen step preview make, behind a seam so tests can stand in for the engine.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QtGlobal>

#include <memory>
#include <optional>

class PreviewEngine {
public:
    virtual ~PreviewEngine() = default;
    // The preview texture's id, or nothing when the engine did not start one.
    virtual QCoro::Task<std::optional<qint64>> startPreview(nlohmann::ordered_json jobMap) = 0;
    virtual QCoro::Task<void> updateStudioPreview(nlohmann::ordered_json liveMap) = 0;
    // Seconds into the running preview; -1 when none runs or the call failed.
    virtual QCoro::Task<double> getPreviewTime() = 0;
    virtual QCoro::Task<void> stopPreview() = 0;
    // The newest frame of a preview without a texture: a little-endian width and height
    // (32 bits each), then RGBA rows; nothing when there is none.
    virtual QCoro::Task<std::optional<QByteArray>> getPreviewFrame();

    // The engine of the export channel (FrameForgeService).
    static std::shared_ptr<PreviewEngine> channel();
};
