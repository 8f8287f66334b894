/*
 * Builds the main screen in two frames, one for narrow and one for wide windows, and moves a
 * single main page between them. User actions change a few fields, such as the current tab, the
 * projects key or the open menu page, and then call `rebuild`, which brings page, frame, titles
 * and highlights in line with them. On the wide layout an account page opens in a pane with its
 * own page stack beside the sidebar; on the narrow one it is pushed over the panel. Tab taps and
 * new menu pages go through leavePaneThen, which lets a page in the pane object.
 */
#include "app/screens/user_panel_screen.h"

#include <QAbstractAnimation>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/config/app_assets.h"
#include "app/config/app_theme.h"
#include "app/config/reseller_registry.h"
#include "app/screens/converted_videos_screen.h"
#include "app/screens/favourite_templates_page.h"
#include "app/screens/home_tab_page.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/my_agencies_screen.h"
#include "app/screens/my_referers_screen.h"
#include "app/screens/my_templates_page.h"
#include "app/screens/my_users_screen.h"
#include "app/widgets/navigator.h"
#include "app/screens/new_project_screen.h"
#include "app/screens/news_reports_screen.h"
#include "app/screens/profile_screen.h"
#include "app/screens/project_list_page.h"
#include "app/screens/raw_reports_screen.h"
#include "app/screens/reporter_recordings_screen.h"
#include "app/screens/settings_screen.h"
#include "app/screens/storage_manage_page.h"
#include "app/screens/user_panel/account_drawer.h"
#include "app/screens/user_panel/futuristic_bottom_bar.h"
#include "app/screens/user_panel/menu_pane_observer.h"
#include "app/screens/user_panel/panel_sidebar.h"
#include "app/screens/user_panel/user_panel_actions.h"
#include "app/screens/user_panel/user_panel_hooks.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/report_status_watcher.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/material_icon.h"

namespace {

QString userPanelText(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

UserPanelScreen::UserPanelScreen(QWidget* parent)
    : QWidget(parent), actions_(std::make_unique<UserPanelActions>(this))
{
    setObjectName(QStringLiteral("userPanelScreen"));
    frames_ = new QStackedLayout(this);
    frames_->setContentsMargins(0, 0, 0, 0);
    // The frames come first: building them sets `sidebar_` and `bottomBar_`, which the connections
    // below use.
    frames_->addWidget(buildMobileFrame());
    frames_->addWidget(buildDesktopFrame());
    drawer_ = new AccountDrawer(this);

    connect(drawer_, &AccountDrawer::entryChosen, this, &UserPanelScreen::openEntry);
    connect(sidebar_, &PanelSidebar::entryChosen, this, &UserPanelScreen::openEntry);
    connect(drawer_, &AccountDrawer::adminSwitchChosen, this, &UserPanelScreen::switchToAdminPanel);
    connect(sidebar_, &PanelSidebar::adminSwitchChosen, this, &UserPanelScreen::switchToAdminPanel);
    connect(drawer_, &AccountDrawer::logoutChosen, this, &UserPanelScreen::logout);
    connect(sidebar_, &PanelSidebar::logoutChosen, this, &UserPanelScreen::logout);
    // A tab chosen in the side menu or the bottom bar leaves an open menu page: a page
    // that guards its leave (the studio while it records) is asked first.
    const auto chooseTab = [this](int tab) {
        leavePaneThen([this, tab] {
            // Closed here and not left to selectTab, which returns for the create slot before it
            // would close a pane.
            closeMenuPane();
            selectTab(tab);
        });
    };
    connect(sidebar_, &PanelSidebar::tabChosen, this, chooseTab);
    connect(bottomBar_, &FuturisticBottomBar::tapped, this, chooseTab);

    const UserRoles roles = AuthService::instance().roles();
    drawer_->setUser(roles.userName(), roles.userEmail());
    sidebar_->setUser(roles.userName(), roles.userEmail());
    refreshMenus();
    // Uses the width the widget has at this moment; resizeEvent corrects the layout once the real
    // size arrives on the other side of the limit.
    rebuild();
    start();
}

UserPanelScreen::~UserPanelScreen() = default;

// ---- start ----

void UserPanelScreen::start()
{
    AppErrorHooks::runGuarded(actions_->loadRefererCount());
    // The profile check waits for the first frame (showEvent).
    // "View" on a report notice opens the report list it came from.
    QPointer<UserPanelScreen> self(this);
    // The watcher is one shared object and can keep this handler longer than the panel lives, so
    // the handler holds a guarded pointer and does nothing when the panel is gone or covered.
    ReportStatusWatcher::instance().setViewHandler([self](bool isNews) {
        if (!self || !Navigator::isShown(self))
            return;
        const AccountEntry entry = isNews ? AccountEntry::newsReports : AccountEntry::rawReports;
        self->openEntry(entry, AccountMenu::label(entry));
    });
    if (auto& watch = UserPanelHooks::current().startReportWatcher)
        watch();
}

void UserPanelScreen::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), AppTheme::current().colors.surface);
}

// ---- facts ----

bool UserPanelScreen::newsBlocked() const
{
    // Read afresh on each call and not stored, so a change of roles shows at the next rebuild.
    const UserRoles roles = AuthService::instance().roles();
    return roles.isReporter() && !roles.canMakeNews();
}

AccountMenuFacts UserPanelScreen::menuFacts() const
{
    return AccountMenuFacts::of(AuthService::instance().roles(), UserPanelHooks::current().brandEdition(), refererCount_);
}

// ---- frames ----

QWidget* UserPanelScreen::buildMobileFrame()
{
    // Set before the title bar is built, because the bar takes it as its parent.
    mobileFrame_ = new QWidget(this);
    mobileFrame_->setObjectName(QStringLiteral("panelPhoneLayout"));
    auto* column = new QVBoxLayout(mobileFrame_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildMobileTitleBar());
    // Stays empty until placeMainPage puts the page in; the stretch of 1 gives it all the height
    // the two bars leave.
    mobileBody_ = new QVBoxLayout;
    mobileBody_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(mobileBody_, 1);
    bottomBar_ = new FuturisticBottomBar(mobileFrame_);
    column->addWidget(bottomBar_);
    return mobileFrame_;
}

QWidget* UserPanelScreen::buildMobileTitleBar()
{
    const ThemeColors& c = AppTheme::current().colors;
    auto* bar = new QWidget(mobileFrame_);
    bar->setObjectName(QStringLiteral("panelTitleBar"));
    bar->setFixedHeight(kTopBarHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 0, 12, 0);
    drawerButton_ = new QToolButton(bar);
    drawerButton_->setObjectName(QStringLiteral("drawerButton"));
    drawerButton_->setText(QStringLiteral("☰"));
    drawerButton_->setToolTip(QStringLiteral("Menu"));
    drawerButton_->setAutoRaise(true);
    drawerButton_->setStyleSheet(QStringLiteral("font-size: 22px; padding: 6px 10px;"));
    // The drawer is created after this frame. The lambda reads `drawer_` only at the click, when
    // it is set.
    connect(drawerButton_, &QToolButton::clicked, this, [this] { drawer_->open(); });
    row->addWidget(drawerButton_);

    const ResellerConfig& edition = ResellerRegistry::current();
    auto* brand = new QLabel(bar);
    brand->setObjectName(QStringLiteral("panelTitleBrand"));
    const QPixmap logo(AppAssets::path(userPanelText(edition.logoAsset)));
    // A logo that cannot be loaded gives a null pixmap, and the edition's name takes its place.
    if (!logo.isNull()) {
        brand->setPixmap(logo.scaledToHeight(32, Qt::SmoothTransformation));
    } else {
        brand->setText(userPanelText(edition.displayName));
        brand->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    }
    row->addWidget(brand);
    row->addStretch(1);

    shareButton_ = new QToolButton(bar);
    shareButton_->setObjectName(QStringLiteral("shareButton"));
    shareButton_->setText(QStringLiteral("Share"));
    shareButton_->setIcon(MaterialIcon::roleIcon(QStringLiteral("share"), &ThemeColors::onPrimaryContainer));
    shareButton_->setIconSize(QSize(14, 14));
    shareButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    shareButton_->setCursor(Qt::PointingHandCursor);
    shareButton_->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: none; border-radius: 12px;"
                                               " padding: 4px 10px; font-size: 10px; font-weight: 600; }")
                                    .arg(c.primaryContainer.name(), c.onPrimaryContainer.name()));
    connect(shareButton_, &QToolButton::clicked, this, [this] { actions_->shareAppLink(); });
    row->addWidget(shareButton_);
    return bar;
}

QWidget* UserPanelScreen::buildDesktopFrame()
{
    desktopFrame_ = new QWidget(this);
    desktopFrame_->setObjectName(QStringLiteral("panelDesktopLayout"));
    auto* row = new QHBoxLayout(desktopFrame_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar_ = new PanelSidebar(desktopFrame_);
    row->addWidget(sidebar_);

    auto* contentArea = new QWidget(desktopFrame_);
    contentArea->setObjectName(QStringLiteral("panelContentArea"));
    content_ = new QStackedLayout(contentArea);
    content_->setStackingMode(QStackedLayout::StackOne);
    // Assigned before buildDesktopTopBar runs, which uses it as the bar's parent.
    mainColumn_ = new QWidget(contentArea);
    mainColumn_->setObjectName(QStringLiteral("panelMainColumn"));
    auto* column = new QVBoxLayout(mainColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildDesktopTopBar());
    desktopBody_ = new QVBoxLayout;
    desktopBody_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(desktopBody_, 1);
    content_->addWidget(mainColumn_);
    row->addWidget(contentArea, 1);
    return desktopFrame_;
}

QWidget* UserPanelScreen::buildDesktopTopBar()
{
    const ThemeColors& c = AppTheme::current().colors;
    auto* bar = new QWidget(mainColumn_);
    bar->setObjectName(QStringLiteral("panelTopBar"));
    bar->setFixedHeight(kTopBarHeight);
    bar->setStyleSheet(QStringLiteral("#panelTopBar { border-bottom: 1px solid %1; }").arg(c.outlineVariant.name()));
    // Without this attribute a plain QWidget leaves out the border of its style sheet.
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 0, 24, 0);
    topTitle_ = new QLabel(bar);
    topTitle_->setObjectName(QStringLiteral("panelTopBarTitle"));
    topTitle_->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    row->addWidget(topTitle_);
    row->addStretch(1);
    importButton_ = new QPushButton(QStringLiteral("Import"), bar);
    importButton_->setObjectName(QStringLiteral("panelImportButton"));
    importButton_->setIcon(GlyphIcons::roleIcon(QStringLiteral("⇩"), 16, &ThemeColors::primary));
    importButton_->setCursor(Qt::PointingHandCursor);
    importButton_->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 7px 14px;"
                                                " color: %2; background: transparent; }")
                                     .arg(c.outline.name(), c.primary.name()));
    connect(importButton_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(actions_->importProject()); });
    newProjectButton_ = new QPushButton(QStringLiteral("New Project"), bar);
    newProjectButton_->setObjectName(QStringLiteral("newProjectButton"));
    newProjectButton_->setIcon(GlyphIcons::roleIcon(QStringLiteral("＋"), 16, &ThemeColors::onPrimary));
    newProjectButton_->setCursor(Qt::PointingHandCursor);
    newProjectButton_->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 8px; padding: 8px 16px;"
                                                    " color: %1; background: %2; font-weight: 600; }")
                                         .arg(c.onPrimary.name(), c.primary.name()));
    connect(newProjectButton_, &QPushButton::clicked, this, &UserPanelScreen::openNewProject);
    row->addWidget(importButton_);
    row->addSpacing(8);
    row->addWidget(newProjectButton_);
    return bar;
}

// ---- building ----

void UserPanelScreen::rebuild()
{
    // May be called again without harm: it works everything out from the fields, and
    // ensureMainPage keeps a page that still fits. The page is made and placed before its frame is
    // shown.
    isDesktop_ = width() >= kDesktopMinWidth;
    const bool blocked = newsBlocked();
    ensureMainPage();
    placeMainPage();
    frames_->setCurrentWidget(isDesktop_ ? desktopFrame_ : mobileFrame_);
    // The bottom bar belongs to the narrow frame and is hidden when the user can only send news.
    // The drawer must not stay open over the wide frame, where the sidebar takes its place.
    if (!isDesktop_)
        bottomBar_->setVisible(!blocked);
    else
        drawer_->close();
    bottomBar_->setCurrentIndex(currentTab_);

    // Indexed by tab number. The third title is empty because selectTab never stores the create
    // slot as the current tab.
    static const QString kTabTitles[] = {QStringLiteral("Home"), QStringLiteral("Projects"), QString(),
                                         QStringLiteral("Favourites"), QStringLiteral("My Frames")};
    topTitle_->setText(blocked ? QStringLiteral("Send News") : kTabTitles[currentTab_]);
    importButton_->setVisible(!blocked);
    newProjectButton_->setVisible(!blocked);
    sidebar_->setNewsBlocked(blocked);
    const bool paneShown = menuPaneOpen_ && pane_;
    // The current tab stays lit while a menu page is open; the page's own entry is lit too.
    sidebar_->setCurrentTab(currentTab_);
    sidebar_->setMenuKey(menuPaneOpen_ ? menuKey_ : QString());

    content_->setCurrentWidget(paneShown ? static_cast<QWidget*>(pane_) : mainColumn_);
    setMainColumnPaused(paneShown);
}

void UserPanelScreen::refreshMenus()
{
    const AccountMenuFacts facts = menuFacts();
    drawer_->setFacts(facts);
    sidebar_->setFacts(facts);
    sidebar_->setMenuKey(menuPaneOpen_ ? menuKey_ : QString());
}

QWidget* UserPanelScreen::buildTabPage(int tab) const
{
    switch (tab) {
    case projects: return new ProjectListPage();
    case favourites: return new FavouriteTemplatesPage();
    case myFrames: return new MyTemplatesPage();
    default: return new HomeTabPage();
    }
}

void UserPanelScreen::ensureMainPage()
{
    const bool news = newsBlocked();
    // The news list fits whatever tab is set. A tab page fits only with the same tab and key: when
    // showReloadedProjects raises the key from 3 to 4, the page built under 3 is replaced even
    // though the tab is still projects.
    const bool current = page_ && (news ? pageIsNews_ : (!pageIsNews_ && pageTab_ == currentTab_ && pageKey_ == projectsKey_));
    if (current)
        return;
    // Only the shown page exists: the page left behind keeps no state.
    if (page_) {
        // Whichever layout holds the page lets go of it; for the other the call changes nothing.
        mobileBody_->removeWidget(page_);
        desktopBody_->removeWidget(page_);
        // Hidden at once, since the deletion waits for the event loop. It has to wait, because a
        // signal from this very page may have led here.
        page_->hide();
        page_->deleteLater();
    }
    page_ = news ? static_cast<QWidget*>(new NewsReportsScreen(true)) : buildTabPage(currentTab_);
    page_->setProperty("panelTab", news ? -1 : currentTab_);
    pageIsNews_ = news;
    pageTab_ = currentTab_;
    pageKey_ = projectsKey_;
}

void UserPanelScreen::placeMainPage()
{
    // Crossing the width limit moves the same page to the other frame, so its state survives a
    // resize.
    QVBoxLayout* body = isDesktop_ ? desktopBody_ : mobileBody_;
    if (body->indexOf(page_) >= 0)
        return;
    QVBoxLayout* other = isDesktop_ ? mobileBody_ : desktopBody_;
    other->removeWidget(page_);
    body->addWidget(page_, 1);
    // Qt hides a widget when its parent changes, so it needs an explicit show.
    page_->show();
}

void UserPanelScreen::setMainColumnPaused(bool paused)
{
    if (paused) {
        // A filled list means the page is paused already, as rebuild calls this each time while a
        // pane is open.
        if (!pausedAnimations_.empty() || !page_)
            return;
        // Hidden and still: it comes back in the state it had.
        for (QAbstractAnimation* animation : page_->findChildren<QAbstractAnimation*>())
            if (animation->state() == QAbstractAnimation::Running) {
                // Only running animations are noted, so one that the page had paused by itself is
                // not started later.
                animation->pause();
                pausedAnimations_.emplace_back(animation);
            }
        return;
    }
    // The guarded pointers skip animations that went with a replaced page in the meantime.
    for (const QPointer<QAbstractAnimation>& animation : pausedAnimations_)
        if (animation && animation->state() == QAbstractAnimation::Paused)
            animation->resume();
    pausedAnimations_.clear();
}

void UserPanelScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only crossing the limit needs a rebuild; within one frame Qt's layouts do the work.
    if ((event->size().width() >= kDesktopMinWidth) != isDesktop_)
        rebuild();
}

void UserPanelScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!firstShowSeen_) {
        // Set before the check is queued, so later show events do not ask for the profile again.
        firstShowSeen_ = true;
        // Queued behind the paint that showing posted: the check runs after the first frame.
        QMetaObject::invokeMethod(this, [this] { actions_->checkLocaleSetup(); }, Qt::QueuedConnection);
    }
    // Hearts may have changed on any other screen.
    if (auto* favourites = qobject_cast<FavouriteTemplatesPage*>(page_.data()))
        favourites->reload();
}

// ---- what the user does ----

void UserPanelScreen::selectTab(int slot)
{
    // Create is an action and not a tab: `currentTab_` stays, and the user comes back to the tab
    // left.
    if (slot == create) {
        openNewProject();
        return;
    }
    // Keeps `currentTab_` within the range that the title array in rebuild can be indexed with.
    if (slot < home || slot > myFrames)
        return;
    currentTab_ = slot;
    // A tab chosen while a menu page is open is the tab the user goes to.
    if (menuPaneOpen_) {
        // closeMenuPane ends in a rebuild that already uses the new tab, so none is needed here.
        closeMenuPane();
        return;
    }
    rebuild();
}

void UserPanelScreen::openNewProject()
{
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
        nav->push(new NewProjectScreen());
}

void UserPanelScreen::showReloadedProjects()
{
    // Outside the news-only form, a new key makes ensureMainPage build a fresh project list even
    // when that tab is already shown. An open menu pane stays in front, as rebuild keeps showing
    // it.
    ++projectsKey_;
    currentTab_ = projects;
    rebuild();
}

void UserPanelScreen::setRefererCount(int count)
{
    refererCount_ = count;
    refreshMenus();
}

QWidget* UserPanelScreen::pageFor(AccountEntry entry) const
{
    switch (entry) {
    case AccountEntry::profile: return new ProfileScreen();
    case AccountEntry::settings: return new SettingsScreen();
    case AccountEntry::myUsers: return new MyUsersScreen();
    case AccountEntry::myAgencies: return new MyAgenciesScreen();
    case AccountEntry::newsReports: return new NewsReportsScreen(false);
    case AccountEntry::rawReports: return new RawReportsScreen();
    case AccountEntry::cameraRecording: return new ReporterRecordingsScreen();
    case AccountEntry::goLive: return new LiveStreamScreen(QString());
    case AccountEntry::myReferer: return new MyReferersScreen();
    case AccountEntry::appStorage: return new StorageManagePage();
    case AccountEntry::convertedVideos: return new ConvertedVideosScreen();
    case AccountEntry::aboutUs:
    case AccountEntry::privacyPolicy:
    case AccountEntry::copyright:
    case AccountEntry::refundPolicy:
    case AccountEntry::terms: return UserPanelHooks::current().legalPage(entry);
    // The first two are run by openEntry before it asks for a page, and a divider has none.
    case AccountEntry::exportProjects:
    case AccountEntry::importProjects:
    case AccountEntry::divider: return nullptr;
    }
    return nullptr;
}

void UserPanelScreen::openEntry(AccountEntry entry, const QString& label)
{
    if (entry == AccountEntry::exportProjects) {
        AppErrorHooks::runGuarded(actions_->exportProjects());
        return;
    }
    if (entry == AccountEntry::importProjects) {
        AppErrorHooks::runGuarded(actions_->importProject());
        return;
    }
    // The page has no parent yet; openMenuPage takes it over and must place or delete it.
    if (QWidget* page = pageFor(entry))
        openMenuPage(label, page);
}

void UserPanelScreen::openMenuPage(const QString& label, QWidget* page)
{
    if (!isDesktop_) {
        // Without a navigator nobody would own the page, so it is deleted.
        if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
            nav->push(page);
        else
            page->deleteLater();
        return;
    }
    // The user may be asked before the pane is replaced, and the page waits without a parent until
    // then. It is opened on a yes and deleted when the user stays.
    QPointer<QWidget> opening(page);
    leavePaneThen([this, label, opening] {
        if (!opening)
            return;
        menuKey_ = label;
        // Raised before openPane, which puts the number into the pane's name. The fields are all
        // set by the time rebuild reads them.
        ++paneSerial_;
        menuPaneOpen_ = true;
        openPane(opening);
        rebuild();
    }, [opening] {
        if (opening)
            opening->deleteLater();
    });
}

void UserPanelScreen::leavePaneThen(const std::function<void()>& step, const std::function<void()>& stay)
{
    // The pane's pages go with it: a page that guards its leave (the live studio while it
    // records) asks first, and the step runs once the user lets it go.
    QPointer<UserPanelScreen> self(this);
    // Once a page let go, the pane is asked again: every other page in it that guards
    // its leave (a page the studio opened over itself) asks in its turn.
    const bool free = Navigator::mayDiscard(pane_, [self, step, stay] {
        if (self)
            self->leavePaneThen(step, stay);
    }, stay);
    // `step` runs at once when no page objects, otherwise later or not at all. Whatever depends on
    // the pane being left therefore belongs in `step`, not after the call.
    if (free)
        step();
}

void UserPanelScreen::openPane(QWidget* page)
{
    // Every opening starts a new page stack.
    if (pane_) {
        content_->removeWidget(pane_);
        pane_->deleteLater();
    }
    // Made a sibling of the main column in the same stack, so the main column stays alive behind
    // it.
    pane_ = new Navigator(mainColumn_->parentWidget());
    pane_->setObjectName(QStringLiteral("menu_pane_%1").arg(paneSerial_));
    // An empty page at the bottom of the new stack. When the account page goes back, this one is
    // uncovered and the observer's callback closes the pane.
    auto* base = new QWidget();
    base->setObjectName(QStringLiteral("menuPaneBase"));
    pane_->push(base);
    pane_->push(page);
    QPointer<UserPanelScreen> self(this);
    new MenuPaneObserver(pane_, base, [self] {
        // After the current event: the page that went back is still unwinding.
        QTimer::singleShot(0, self, [self] {
            // The timer call is dropped with the panel, and a panel that is no longer shown is
            // left alone.
            if (self && Navigator::isShown(self))
                self->closeMenuPane();
        });
    });
    // Only added here; rebuild makes it the current widget.
    content_->addWidget(pane_);
}

void UserPanelScreen::closeMenuPane()
{
    // A second call does nothing, as when a tab tap closes the pane and the delayed callback of
    // the observer follows.
    if (!menuPaneOpen_)
        return;
    // The fields are cleared before rebuild, which reads them to bring back the main column, its
    // highlights and its animations.
    menuPaneOpen_ = false;
    menuKey_.clear();
    if (pane_) {
        content_->removeWidget(pane_);
        pane_->deleteLater();
        pane_ = nullptr;
    }
    rebuild();
    sidebar_->setMenuKey(QString());
}

void UserPanelScreen::switchToAdminPanel()
{
    actions_->switchToAdminPanel();
}

void UserPanelScreen::logout()
{
    // The guard takes the whole coroutine, which may end after this panel is gone.
    AppErrorHooks::runGuarded(actions_->logout());
}
