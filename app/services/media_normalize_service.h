#pragma once

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The probe of one picked video and why it needs converting.
struct NormalizeProbe {
    QString path;
    QString codec;
    QString pixFmt;
    QString colorTransfer;
    QString colorPrimaries;
    int width = 0;
    int height = 0;
    double durationSec = 0.0;
    int rotation = 0;
    QString audioCodec;
    qint64 sizeBytes = 0;
    qint64 mtimeMs = 0;
    bool probeFailed = false;
    bool isVfr = false;
    double cfrFps = 30.0;
    double fps = 0.0;
    // The file has streams but no picture (a sound file picked as a video). Such a
    // file is never converted: a "conversion" would give a copy without a picture.
    bool noVideoStream = false;
    QString probeError;

    QString displayName() const;
    bool isMtsContainer() const;
    bool isHevc() const;
    bool is10Bit() const;
    bool isHdr() const;
    bool needsConversion() const;
    bool isVfrOnly() const;
    bool isHighResOnly() const;
    QString reasonChip() const;
};

struct VideoFixOptions {
    int maxHeight = 0; // 0 or less: no cap
    QString quality = QStringLiteral("balanced");
    bool fastConvert = false;
    QString cacheTag() const;
    // The options of "Fast Convert" for camera videos.
    static VideoFixOptions fast();
};

struct NormalizeResult {
    bool success = false;
    QString outputPath;
    QString error;
};

// The cancel token of one conversion job. cancel() marks it once, fires cancelled()
// and runs the kill hook the running conversion installed.
class NormalizeCancelToken : public QObject {
    Q_OBJECT
public:
    bool isCancelled() const { return cancelled_; }
    std::function<void()> onCancel;
    void cancel();
Q_SIGNALS:
    void cancelled(); // the one-shot "when cancelled"
private:
    bool cancelled_ = false;
};

// Makes picked videos usable by the render engine: probes them, converts those it
// cannot use into H.264/AAC MP4 copies with the best encoder that really runs here,
// and keeps the copies (reused while valid) in "<Downloads>/tempfileconverted".
class MediaNormalizeService {
public:
    using Progress = std::function<void(double fraction)>;
    struct FrameTiming {
        double avgFps = 0;
        bool isBroken = false;
        bool isVfr = false;
    };
    struct VfrCheck {
        double cfrFps = 0;
        bool isBroken = false;
        bool isVfr = false;
    };
    static constexpr int kProbeLimitMs = 10000;
    static constexpr int kScanLimitMs = 8000;

    // Nothing only when the file's status cannot be read at all.
    static QCoro::Task<std::optional<NormalizeProbe>> probe(QString path, bool skipVfr = false);
    static QCoro::Task<VfrCheck> detectVfr(QString path);
    static QCoro::Task<NormalizeResult> convert(NormalizeProbe probe, std::optional<VideoFixOptions> options,
                                                Progress onProgress, std::shared_ptr<NormalizeCancelToken> token);
    static QCoro::Task<std::optional<QString>> findValidCached(NormalizeProbe probe, std::optional<VideoFixOptions> options);
    static QString computeCacheFilename(const QString& sourcePath, qint64 sourceSize, qint64 mtimeMs,
                                        const QString& displayName, const QString& cameraTag, const QString& optionsTag);
    // The copies folder, created when missing.
    static QString getStorageDir();

    // One encoder detection per process; callers arriving while it runs share it.
    static QCoro::Task<QString> detectEncoder();
    static QStringList buildCommand(const QString& encoder, const NormalizeProbe& probe, const QString& outPath,
                                    const std::optional<VideoFixOptions>& options);
    static QStringList videoQualityArgs(const QString& encoder, const QString& quality);
    static QStringList mtsQualityArgs(const QString& encoder);
    static QString shortHash(const QString& text);
    // The part after the last slash or backslash.
    static QString lastSegment(const QString& path);
    // What a user is shown of a failed converter run: its last few non-empty lines of
    // error output on one line, at most kFailureTextChars characters (the end kept).
    static constexpr int kFailureTextLines = 3;
    static constexpr int kFailureTextChars = 300;
    static QString failureText(const QString& errorOutput);
    static std::vector<double> parsePtsLines(const QString& output);
    static FrameTiming analyseFrameTimes(std::vector<double> times);
    static double nearestStandardFps(double fps);

    // Test seams: set (or forget, with an empty name) the chosen encoder; the hardware
    // encoders tried before libx264.
    static void setEncoderForTesting(QString encoder);
    static void setEncoderCandidatesForTesting(QStringList candidates);
    static QString cachedEncoder();
};
