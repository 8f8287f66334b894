/*
 * Shows the stored projects as rows with name, time of change and an "Open" button. The first show
 * starts reload(), which replaces the rows and emits reloaded() with their number; openProject()
 * runs the repair, pushes the editor, waits for it and reloads, so changes made there appear in
 * the list. Both coroutines test a QPointer after waiting, as the widget may be gone by then.
 */
#include "app/screens/stored_projects_list.h"

#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/models/project_model.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/screens/navigator.h"
#include "app/services/project_frame_repair_service.h"
#include "app/services/network_error_handler.h"
#include "app/services/project_service.h"
#include "app/utils/reported_task.h"
#include "app/widgets/notice.h"

StoredProjectsList::StoredProjectsList(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("storedProjectsList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    auto* heading = new QLabel(QStringLiteral("Projects"), this);
    QFont f = heading->font();
    f.setPixelSize(18);
    f.setWeight(QFont::DemiBold);
    heading->setFont(f);
    layout->addWidget(heading);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(0, 0, 0, 0);
    // The stretch keeps the rows at the top and must stay the last item; reload() counts on that
    // when it removes and inserts.
    rows_->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
}

void StoredProjectsList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (loadedOnce_)
        return;
    // Set before the load starts, so being hidden and shown again meanwhile does not start a
    // second one.
    loadedOnce_ = true;
    runReported(reload(), this, "[Projects]");
}

QCoro::Task<void> StoredProjectsList::reload()
{
    QPointer<StoredProjectsList> self(this);
    auto load = ProjectService::loadAllProjects();
    std::vector<ProjectModel> projects = co_await load;
    if (!self)
        co_return;
    // Stops at one item, the stretch: three rows and the stretch make 4, so three are removed. The
    // layout item does not own its widget, so both are deleted.
    while (rows_->count() > 1) {
        QLayoutItem* item = rows_->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (ProjectModel& project : projects) {
        auto* row = new QWidget(rows_->parentWidget());
        row->setObjectName(QStringLiteral("storedProject_") + project.id);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        line->addWidget(new QLabel(project.name, row), 1);
        line->addWidget(new QLabel(QLocale().toString(project.modifiedAt, QLocale::ShortFormat), row));
        auto* open = new QPushButton(QStringLiteral("Open"), row);
        open->setObjectName(QStringLiteral("openProject"));
        // The project is captured by value because `projects` ends with this coroutine, long
        // before a click.
        connect(open, &QPushButton::clicked, this, [this, project] { runReported(openProject(project), this, "[Projects]"); });
        line->addWidget(open);
        // The index just before the stretch: with two rows present the count is 3 and the new row
        // goes in at 2, which keeps the loaded order.
        rows_->insertWidget(rows_->count() - 1, row);
    }
    if (projects.empty())
        rows_->insertWidget(0, new QLabel(QStringLiteral("No projects yet."), rows_->parentWidget()));
    emit reloaded(int(projects.size()));
}

// `project` is the coroutine's own copy, so the pointer given to the repair stays valid while it
// is awaited.
QCoro::Task<void> StoredProjectsList::openProject(ProjectModel project)
{
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    QPointer<StoredProjectsList> self(this);
    // An older project whose templates lost their graphics is repaired first; it opens
    // whatever the answer.
    auto repairing = ProjectFrameRepairService::repairIfNeeded(this, &project);
    co_await repairing;
    // The navigator is looked up again because the widget may have been moved or removed during
    // the repair.
    if (!self || !(nav = Navigator::of(this)))
        co_return;
    // The project is moved into the editor and must not be used after this line.
    auto shown = nav->pushForResult(new EditorScreen(std::move(project), false));
    co_await shown;
    if (self) {
        auto again = reload();
        co_await again;
    }
}
