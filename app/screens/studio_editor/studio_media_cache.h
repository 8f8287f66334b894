#pragma once
// What the composite timeline draws of its clips: six filmstrip frames per media path
// (decoded once per screen) and the audio peaks of a foreground clip, kept across runs
// in small peak files "cache/studio_wave/<hash>_<size>.wv3" of the files folder.
// Loads run to their end; a path is never loaded twice by one screen.

#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorofwd.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

struct StudioThumb {
    QImage img;
    double t = 0; // source seconds
};

class StudioMediaCache : public QObject {
    Q_OBJECT
public:
    struct WaveRun {
        bool ok = false;
        QString error;
    };
    // The ffmpeg run that decodes a clip's sound (tests count and wrap it).
    using WaveRunner = std::function<QCoro::Task<WaveRun>(QStringList args)>;

    static constexpr int kThumbCount = 6;
    static constexpr int kMinPeaks = 260;
    static constexpr int kMaxPeaks = 6000;
    static constexpr int kSamplesPerPeak = 167;
    static constexpr int kMinPeakFileBytes = 8;

    explicit StudioMediaCache(QObject* parent = nullptr);
    ~StudioMediaCache() override;

    QCoro::Task<void> loadThumbs(QString path, double durationSec);
    QCoro::Task<void> loadWaveform(QString path);

    // The thumbnail of `path` taken nearest to t (the earlier one on a tie), or null.
    QImage nearestThumb(const QString& path, double t) const;
    const std::vector<StudioThumb>* thumbs(const QString& path) const;
    const std::vector<double>* peaks(const QString& path) const;
    bool loadingWave(const QString& path) const { return wavesLoading_.contains(path); }
    bool loadingThumbs(const QString& path) const { return thumbsLoading_.contains(path); }

    // After this no load stores anything (a running waveform still writes its peak file).
    void dispose();

    // ---- the rules, open for tests ----
    static std::vector<double> thumbTimes(double durationSec);
    static std::vector<double> peaksFromSamples(const QByteArray& s16le);
    static QByteArray peakBytes(const std::vector<double>& peaks);
    static std::vector<double> peaksFromBytes(const QByteArray& bytes);
    // 64-bit FNV-1a of the path's UTF-8 bytes: stable across runs.
    static quint64 pathHash(const QString& path);
    static QString peakFilePath(const QString& mediaPath);
    static QStringList waveArguments(const QString& input, const QString& pcmOut);
    static void setWaveRunner(WaveRunner runner);

signals:
    void changed();

private:
    std::map<QString, std::vector<StudioThumb>> thumbs_;
    QSet<QString> thumbsLoading_;
    std::map<QString, std::vector<double>> waves_;
    QSet<QString> wavesLoading_;
    bool disposed_ = false;
};
