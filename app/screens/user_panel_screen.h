#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "app/screens/user_panel/account_menu.h"

class AccountDrawer;
class FuturisticBottomBar;
class Navigator;
class PanelSidebar;
class QAbstractAnimation;
class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class UserPanelActions;

// The main screen of signed-in users, reporters and agencies. Its layout follows its own
// width: below 800 the phone layout (title bar, account drawer, bottom tab bar), from 800
// the desktop layout (sidebar, top bar and a content area in which the account pages open
// as a menu pane over the main column). Pages: Home, Projects, Favourites and My Frames;
// slot 2 of the tabs is "Create". A reporter without the right to make news sees the
// embedded news reports page alone. The tab, the projects key and the pane outlive a
// switch of layout.
class UserPanelScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesktopMinWidth = 800;
    static constexpr int kTopBarHeight = 56;
    enum Tab { home = 0, projects = 1, create = 2, favourites = 3, myFrames = 4 };

    explicit UserPanelScreen(QWidget* parent = nullptr);
    ~UserPanelScreen() override;

    // ---- state ----
    int currentTab() const { return currentTab_; }
    int projectsKey() const { return projectsKey_; }
    int refererCount() const { return refererCount_; }
    bool isDesktop() const { return isDesktop_; }
    bool newsBlocked() const;
    bool menuPaneOpen() const { return menuPaneOpen_; }
    QString menuKey() const { return menuKey_; }
    int paneSerial() const { return paneSerial_; }
    // The page stack of the menu pane while one is open (its name "menu_pane_<serial>").
    Navigator* menuPane() const { return pane_; }
    // The page of the main column (the tab's page, or the embedded news reports page).
    QWidget* mainPage() const { return page_; }
    QWidget* mainColumn() const { return mainColumn_; }
    AccountMenuFacts menuFacts() const;

    // ---- parts ----
    AccountDrawer* drawer() const { return drawer_; }
    PanelSidebar* sidebar() const { return sidebar_; }
    FuturisticBottomBar* bottomBar() const { return bottomBar_; }
    QLabel* topBarTitle() const { return topTitle_; }
    QPushButton* importButton() const { return importButton_; }
    QPushButton* newProjectButton() const { return newProjectButton_; }
    QToolButton* drawerButton() const { return drawerButton_; }
    QToolButton* shareButton() const { return shareButton_; }
    UserPanelActions& actions() const { return *actions_; }

    // ---- what the user does ----
    // Slot 2 opens the new-project page; any other slot becomes the current tab.
    void selectTab(int slot);
    void openNewProject();
    // The page of an account entry, or its action (export, import).
    void openEntry(AccountEntry entry, const QString& label);
    // An account page: in the menu pane on the desktop, as a page over the panel on a phone.
    void openMenuPage(const QString& label, QWidget* page);
    void closeMenuPane();
    // Asks, signs out and leaves the welcome screen alone on the stack.
    void logout();
    // The administration panel takes the panel's place.
    void switchToAdminPanel();
    // The referral count (the account menu shows "My Referer" above 0).
    void setRefererCount(int count);
    // Raises the projects key (the projects page starts afresh) and shows Projects.
    void showReloadedProjects();

    // The page an account entry opens, built anew; null for an action entry.
    QWidget* pageFor(AccountEntry entry) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildMobileFrame();
    QWidget* buildMobileTitleBar();
    QWidget* buildDesktopFrame();
    QWidget* buildDesktopTopBar();
    void rebuild();
    void refreshMenus();
    void ensureMainPage();
    QWidget* buildTabPage(int tab) const;
    void placeMainPage();
    void openPane(QWidget* page);
    // Runs `step` once the open pane's pages let it go (at once when nothing guards them);
    // `stay` runs when the user keeps a guarded page.
    void leavePaneThen(const std::function<void()>& step, const std::function<void()>& stay = {});
    void setMainColumnPaused(bool paused);
    void start();

    int currentTab_ = home;
    int projectsKey_ = 0;
    int refererCount_ = 0;
    bool isDesktop_ = false;
    bool menuPaneOpen_ = false;
    QString menuKey_;
    int paneSerial_ = 0;

    // Which page page_ is: the tab and projects key it was built for, or the news page.
    int pageTab_ = -1;
    int pageKey_ = -1;
    bool pageIsNews_ = false;
    bool firstShowSeen_ = false;

    QStackedLayout* frames_ = nullptr;
    QWidget* mobileFrame_ = nullptr;
    QWidget* desktopFrame_ = nullptr;
    QVBoxLayout* mobileBody_ = nullptr;
    QVBoxLayout* desktopBody_ = nullptr;
    QWidget* mainColumn_ = nullptr;
    QStackedLayout* content_ = nullptr;
    QPointer<QWidget> page_;
    QPointer<Navigator> pane_;
    std::vector<QPointer<QAbstractAnimation>> pausedAnimations_;

    AccountDrawer* drawer_ = nullptr;
    PanelSidebar* sidebar_ = nullptr;
    FuturisticBottomBar* bottomBar_ = nullptr;
    QLabel* topTitle_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QPushButton* newProjectButton_ = nullptr;
    QToolButton* drawerButton_ = nullptr;
    QToolButton* shareButton_ = nullptr;
    std::unique_ptr<UserPanelActions> actions_;
};
