#pragma once
// The map the recorder sheet, the floating recorder bar and the teleprompter end with,
// its readers (any number for elapsedMs, fraction dropped, 0 when missing) and the
// MM:SS.t time label they all show.

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace RecorderResult {

// 0 -> "00:00.0", 61250 -> "01:01.2", 3725999 -> "62:05.9" (minutes never wrap).
QString formatElapsed(qint64 ms);

QString actionOf(const QVariantMap& map);
// The path when it is non-empty text.
std::optional<QString> pathOf(const QVariantMap& map);
qint64 elapsedOf(const QVariantMap& map);

// What the floating bar is opened with: the values of a "minimize_recording" result.
struct BarArgs {
    qint64 elapsedMs = 0;
    bool highQuality = false;
    bool noiseReductionEnabled = true;
    bool agcEnabled = true;
    bool hasNoiseSuppression = false;
    bool hasAgc = false;
    std::optional<QString> deviceId;

    static BarArgs fromMap(const QVariantMap& map);
    QVariantMap toMinimizeRecording() const;
};

QVariantMap review(const std::optional<QString>& path, qint64 elapsedMs);
QVariantMap cancel();
QVariantMap use(const QString& path);

} // namespace RecorderResult

// Clock and hooks of the recording screens, replaceable by tests.
struct RecorderSeams {
    // Milliseconds of a monotonic clock.
    std::function<qint64()> nowMs;
    // Tick of the floating bar and the teleprompter (ms).
    int tickMs = 100;

    static RecorderSeams& current();
    static void reset();
};
