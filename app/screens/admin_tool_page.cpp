/*
 * Lays a top bar over a frameless scroll area and hands back the inner column; close() passes a
 * result to the navigator around the screen.
 */
#include "app/screens/admin_tool_page.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "app/widgets/account_chrome.h"
#include "app/widgets/navigator.h"

namespace AdminToolPage {

// `screen` must not have a layout yet, since Qt does not install a second one.
QVBoxLayout* build(QWidget* screen, const QString& title, const QString& barName, std::function<void()> onBack)
{
    auto* outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(AccountChrome::topBar(title, barName, screen, std::move(onBack)));
    auto* scroll = new QScrollArea(screen);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 12, 24, 24);
    column->setSpacing(12);
    return column;
}

void close(QWidget* screen, bool result)
{
    // Outside a navigator the call does nothing.
    if (Navigator* nav = Navigator::of(screen))
        nav->popWithResult(screen, result);
}

} // namespace AdminToolPage
