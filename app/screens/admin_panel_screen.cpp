#include "app/screens/admin_panel_screen.h"

#include <QBoxLayout>
#include <QTabWidget>

#include "app/screens/admin_gfx_v3_report_screen.h"

AdminPanelScreen::AdminPanelScreen(QWidget* parent)
    : PlaceholderScreen(QStringLiteral("adminPanelScreen"), QStringLiteral("Admin panel"), parent)
{
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("adminTabs"));
    gfxTab_ = new QWidget(tabs_);
    new QVBoxLayout(gfxTab_);
    gfxTab_->layout()->setContentsMargins(0, 0, 0, 0);
    tabs_->addTab(gfxTab_, QStringLiteral("GFX MP4 Link"));
    if (auto* column = qobject_cast<QBoxLayout*>(layout())) {
        column->insertWidget(2, tabs_, 1);
        // The page's own spacer would share the height with the tabs and squeeze the
        // list to a row or two: the tabs take all the room there is.
        for (int i = 0; i < column->count(); ++i)
            if (column->itemAt(i)->spacerItem())
                column->setStretch(i, 0);
    }
}

void AdminPanelScreen::showEvent(QShowEvent* event)
{
    PlaceholderScreen::showEvent(event);
    // The report asks the backend for its first page: only once the panel is seen.
    if (gfxTab_->layout()->count() == 0)
        gfxTab_->layout()->addWidget(new AdminGfxV3ReportScreen(gfxTab_));
}
