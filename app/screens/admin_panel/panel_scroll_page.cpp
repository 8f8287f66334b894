/*
 * Gives a tab its scrolling page. The parts are children of the tab or of one another, so the
 * returned pointers live no longer than the tab, which must have no layout yet.
 */
#include "app/screens/admin_panel/panel_scroll_page.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

PanelScrollPage PanelScrollPage::fill(QWidget* tab, int spacing)
{
    auto* outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(tab);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(spacing);
    scroll->setWidget(page);
    outer->addWidget(scroll);
    return {scroll, page, column};
}
