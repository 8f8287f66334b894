#include "app/services/reel_library_export.h"

#include "app/models/image_reel_data.h"
#include "app/services/saved_reels_service.h"

#include <QDebug>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr const char* kRenderingName = "video.rendering.mp4";

void removeQuietly(const QString& path)
{
    std::error_code ec;
    fs::remove(path.toStdString(), ec);
}

} // namespace

struct ReelLibraryExport::Impl {
    ImageReelData reel;
    QString replaceId, replaceName;
    int outW = 0, outH = 0;
    QString id;
    std::optional<ReelExportHandle> handle;
};

std::int64_t ReelLibraryExport::bitrateFor(int width, int height)
{
    const std::int64_t pixels = std::int64_t(width) * height;
    if (pixels <= 500000)
        return 2500000;
    if (pixels <= 1000000)
        return 5000000;
    if (pixels <= 2200000)
        return 8000000;
    return 13000000;
}

QString ReelLibraryExport::progressText(double fraction)
{
    if (!(fraction > 0))
        return QStringLiteral("Starting…");
    const int percent = int(std::lround(std::clamp(fraction * 100.0, 0.0, 100.0)));
    return QStringLiteral("Rendering… %1%").arg(percent);
}

ReelLibraryExport::ReelLibraryExport(const ImageReelData& reel, QString replaceId, QString replaceName, int outW,
                                     int outH)
    : d(std::make_unique<Impl>())
{
    d->reel = reel;
    d->replaceId = std::move(replaceId);
    d->replaceName = std::move(replaceName);
    d->outW = outW;
    d->outH = outH;
}

ReelLibraryExport::~ReelLibraryExport() = default;

QString ReelLibraryExport::reelId() const { return d->id; }

void ReelLibraryExport::cancel()
{
    if (d->handle)
        d->handle->cancel();
}

QCoro::Task<ReelLibraryExportOutcome> ReelLibraryExport::run(std::function<void(double)> onProgress)
{
    const bool replace = !d->replaceId.isEmpty();
    QString name = d->replaceName;
    if (!replace || name.isEmpty()) {
        auto naming = SavedReelsService::defaultName();
        name = co_await naming;
    }
    d->id = replace ? d->replaceId : SavedReelsService::newId();
    const QString folder = SavedReelsService::folderPath(d->id);
    std::error_code ec;
    if (folder.isEmpty() || (fs::create_directories(folder.toStdString(), ec), ec))
        throw std::runtime_error("Cannot create the reel folder for " + d->id.toStdString());
    const QString video = folder + "/video.mp4";
    const QString target = replace ? folder + "/" + kRenderingName : video;

    d->handle = ImageReelEngine::exportToMp4(d->reel.images, d->outW, d->outH, d->reel.crossfadeSec, target,
                                             bitrateFor(d->outW, d->outH), std::move(onProgress));
    auto waiting = d->handle->result();
    ReelLibraryExportOutcome outcome;
    outcome.render = co_await waiting;

    if (outcome.render.success && replace) {
        fs::rename(target.toStdString(), video.toStdString(), ec);
        if (ec) {
            outcome.render = ReelExportResult{false, false, QString::fromStdString(ec.message())};
        }
    }
    if (!outcome.render.success) {
        if (target != video)
            removeQuietly(target);
        auto cleanup = SavedReelsService::deleteIfPartial(d->id);
        co_await cleanup;
        co_return outcome;
    }
    const QString thumbnail = d->reel.images.empty() ? QString() : d->reel.images.front().path;
    try {
        auto saving = SavedReelsService::save(d->id, name, d->reel, thumbnail);
        outcome.entry = co_await saving;
    } catch (const std::exception& e) {
        outcome.saveError = QString::fromUtf8(e.what());
        qWarning().noquote() << "[ImageReel] saving the reel failed:" << outcome.saveError;
    }
    co_return outcome;
}
