#pragma once
// The saved video parts of the project open in the editor: the studio editor reads and
// changes them through this store while the editor has a project bound.

#include <QObject>
#include <QString>

#include <qcoro/qcorofwd.h>

#include <functional>

class ProjectModel;
struct SavedVideoPart;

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
    // A project is bound and holds saved parts.
    bool hasParts() const;
    int count() const;

    // Puts the part first in the bound project's list and writes the project. False when
    // no project is bound (nothing is kept) or the write failed (the part stays in memory).
    QCoro::Task<bool> add(SavedVideoPart part);
    // Removes every part with this id and writes the project. False when no project is
    // bound or the write failed; a failed write puts the parts back where they were.
    QCoro::Task<bool> remove(QString id);

    // How the bound project is written (tests put a failing one in place; null restores).
    using Writer = std::function<QCoro::Task<void>(const ProjectModel&)>;
    static void setWriterForTesting(Writer writer);

signals:
    void changed();

private:
    SavedPartsStore() = default;
    QCoro::Task<bool> persist();
    ProjectModel* project_ = nullptr;
};
