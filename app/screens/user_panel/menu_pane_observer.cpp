/*
 * Checks the pane's stack whenever a page is left and calls back once nothing lies above the base
 * page.
 */
#include "app/screens/user_panel/menu_pane_observer.h"

#include "app/widgets/navigator.h"

// The pane is the parent, so the observer is destroyed along with it.
MenuPaneObserver::MenuPaneObserver(Navigator* pane, QWidget* basePage, std::function<void()> onBackToBase)
    : QObject(pane), pane_(pane), base_(basePage), onBackToBase_(std::move(onBackToBase))
{
    connect(pane, &Navigator::pageLeft, this, &MenuPaneObserver::pageLeft);
}

void MenuPaneObserver::pageLeft()
{
    if (!pane_)
        return;
    const bool atBase = pane_->depth() == 0 || (pane_->depth() == 1 && pane_->currentPage() == base_);
    if (atBase && onBackToBase_)
        onBackToBase_();
}
