/*
 * Builds a page around its own copy of a project: a back bar on top and, filling the rest, a panel
 * with the title and three facts. The facts are read once, in the constructor, and do not follow
 * later changes.
 */
#include "app/screens/project_page_slot.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/models/project_model.h"
#include "app/screens/editor_screen/editor_panel_slot.h"
#include "app/widgets/navigator.h"

ProjectPageSlot::ProjectPageSlot(const QString& objectName, const QString& title, const ProjectModel& project,
                                 QWidget* parent)
    : QWidget(parent), project_(std::make_unique<ProjectModel>(project.copy()))
{
    setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    addBackBar(this, layout, objectName);
    const QStringList values = {
        QStringLiteral("Project: ") + project_->name,
        QStringLiteral("Steps: ") + QString::number(project_->steps.size()),
        QStringLiteral("Size: %1x%2").arg(project_->effectiveWidth()).arg(project_->effectiveHeight()),
    };
    layout->addWidget(new EditorPanelSlot(objectName + QStringLiteral("Slot"), title, values, {}, this), 1);
}

// Defined here because unique_ptr needs the complete ProjectModel to delete it, and the header
// only declares that class.
ProjectPageSlot::~ProjectPageSlot() = default;

void ProjectPageSlot::addBackBar(QWidget* page, QVBoxLayout* layout, const QString& objectName)
{
    auto* bar = new QHBoxLayout;
    auto* back = new QToolButton(page);
    back->setObjectName(objectName + QStringLiteral("Back"));
    back->setText(QStringLiteral("←"));
    back->setToolTip(QStringLiteral("Back"));
    back->setAutoRaise(true);
    // The navigator is looked up at the click, so the bar can be built before the page is put into
    // one; without a navigator the click does nothing. As context object, the page also ends the
    // connection when it dies.
    QObject::connect(back, &QToolButton::clicked, page, [page] {
        if (Navigator* nav = Navigator::of(page))
            nav->remove(page);
    });
    bar->addWidget(back);
    bar->addStretch(1);
    layout->addLayout(bar);
}
