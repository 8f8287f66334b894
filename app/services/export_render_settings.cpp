/*
 * Fills one run's render settings from the stored defaults, one awaited read after another, and
 * writes the preset id and frame rate back. Stored mode names turn into small integers on the way.
 */
#include "app/services/export_render_settings.h"

#include <qcoro/qcorotask.h>

#include "app/services/settings_service.h"

QCoro::Task<ExportRenderSettings> ExportRenderSettings::load()
{
    ExportRenderSettings s;
    s.codec = co_await SettingsService::getExportEncoder();
    s.quality = QualityPreset::fromId(co_await SettingsService::getQualityPreset());
    s.fps = FpsPreset::snap(co_await SettingsService::getExportFps());
    s.exportPath = co_await SettingsService::getExportPath();
    s.perfModeInt = perfModeFromName(co_await SettingsService::getPerformanceMode());
    s.hwAccelInt = hwAccelFromName(co_await SettingsService::getHardwareAccel());
    s.gfxZeroCopy = co_await SettingsService::getZeroCopyGpu();
    // Zero-copy graphics forces both related flags on and skips the engine and decoder reads, so
    // those stored choices count only while it is off. Then the engine must be exactly "zerocopy",
    // while any decoder name but "software" keeps GPU decoding.
    if (s.gfxZeroCopy) {
        s.studioZeroCopy = true;
        s.gfxGpuDecode = true;
    } else {
        s.studioZeroCopy = co_await SettingsService::getVideoEngine() == QLatin1String("zerocopy");
        s.gfxGpuDecode = co_await SettingsService::getVideoDecoder() != QLatin1String("software");
    }
    s.videoEncoder = co_await SettingsService::getExportEncoder();
    s.gfxCacheBudgetMb = co_await SettingsService::getGfxCacheBudgetMb();
    co_return s;
}

QCoro::Task<void> ExportRenderSettings::storeDefaults() const
{
    // Both values are copied before the first wait, so the second store does not read the object
    // after it.
    const QString id = quality.id;
    const int rate = fps;
    auto storeQuality = SettingsService::setQualityPreset(id);
    co_await storeQuality;
    auto storeFps = SettingsService::setExportFps(rate);
    co_await storeFps;
}

int ExportRenderSettings::perfModeFromName(const QString& mode)
{
    if (mode == QLatin1String("safe"))
        return 1;
    if (mode == QLatin1String("faster"))
        return 2;
    return 0;
}

int ExportRenderSettings::hwAccelFromName(const QString& accel)
{
    if (accel == QLatin1String("on"))
        return 1;
    if (accel == QLatin1String("off"))
        return 2;
    return 0;
}
