#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class Navigator;
class QWidget;

// Watches the page stack of the desktop menu pane: when going back leaves the stack's
// first (empty base) page on top, or no page at all, it tells the panel, which then
// closes the pane. Going back from a deeper page only returns to the menu page.
class MenuPaneObserver : public QObject {
    Q_OBJECT
public:
    MenuPaneObserver(Navigator* pane, QWidget* basePage, std::function<void()> onBackToBase);

private:
    void pageLeft();

    QPointer<Navigator> pane_;
    QPointer<QWidget> base_;
    std::function<void()> onBackToBase_;
};
