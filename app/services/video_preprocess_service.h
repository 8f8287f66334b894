#pragma once

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QSet>
#include <QString>

#include <map>
#include <optional>
#include <vector>

enum class PreprocessStatus { idle, queued, running, done, failed };

struct PreprocessState {
    PreprocessStatus status = PreprocessStatus::idle;
    double progress = 0.0;
    std::optional<QString> outputPath;
};

// The registry of pre-processing states of input videos, with a private temporary
// folder per project: "<cache>/tarnwick_preprocess/<project id>". Nothing starts a
// pre-processing job today, so every state reads idle; screens listen to changed().
class VideoPreprocessService : public QObject {
    Q_OBJECT
public:
    static VideoPreprocessService& instance();

    // The stored state of the path, or a fresh idle one (not stored).
    PreprocessState getState(const QString& inputPath) const;
    // Forgets everything about the path and tells the listeners (always).
    void cancel(const QString& inputPath);

    // The project's cache folder; empty for an id that is not one plain name.
    static QString projectCacheDir(const QString& projectId);
    // Deletes the project's cache folder with everything in it, when it exists. An id
    // that is not one plain name is refused with std::invalid_argument; a failed
    // deletion raises std::system_error.
    static QCoro::Task<void> deleteProjectCache(QString projectId);

Q_SIGNALS:
    void changed();

private:
    VideoPreprocessService() = default;
    std::map<QString, PreprocessState> states_;
    QSet<QString> inWork_;
    std::vector<QString> queue_; // queued jobs by input path
};
