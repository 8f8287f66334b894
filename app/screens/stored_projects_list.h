#pragma once
// The user's stored projects as a plain list with "Open" (until the projects page
// exists): opening pushes the editor, waits until it closes and reloads the list.

#include <qcoro/qcorofwd.h>

#include <QWidget>

class QVBoxLayout;
class ProjectModel;

class StoredProjectsList : public QWidget {
    Q_OBJECT
public:
    explicit StoredProjectsList(QWidget* parent = nullptr);

    QCoro::Task<void> reload();
    QCoro::Task<void> openProject(ProjectModel project);

signals:
    void reloaded(int count);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QVBoxLayout* rows_;
    bool loadedOnce_ = false;
};
