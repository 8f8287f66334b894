#include "app/services/media_capabilities_service.h"

#include <QDebug>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

namespace {

using Json = nlohmann::ordered_json;

struct Cache {
    bool detected = false;
    QStringList encoders;
    std::vector<GpuAdapter> adapters;
};

Cache& cache()
{
    static Cache c;
    return c;
}

MediaCapabilitiesService::Detector& detector()
{
    static MediaCapabilitiesService::Detector d;
    return d;
}

QString textOf(const Json& v)
{
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_null())
        return QString();
    return QString::fromStdString(v.dump());
}

QCoro::Task<void> detectOnce()
{
    if (cache().detected)
        co_return;
    std::optional<Json> reply;
    if (detector()) {
        try {
            reply = co_await detector()();
        } catch (...) {
            reply.reset();
        }
    }
    if (cache().detected) // another caller finished first
        co_return;
    Cache fresh;
    fresh.detected = true;
    if (reply && reply->is_object()) {
        if (auto it = reply->find("encoders"); it != reply->end() && it->is_array())
            for (const auto& e : *it)
                if (e.is_string())
                    fresh.encoders << QString::fromStdString(e.get<std::string>());
        if (auto it = reply->find("adapters"); it != reply->end() && it->is_array())
            for (const auto& a : *it) {
                if (!a.is_object())
                    continue;
                GpuAdapter g;
                g.name = a.contains("name") ? textOf(a["name"]) : QString();
                g.vendor = a.contains("vendor") && !a["vendor"].is_null() ? textOf(a["vendor"]) : QStringLiteral("Other");
                g.vramMB = a.contains("vramMB") && a["vramMB"].is_number_integer() ? a["vramMB"].get<int>() : 0;
                fresh.adapters.push_back(g);
            }
    }
    QStringList names;
    for (const auto& a : fresh.adapters)
        names << a.name;
    qDebug().noquote() << QStringLiteral("[MediaCaps] GPUs: %1 | encoders: %2")
                              .arg(names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", ")),
                                   fresh.encoders.isEmpty() ? QStringLiteral("none (CPU only)")
                                                            : fresh.encoders.join(QStringLiteral(", ")));
    cache() = std::move(fresh);
}

} // namespace

const std::vector<EncoderOption>& MediaCapabilitiesService::encoderOptions()
{
    static const std::vector<EncoderOption> options{
        {QStringLiteral("auto"), QStringLiteral("Automatic"), QString(), false},
        {QStringLiteral("h264_nvenc"), QStringLiteral("NVIDIA NVENC"), QStringLiteral("NVIDIA"), true},
        {QStringLiteral("h264_amf"), QStringLiteral("AMD AMF"), QStringLiteral("AMD"), true},
        {QStringLiteral("h264_qsv"), QStringLiteral("Intel Quick Sync"), QStringLiteral("Intel"), true},
        {QStringLiteral("libx264"), QStringLiteral("Software (x264)"), QStringLiteral("CPU"), false},
    };
    return options;
}

std::optional<EncoderOption> MediaCapabilitiesService::meta(const QString& id)
{
    for (const auto& o : encoderOptions())
        if (o.id == id)
            return o;
    return std::nullopt;
}

QCoro::Task<std::vector<GpuAdapter>> MediaCapabilitiesService::detectedAdapters()
{
    co_await detectOnce();
    co_return cache().adapters;
}

QCoro::Task<QStringList> MediaCapabilitiesService::availableHardwareEncoders()
{
    co_await detectOnce();
    QStringList hardware;
    for (const auto& id : cache().encoders)
        if (!hardware.contains(id))
            hardware << id;
    co_return hardware;
}

QCoro::Task<bool> MediaCapabilitiesService::hasHardwareEncoder()
{
    try {
        QStringList ids = co_await availableHardwareEncoders();
        co_return !ids.isEmpty();
    } catch (...) {
        co_return false;
    }
}

void MediaCapabilitiesService::clearCache()
{
    cache() = Cache{};
}

void MediaCapabilitiesService::setDetector(Detector d)
{
    detector() = std::move(d);
}
