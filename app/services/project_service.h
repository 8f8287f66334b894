#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <set>
#include <vector>

class ProjectModel;

// The store of the user's news-video projects: one folder per project under
// "<files>/tarnwick_projects", named by the project's id and holding its "project.json".
class ProjectService {
public:
    // The projects folder (created with its parents on first use in a process).
    static QCoro::Task<QString> projectsDir();
    // The ids of the stored projects: the folders that hold a "project.json". An absent
    // store gives an empty set; a store that cannot be listed fails.
    static QCoro::Task<std::set<QString>> listProjectIds();
    // Every readable project, newest modifiedAt first; an unreadable document is
    // skipped with a warning in the in-memory log. A failure to list the folder
    // reaches the caller.
    static QCoro::Task<std::vector<ProjectModel>> loadAllProjects();

    static void resetForTesting();
};
