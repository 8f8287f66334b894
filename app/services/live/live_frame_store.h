#pragma once
// The media and saved designs of live frames, in the folder "live_frames" of the files
// folder: frame videos cut from a clip or made from a still picture or a GIF, copies of
// stills, and one "frame_<ms>_meta.json" per saved design.

#include <qcoro/qcorofwd.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/models/json_read.h"

class QDateTime;
struct StudioSegment;

// One saved frame design ("frame_<ms>_meta.json").
struct LiveFrameEntry {
    QString video;
    std::int64_t created = 0;
    double durationSec = 0;
    Json studio = Json::object();
    Json rects = Json::array();
    Json texts = Json::array();
    std::optional<QString> thumb;
    std::optional<QString> keyedPng;
    QString name;
    int canvasW = 0;
    int canvasH = 0;
    QString path; // the entry's own file; not stored

    // `created` as a local date and time.
    QDateTime createdTime() const;

    // Nothing when "video" is missing or empty; other keys fall back as read.
    static std::optional<LiveFrameEntry> fromJson(const Json& map, const QString& path = {});
    Json toJson() const;
};

class LiveFrameStore {
public:
    using Progress = std::function<void(double fraction)>;
    static QString folder();
    // The same folder under its other name; nothing is created.
    static QString dirPath() { return folder(); }
    // still_<ms>.mp4: a GIF re-encoded at 25 fps, or a still looped for `seconds`
    // (limited to 1..60), even-sized, H.264 yuv420p with fast start, no sound. Its
    // path, or nothing when ffmpeg failed or the file is under 1024 bytes.
    static QCoro::Task<std::optional<QString>> clipFromStillOrGif(bool isGif, QString source, double seconds,
                                                                  Progress onProgress = {});
    // The ffmpeg arguments of that run.
    static QStringList clipArguments(bool isGif, const QString& source, double seconds, const QString& output);

    // The path, links and ".." resolved, names a file directly in the folder (present or
    // not). A link that points out of the folder, a sub-folder, a parent escape or a
    // sibling folder with the same prefix never counts.
    static bool isStoredFrame(const QString& path);
    // The path, symlinks and ".." resolved, names an existing file inside `folder`.
    static bool resolvesInside(const QString& path, const QString& folder);
    // More than one kept part, or one that starts after 0.05 s or ends 0.05 s early.
    static bool hasCuts(const std::vector<StudioSegment>& segments, double durationSec);
    // frame_<ms>.mp4: the kept parts cut and joined (H.264, no sound), or the clip copied
    // whole when nothing is cut. Its path, or nothing.
    static QCoro::Task<std::optional<QString>> commit(std::vector<StudioSegment> segments, QString source,
                                                      double durationSec, Progress onProgress = {});
    static QStringList commitArguments(const std::vector<StudioSegment>& segments, const QString& source,
                                       double durationSec, const QString& output);
    // still_<ms>.<ext>: a copy of a still picture (a stored one is used as it is).
    static QCoro::Task<std::optional<QString>> copyStill(QString path);
    // frame_<ms>_meta.json with these values; the entry, or nothing.
    static QCoro::Task<std::optional<LiveFrameEntry>> saveEntry(QString video, double durationSec, Json studio,
                                                                Json rects, Json texts, std::optional<QString> thumb,
                                                                std::optional<QString> keyedPng, int canvasW,
                                                                int canvasH);

    // Every readable entry whose video exists, newest `created` first. Never fails.
    static std::vector<LiveFrameEntry> list();
    // The newest entry made for a canvas of this size or for any size; with a size under
    // 1 the newest of all.
    static std::optional<LiveFrameEntry> last(int canvasW, int canvasH);
    // Deletes the entry's meta file, then its video when no other entry names it (a
    // meta file that cannot be read counts as naming it). False when a step failed.
    static bool deleteEntry(const LiveFrameEntry& entry);
    // Deletes a file of the folder (see isStoredFrame); true when it is gone, false for
    // any other path or a failure.
    static bool remove(const QString& path);
    // The file's length; 0 when it is missing.
    static qint64 sizeBytes(const QString& path);
    // "0 MB", "0.1 MB", "98 KB", "1.0 MB".
    static QString formatSize(qint64 bytes);
};
