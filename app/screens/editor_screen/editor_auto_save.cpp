/*
 * Saves the edited project, either after a pause in editing or at once. schedule() restarts the
 * delay, which ends in saveDetached(), while saveNow() lets the caller wait for the result. Both
 * stamp the project and hand a copy to writeCopy(), which reports through the saved and failed
 * signals.
 */
#include "app/screens/editor_screen/editor_auto_save.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QPointer>

#include "app/models/project_model.h"
#include "app/screens/editor_screen/editor_seams.h"
#include "app/utils/app_logger.h"
#include "app/services/network_error_handler.h"
#include "app/services/project_service.h"
#include "app/utils/save_failure_notice.h"

namespace {
// One function for the whole process, so replacing it changes the saves of every EditorAutoSave.
EditorAutoSave::SaveFunction& saveFunction()
{
    static EditorAutoSave::SaveFunction fn = [](const ProjectModel& p) { return ProjectService::saveProject(p); };
    return fn;
}

// Runs one write of `copy` (owned by this frame) and tells `owner` how it went, or the
// application-wide notice when the owner is gone.
QCoro::Task<bool> writeCopy(ProjectModel copy, QPointer<EditorAutoSave> owner)
{
    QString reason;
    try {
        // The save gets a reference to the frame's own copy, which stays valid and unchanged
        // during the wait while editing goes on.
        auto task = saveFunction()(copy);
        co_await std::move(task);
        if (owner)
            emit owner->saved();
        co_return true;
    } catch (const std::exception& e) {
        reason = NetworkErrorHandler::friendly(e);
        AppLogger::warn(QStringLiteral("Editor"), QStringLiteral("Project save failed: ") + QString::fromUtf8(e.what()));
    }
    if (owner)
        emit owner->failed(reason);
    else
        SaveFailureNotice::report(QStringLiteral("Project"), reason);
    co_return false;
}

void detach(QCoro::Task<bool> task)
{
    // The task keeps running on its own; its result is delivered through signals.
    [](QCoro::Task<bool> t) -> QCoro::Task<void> { co_await std::move(t); }(std::move(task));
}
} // namespace

EditorAutoSave::EditorAutoSave(ProjectModel& project, QObject* parent)
    : QObject(parent), project_(project), delay_(EditorSeams::current().makeDelay())
{
}

EditorAutoSave::~EditorAutoSave() = default;

// Each call starts the wait anew: calls at 0 and at half the delay give one save, at one and a
// half delays.
void EditorAutoSave::schedule()
{
    delay_->stop();
    delay_->start(kDelayMs, [this] { fire(); });
}

void EditorAutoSave::cancel() { delay_->stop(); }

bool EditorAutoSave::pending() const { return delay_->active(); }

void EditorAutoSave::fire() { saveDetached(); }

// Drops the pending delay first, so the same changes are not written again shortly after. The time
// is stamped before the copy is made, so the written project carries it.
QCoro::Task<bool> EditorAutoSave::saveNow()
{
    cancel();
    project_.modifiedAt = QDateTime::currentDateTime();
    auto task = writeCopy(project_, QPointer<EditorAutoSave>(this));
    co_return co_await std::move(task);
}

void EditorAutoSave::saveDetached()
{
    cancel();
    project_.modifiedAt = QDateTime::currentDateTime();
    detach(writeCopy(project_, QPointer<EditorAutoSave>(this)));
}

void EditorAutoSave::setSaveFunction(SaveFunction save) { saveFunction() = std::move(save); }

void EditorAutoSave::resetSaveFunction()
{
    saveFunction() = [](const ProjectModel& p) { return ProjectService::saveProject(p); };
}
