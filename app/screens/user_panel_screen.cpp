#include "app/screens/user_panel_screen.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/screens/favourite_templates_page.h"
#include "app/screens/home_tab_page.h"
#include "app/screens/my_templates_page.h"
#include "app/screens/navigator.h"
#include "app/screens/new_project_screen.h"
#include "app/screens/project_list_page.h"

UserPanelScreen::UserPanelScreen(QWidget* parent)
    : PlaceholderScreen(QStringLiteral("userPanelScreen"), QStringLiteral("Your workspace"), parent)
{
    auto* column = qobject_cast<QVBoxLayout*>(layout());
    if (!column)
        return;
    column->setContentsMargins(24, 16, 24, 16);
    auto* newProject = new QPushButton(QStringLiteral("New project"), this);
    newProject->setObjectName(QStringLiteral("newProjectButton"));
    newProject->setCursor(Qt::PointingHandCursor);
    connect(newProject, &QPushButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->push(new NewProjectScreen);
    });
    auto* actions = new QHBoxLayout;
    actions->addWidget(newProject);
    actions->addStretch(1);
    column->insertLayout(2, actions);
    // Until the panel shell with its side bar exists, its pages are tabs here.
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("userPanelTabs"));
    tabs_->addTab(new HomeTabPage, QStringLiteral("Home"));
    tabs_->addTab(new FavouriteTemplatesPage, QStringLiteral("Favourites"));
    tabs_->addTab(new MyTemplatesPage, QStringLiteral("My Frames"));
    tabs_->addTab(new ProjectListPage, QStringLiteral("Projects"));
    column->insertWidget(3, tabs_, 1);
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { refreshFavourites(); });
    // The stretch of the placeholder would take room from the tabs.
    for (int i = 0; i < column->count(); ++i)
        if (column->itemAt(i)->spacerItem()) {
            delete column->takeAt(i);
            break;
        }
}

void UserPanelScreen::showEvent(QShowEvent* event)
{
    PlaceholderScreen::showEvent(event);
    refreshFavourites();
}

void UserPanelScreen::refreshFavourites()
{
    if (auto* favourites = qobject_cast<FavouriteTemplatesPage*>(tabs_ ? tabs_->currentWidget() : nullptr))
        favourites->reload();
}
