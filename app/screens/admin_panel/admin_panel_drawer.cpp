/*
 * Covers the whole panel with a dimmed child widget that holds the navigation card at its left,
 * and hides it again on a choice, on Escape or on a press beside the card.
 */
#include "app/screens/admin_panel/admin_panel_drawer.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/screens/admin_panel/admin_panel_nav.h"

AdminPanelDrawer::AdminPanelDrawer(QWidget* panel)
    : QWidget(panel), nav_(new AdminPanelNav(AdminPanelNav::Mode::drawer, this))
{
    setObjectName(QStringLiteral("adminDrawer"));
    setFocusPolicy(Qt::StrongFocus);
    hide();
    // No layout manages the drawer, so this filter is how it learns that the panel was resized.
    panel->installEventFilter(this);
    // Any choice in the drawer closes it first; the panel then acts on the choice.
    connect(nav_, &AdminPanelNav::tabChosen, this, &QWidget::hide);
    connect(nav_, &AdminPanelNav::userPanelChosen, this, &QWidget::hide);
    connect(nav_, &AdminPanelNav::logoutChosen, this, &QWidget::hide);
}

void AdminPanelDrawer::open()
{
    place();
    show();
    raise();
    // Without the focus here, Escape would go to the widget behind.
    setFocus();
}

void AdminPanelDrawer::place()
{
    QWidget* panel = parentWidget();
    setGeometry(panel->rect());
    // At least 56 pixels of backdrop stay free for the closing tap: a panel 320 wide gets a card
    // of 264, one 500 wide the full 304.
    nav_->setGeometry(0, 0, qMin(kCardWidth, panel->width() - 56), panel->height());
}

bool AdminPanelDrawer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

void AdminPanelDrawer::mousePressEvent(QMouseEvent* event)
{
    if (!nav_->geometry().contains(event->position().toPoint()))
        hide();
}

void AdminPanelDrawer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        hide();
    else
        QWidget::keyPressEvent(event);
}

void AdminPanelDrawer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 110));
}
