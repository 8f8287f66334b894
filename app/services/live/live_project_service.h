#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// One project of the live studio: a name, two times and its scene book, kept here as
// opaque JSON text that only the studio reads.
struct LiveProject {
    QString id;
    QString name;
    QDateTime createdAt;
    QDateTime modifiedAt;
    QString scenes;

    // The scenes of the book: landscape plus portrait; anything unreadable counts 0.
    int sceneCount() const;

    // None when the map has no id.
    static std::optional<LiveProject> fromJson(const nlohmann::ordered_json& map);
    nlohmann::ordered_json toJson() const;
};

// The live studio's projects: one compact JSON file "<id>.json" per project in
// "<files>/live_projects", written through the crash-safe writer (whose temporary and
// backup names never end in ".json", so nothing here mistakes them for a project). Ids
// are one name of [A-Za-z0-9_-]; any other id loads nothing and changes nothing, so an
// id from a package or a page can never name a file outside the folder.
//
// Scene saves, renames, deletes and duplicates run one after another on the store's
// queue, so a queued save can neither undo a rename nor write a deleted project back.
class LiveProjectService {
public:
    static QString folder();

    // Every readable project, newest modifiedAt first, once the one-time migration and
    // every save queued so far have run. Never fails: unreadable files and records whose
    // id differs from their file name are skipped (and left on disk).
    static QCoro::Task<std::vector<LiveProject>> list();
    static QCoro::Task<std::optional<LiveProject>> load(QString id);
    // A new project, written at once; a blank name becomes "My Live Show". A failed
    // write fails.
    static QCoro::Task<LiveProject> create(QString name, QString scenesJson = {});
    // Hands over the newest scene book of a project and answers the new tail of the
    // queue: it completes once this save and every earlier queued step have run, and
    // never fails. Saves of one project handed over before their turn are written once,
    // with the newest text; a project that is gone by then is not written.
    // `onWritten`, when given, hears whether the turn that wrote this text (or a newer
    // one handed over before it) succeeded; it is not called when nothing was written.
    static QCoro::Task<void> saveScenes(QString id, QString text, std::function<void(bool written)> onWritten = {});
    // Keeps a scene book that did not read whole as "<id>.damaged-<ms>" beside the
    // project, ahead of any save queued after this call; answers the file written, or
    // empty when the id is not valid or the write failed.
    static QCoro::Task<QString> keepDamagedBook(QString id, QString text);
    // Stores the trimmed name when it is not blank and the project exists. A failed
    // write fails.
    static QCoro::Task<void> rename(QString id, QString name);
    // "<name> copy" with the same scene book, or none when the source is missing.
    static QCoro::Task<std::optional<LiveProject>> duplicate(QString id);
    // Deletes the project's file when it exists and drops its waiting scene book; never
    // fails.
    static QCoro::Task<void> remove(QString id);
    // The project to open: the stored active one, else the newest, else a new
    // "My Live Show" (whose id is then stored).
    static QCoro::Task<LiveProject> active();
    // Once per data folder and process, shared by every caller: when the folder holds no
    // project file and the older single-book setting holds a scene book, that book
    // becomes the project "My Live Show", which is made the active one. Never fails.
    static QCoro::Task<void> ensureMigrated();

    static bool isValidId(const QString& id);
    // "lp_<ms>_<µs field>" of a microsecond clock that never repeats in the process,
    // stepping past an id whose file exists.
    static QString newId();
    // The stored form of the two times: local, milliseconds, no zone.
    static QString timeText(const QDateTime& time);

    // Test seam: project files written by this process so far.
    static int writeCountForTesting();
};
