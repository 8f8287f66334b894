#pragma once
// Writes the open project's project.json: 2 s after the last change, at once for the
// save button and the missing-media fixes, and once more when the page closes.
//
// Every write goes through the project store's write chain for that file, so writes
// land one after the other in the order asked, each with the project as it was when
// asked. A failed write is reported (failed()) and the next change writes again;
// nothing here says a write succeeded when it did not.

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class EditorDelay;
class ProjectModel;

class EditorAutoSave : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 2000;
    using SaveFunction = std::function<QCoro::Task<void>(const ProjectModel&)>;

    EditorAutoSave(ProjectModel& project, QObject* parent = nullptr);
    ~EditorAutoSave() override;

    // Restarts the 2-second delay.
    void schedule();
    void cancel();
    bool pending() const;

    // Stamps modifiedAt and writes now; true when the file was written.
    QCoro::Task<bool> saveNow();
    // Stamps modifiedAt and writes a copy of the project without waiting: the write
    // finishes even when this object and the page are gone (its failure then goes to
    // the application's save-failure notice).
    void saveDetached();

    // How the project is written (the project store unless a test replaces it).
    static void setSaveFunction(SaveFunction save);
    static void resetSaveFunction();

signals:
    void saved();
    void failed(const QString& reason);

private:
    void fire();

    ProjectModel& project_;
    std::unique_ptr<EditorDelay> delay_;
};
