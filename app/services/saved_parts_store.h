#pragma once
// The saved video parts of the project open in the editor: the studio editor reads and
// changes them through this store while the editor has a project bound.

#include <QObject>

class ProjectModel;

class SavedPartsStore : public QObject {
    Q_OBJECT
public:
    static SavedPartsStore& instance();

    // Makes `project` the store's project (the editor keeps it alive until unbind);
    // listeners hear of it when it is another project than before.
    void bind(ProjectModel* project);
    // Forgets the project; listeners hear of it when one was bound.
    void unbind();
    ProjectModel* project() const { return project_; }

signals:
    void changed();

private:
    SavedPartsStore() = default;
    ProjectModel* project_ = nullptr;
};
