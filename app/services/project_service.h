#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

class ProjectModel;

// A stored project whose "project.json" cannot be read. The store never deletes,
// rewrites or restores it by itself; only the user's restore or delete changes it.
struct DamagedProject {
    QString id;
    QString reason;            // why the document could not be read, as a plain sentence for the user
    bool backupReadable = false; // "project.json.bak" holds a readable project
};

struct ProjectListing {
    std::vector<ProjectModel> projects; // newest modifiedAt first
    std::vector<DamagedProject> damaged; // in folder order
};

// The store of the user's news-video projects: one folder per project under
// "<files>/tarnwick_projects", named by the project's id and holding its "project.json".
//
// "project.json" is written through the crash-safe writer on that file's write chain:
// a crash during a save leaves the old or the new whole document, and saves of one
// project land in call order. The store reads the document itself (never through the
// writer's read, which would copy the backup over a damaged file).
//
// Ids are one name of [A-Za-z0-9_] (decimal millisecond ids, "agencydl_<n>" for report
// projects); every operation that writes or deletes refuses any other id and touches
// nothing then.
class ProjectService {
public:
    // The projects folder (created with its parents on first use in a process).
    static QCoro::Task<QString> projectsDir();

    // A one-step project of the template source map, numbered by the counter, with the
    // stored defaults of its size applied. Its first save runs in the background (a
    // failure is logged). A source map that cannot be read as a template fails.
    static QCoro::Task<ProjectModel> createProject(nlohmann::ordered_json templateSource);

    // Writes the project's "project.json" (the project is encoded at the call) and
    // sweeps its orphan file thumbnails. A refused id or a failed write fails.
    static QCoro::Task<void> saveProject(const ProjectModel& project);

    // The project, or none when it is missing, damaged or the id is refused.
    static QCoro::Task<std::optional<ProjectModel>> loadProject(QString id);

    // Every readable project, newest modifiedAt first; a damaged one is skipped with a
    // warning. A failure to list the folder reaches the caller.
    static QCoro::Task<std::vector<ProjectModel>> loadAllProjects();
    // The readable projects and the damaged ones.
    static QCoro::Task<ProjectListing> loadProjectListing();

    // Keeps the damaged document as "project.json.damaged-<ms>" and puts the project of
    // "project.json.bak" in its place. False (nothing changed) when the backup is not a
    // readable project, the document is readable after all, or the id is refused.
    static QCoro::Task<bool> restoreDamagedProject(QString id);

    // A copy saved under a new id and the name "<name> (Copy)".
    static QCoro::Task<ProjectModel> duplicateProject(ProjectModel project);

    // Removes the project's folder, its pre-processing cache and its thumbnails. A
    // missing folder still clears the other two. A refused id fails before anything
    // is touched.
    static QCoro::Task<void> deleteProject(QString id);

    // The ids of the stored projects: the folders that hold a "project.json", readable
    // or not. An absent store gives an empty set; a store that cannot be listed fails.
    static QCoro::Task<std::set<QString>> listProjectIds();

    // True for an id the store accepts: one name of [A-Za-z0-9_].
    static bool isValidId(const QString& id);
    // A fresh id: max(now ms, last id + 1), skipping ids whose folder exists.
    static QString nextId();
    // Applies the defaults stored for the size (output size, text font of the inputs the
    // user has not set, ticker, L-band). A stored value of the wrong type ends the run
    // with a warning; what was applied before stays. Never fails.
    static QCoro::Task<void> applyStoredDefaults(ProjectModel& project, int width, int height);
    // The next project number from the counter file, advancing it (see the .cpp).
    static QCoro::Task<int> nextProjectNumber();

    static void resetForTesting();
};
