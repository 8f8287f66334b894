#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QDateTime>
#include <QString>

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
// "<files>/live_projects", written through the crash-safe writer. Ids are one name of
// [A-Za-z0-9_-]; any other id loads nothing and changes nothing, so an id from a
// package or a page can never name a file outside the folder.
class LiveProjectService {
public:
    static QString folder();

    // Every readable project, newest modifiedAt first. Never fails: unreadable files and
    // records whose id differs from their file name are skipped.
    static QCoro::Task<std::vector<LiveProject>> list();
    static QCoro::Task<std::optional<LiveProject>> load(QString id);
    // A new project, written at once; a blank name becomes "My Live Show". A failed
    // write fails.
    static QCoro::Task<LiveProject> create(QString name, QString scenesJson = {});
    // Stores the trimmed name when it is not blank and the project exists. A failed
    // write fails.
    static QCoro::Task<void> rename(QString id, QString name);
    // "<name> copy" with the same scene book, or none when the source is missing.
    static QCoro::Task<std::optional<LiveProject>> duplicate(QString id);
    // Deletes the project's file when it exists; never fails.
    static QCoro::Task<void> remove(QString id);

    static bool isValidId(const QString& id);
    static QString newId();
};
