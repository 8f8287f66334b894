#pragma once
// The one converter of high-resolution clips into smaller copies beside their source:
// jobs run one after another through the media normaliser, the running one can be
// cancelled through its own token, and probes are made once per path and kept for the
// life of the process. Listeners (the progress dialog, the top-bar chip, the sources
// dock) hear `changed` after each change of its state.

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/services/media_normalize_service.h"

class LiveVideoConvert : public QObject {
    Q_OBJECT
public:
    static constexpr double kProgressStep = 0.005;

    static LiveVideoConvert& instance();

    // Queues a conversion behind all earlier ones; the converted copy's path, or nothing.
    QCoro::Task<std::optional<QString>> enqueue(QString path, int height);
    // Runs one conversion at once; nothing while another job runs.
    QCoro::Task<std::optional<QString>> convert(QString path, int height);
    void cancel();

    // "<folder>/<name without its last extension>_<height>p.mp4".
    static QString destFor(const QString& path, int height);
    // The file name without its folder and its last extension (a leading dot is kept).
    static QString stemOf(const QString& path);
    static bool isHighRes(const NormalizeProbe& probe);
    static bool is4K(const NormalizeProbe& probe);

    bool isConverting(const QString& path) const { return path_ && *path_ == path; }
    bool isBig(const QString& path);
    // The cached probe of `path`; while none is cached one is started in the background.
    std::optional<NormalizeProbe> probeOf(const QString& path);
    // Stores a probe made elsewhere (the check) so it is not made again.
    void rememberProbe(const QString& path, std::optional<NormalizeProbe> probe);
    bool hasCachedProbe(const QString& path) const { return probes_.count(path) > 0; }

    void setDialogOpen(bool open);
    bool dialogOpen() const { return dialogOpen_; }
    bool running() const { return path_.has_value(); }
    std::optional<QString> convertingPath() const { return path_; }
    QString currentName() const { return name_; }
    int targetHeight() const { return height_; }
    double progress() const { return progress_; }
    std::optional<QString> lastError() const { return lastError_; }

    // The progress handler of the running job: clamped, stored only in steps of
    // kProgressStep and at the end.
    void reportProgress(double value);

    // Probes with the frame-rate scan skipped (the seam lets tests count them).
    using ProbeFunction = std::function<QCoro::Task<std::optional<NormalizeProbe>>(QString path)>;
    static ProbeFunction& probeFunctionForTesting();
    // Forgets probes, queue and state (tests).
    void resetForTesting();

signals:
    void changed();
    void turnEnded();
    void jobStep();

private:
    LiveVideoConvert() = default;
    QCoro::Task<std::optional<NormalizeProbe>> probeNow(QString path);
    QCoro::Task<void> probeInBackground(QString path);
    QCoro::Task<void> runNormaliser(NormalizeProbe probe, VideoFixOptions options,
                                    std::shared_ptr<NormalizeCancelToken> token,
                                    std::shared_ptr<std::optional<NormalizeResult>> answer);
    void endJob();

    std::optional<QString> path_;
    QString name_;
    int height_ = 0;
    double progress_ = 0;
    std::shared_ptr<NormalizeCancelToken> token_;
    bool dialogOpen_ = false;
    std::optional<QString> lastError_;
    std::map<QString, std::optional<NormalizeProbe>> probes_;
    QSet<QString> probing_;
    quint64 nextTicket_ = 0;
    quint64 servedTicket_ = 0;
};
