/*
 * Builds and reads the QVariantMap results of the recording screens, and holds the replaceable
 * clock and tick they share. The builders write values under fixed keys; the readers look up the
 * same keys and fall back to a default when a value is missing or of the wrong type.
 */
#include "app/widgets/voice_recorder/recorder_result.h"

#include <QElapsedTimer>

#include <cmath>

namespace RecorderResult {

QString formatElapsed(qint64 ms)
{
    // Negative input shows as 00:00.0. The divisions cut and do not round: 61250 gives 1 minute,
    // 61 % 60 = 1 second and 612 % 10 = 2 tenths.
    ms = std::max<qint64>(0, ms);
    const qint64 minutes = ms / 60000;
    const qint64 seconds = (ms / 1000) % 60;
    const qint64 tenths = (ms / 100) % 10;
    return QStringLiteral("%1:%2.%3").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0')).arg(tenths);
}

QString actionOf(const QVariantMap& map) { return map.value(QStringLiteral("action")).toString(); }

std::optional<QString> pathOf(const QVariantMap& map)
{
    const QVariant v = map.value(QStringLiteral("path"));
    if (v.typeId() != QMetaType::QString || v.toString().isEmpty())
        return std::nullopt;
    return v.toString();
}

qint64 elapsedOf(const QVariantMap& map)
{
    bool ok = false;
    const double v = map.value(QStringLiteral("elapsedMs")).toDouble(&ok);
    return ok && std::isfinite(v) ? qint64(std::trunc(v)) : 0;
}

namespace {
bool flagOr(const QVariantMap& map, const char* key, bool fallback)
{
    const QVariant v = map.value(QLatin1String(key));
    // Only a real bool counts: the number 1 or the text "true" yields the fallback.
    return v.typeId() == QMetaType::Bool ? v.toBool() : fallback;
}
} // namespace

BarArgs BarArgs::fromMap(const QVariantMap& map)
{
    BarArgs a;
    a.elapsedMs = elapsedOf(map);
    a.highQuality = flagOr(map, "highQuality", false);
    a.noiseReductionEnabled = flagOr(map, "noiseReductionEnabled", true);
    a.agcEnabled = flagOr(map, "agcEnabled", true);
    a.hasNoiseSuppression = flagOr(map, "hasNoiseSuppression", false);
    a.hasAgc = flagOr(map, "hasAgc", false);
    const QVariant id = map.value(QStringLiteral("deviceId"));
    // The null that toMinimizeRecording() writes for no device leaves deviceId unset, so the round
    // trip keeps it.
    if (id.typeId() == QMetaType::QString)
        a.deviceId = id.toString();
    return a;
}

QVariantMap BarArgs::toMinimizeRecording() const
{
    return {{QStringLiteral("action"), QStringLiteral("minimize_recording")},
            {QStringLiteral("elapsedMs"), elapsedMs},
            {QStringLiteral("highQuality"), highQuality},
            {QStringLiteral("noiseReductionEnabled"), noiseReductionEnabled},
            {QStringLiteral("agcEnabled"), agcEnabled},
            {QStringLiteral("hasNoiseSuppression"), hasNoiseSuppression},
            {QStringLiteral("hasAgc"), hasAgc},
            {QStringLiteral("deviceId"), deviceId ? QVariant(*deviceId) : QVariant()}};
}

QVariantMap review(const std::optional<QString>& path, qint64 elapsedMs)
{
    return {{QStringLiteral("action"), QStringLiteral("review")},
            {QStringLiteral("path"), path ? QVariant(*path) : QVariant()},
            {QStringLiteral("elapsedMs"), elapsedMs}};
}

QVariantMap cancel() { return {{QStringLiteral("action"), QStringLiteral("cancel")}, {QStringLiteral("elapsedMs"), 0}}; }

// There is no action key here, so actionOf() gives an empty string for this map.
QVariantMap use(const QString& path) { return {{QStringLiteral("path"), path}}; }

} // namespace RecorderResult

namespace {
RecorderSeams defaultRecorderSeams()
{
    RecorderSeams s;
    s.nowMs = [] {
        // The clock starts at the first call and keeps running across reset(), so only differences
        // between readings have a meaning.
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        return clock.elapsed();
    };
    return s;
}
} // namespace

RecorderSeams& RecorderSeams::current()
{
    static RecorderSeams seams = defaultRecorderSeams();
    return seams;
}

// Assigns in place, so references obtained from current() stay valid.
void RecorderSeams::reset() { current() = defaultRecorderSeams(); }
