#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// One H.264 encoder choice of the export.
struct EncoderOption {
    QString id;     // "auto", "h264_nvenc", "h264_amf", "h264_qsv", "libx264"
    QString label;
    QString vendor; // "NVIDIA", "AMD", "Intel", "CPU" or empty
    bool hardware = false;
};

// One graphics adapter found by the hardware detection.
struct GpuAdapter {
    QString name;           // empty when the detection gave none
    QString vendor;         // "Other" when the detection gave none
    int vramMB = 0;
};

// Cached hardware detection: which hardware encoders work here and which adapters
// exist. One detection per process (empty results are cached too) until clearCache().
class MediaCapabilitiesService {
public:
    // The detection call: the native hardware reply map ({"encoders": [...],
    // "adapters": [{name, vendor, vramMB}]}) or nothing when it failed.
    using Detector = std::function<QCoro::Task<std::optional<nlohmann::ordered_json>>()>;

    static const std::vector<EncoderOption>& encoderOptions();
    static std::optional<EncoderOption> meta(const QString& id);

    static QCoro::Task<std::vector<GpuAdapter>> detectedAdapters();
    static QCoro::Task<QStringList> availableHardwareEncoders();
    static QCoro::Task<bool> hasHardwareEncoder();
    static void clearCache();

    // Installs the detection (the export channel client does this at start-up). Until
    // one is installed the detection finds nothing.
    static void setDetector(Detector detector);
};
