#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>

#include "app/models/quality_preset.h"

// The render settings one export runs with, read from the stored defaults before the
// export settings panel opens. The resource guard may lower perfModeInt and
// gfxCacheBudgetMb for a safe-mode run.
struct ExportRenderSettings {
    QString codec = QStringLiteral("auto");
    QualityPreset quality = QualityPreset::fromId(QStringLiteral("good"));
    int fps = 25;
    std::optional<QString> exportPath;
    int perfModeInt = 0;  // 0 auto, 1 safe, 2 faster
    int hwAccelInt = 0;   // 0 auto, 1 on, 2 off
    bool studioZeroCopy = false;
    bool gfxGpuDecode = true;
    bool gfxZeroCopy = false;
    QString videoEncoder = QStringLiteral("auto");
    int gfxCacheBudgetMb = 0;

    // Reads every stored default in turn; the frame rate is snapped to the grid.
    static QCoro::Task<ExportRenderSettings> load();
    // Stores the chosen preset id and frame rate as the next export's defaults.
    QCoro::Task<void> storeDefaults() const;

    static int perfModeFromName(const QString& mode);   // anything unknown: 0
    static int hwAccelFromName(const QString& accel);   // anything unknown: 0
};
