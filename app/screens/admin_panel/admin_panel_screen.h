#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class AdminDashboard;
class AdminPanelDrawer;
class AdminPanelNav;
class AdminSettingsPage;
class QLabel;
class QStackedLayout;
class QToolButton;
class UserRoles;
class UserManagementPage;

// The administration panel of the panel roles: the tabs of the signed-in role in a
// sidebar (wide window) or a drawer (narrow window), the chosen tab's body beside them,
// a title bar with the user's name and "Logout". It owns the state its parts share;
// the dashboard and the settings page are kept while other tabs are chosen, every other
// body is made when its tab is chosen and deleted when another is.
class AdminPanelScreen : public QWidget {
    Q_OBJECT
public:
    struct TabRecord {
        int origIndex;
        QString title;
        QString glyph;
    };
    static constexpr int kNarrowMaxWidth = 800; // this width and below use the drawer
    static constexpr int kSidebarWidth = 240;

    static const std::vector<TabRecord>& tabTable();
    // The tabs a role sees, in table order.
    static std::vector<TabRecord> buildTabs(const UserRoles& roles);
    // The sidebar's role line and the drawer's badge of the panel roles.
    static QString sidebarRoleLine(bool reseller, bool designer, bool salesManager);
    static QString drawerBadge(bool reseller, bool designer, bool salesManager);
    // The avatar letter: the name's first character in capitals, "A" for no name.
    static QString avatarLetter(const QString& name);

    explicit AdminPanelScreen(QWidget* parent = nullptr);
    ~AdminPanelScreen() override;

    const std::vector<TabRecord>& tabs() const { return tabs_; }
    int selectedTab() const { return selectedTab_; }
    int currentOrigIndex() const;
    bool isWide() const;
    bool isResellerRole() const { return resellerRole_; }
    bool isDesignerRole() const { return designerRole_; }
    bool isSalesManagerRole() const { return salesManagerRole_; }

    // Chooses the tab at `position` of tabs() and starts the loads it needs; choosing
    // the chosen tab again does nothing.
    void switchTab(int position);
    void switchToUserPanel();
    QCoro::Task<void> logout();
    QCoro::Task<void> loadResellersList();
    int resellerCount() const { return resellerCount_; }
    // The panel's short message: green for a success, red for a failure.
    void showSnack(const QString& text, bool success = true);

    QWidget* currentBody() const;
    AdminDashboard* dashboard() const { return dashboard_; }
    AdminSettingsPage* settingsPage() const { return settings_; }
    AdminPanelNav* sidebar() const { return sidebar_; }
    AdminPanelDrawer* drawer() const { return drawer_; }
    QToolButton* menuButton() const { return menuButton_; }
    QToolButton* logoutButton() const { return logoutButton_; }
    QLabel* titleLabel() const { return title_; }

    // User management: the tab's body (kept while other tabs are chosen), the first
    // page of edition records the filters offer, and the reload of the figures and the
    // list's current page after a change.
    UserManagementPage* usersPage() const { return users_; }
    nlohmann::ordered_json resellersList() const;
    QCoro::Task<void> refreshAll();

signals:
    void resellersListChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildBody();
    void showTab(int position, bool load);
    void applyWidth();
    void checkLocaleSetup();
    QWidget* makeForeignBody(int origIndex, const QString& title);

    std::vector<TabRecord> tabs_;
    bool designerRole_ = false;
    bool resellerRole_ = false;
    bool salesManagerRole_ = false;
    int selectedTab_ = 0;
    int resellerCount_ = 0;
    bool localeChecked_ = false;

    QLabel* title_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QToolButton* logoutButton_ = nullptr;
    AdminPanelNav* sidebar_ = nullptr;
    AdminPanelDrawer* drawer_ = nullptr;
    QStackedLayout* bodies_ = nullptr;
    AdminDashboard* dashboard_ = nullptr;
    AdminSettingsPage* settings_ = nullptr;
    QPointer<QWidget> foreignBody_;
    // User management.
    UserManagementPage* users_ = nullptr;
    std::shared_ptr<const nlohmann::ordered_json> resellers_;
};
