/*
 * Shows the animated splash while a coroutine runs the start-up checks, then replaces the splash
 * with the first real screen. The checks are a set of replaceable functions: standard() ties them
 * to the app's services, and each splash works on its own copy. checkAuth() awaits them in a fixed
 * order, finishChecks() stores the outcome, navigateWhenReady() waits out the minimum display time
 * and replaceNow() swaps the screens. Terms, update card and storage check follow on timers owned
 * by the navigator, because the splash is gone by then. Painting is separate: the logo animation
 * runs first, its end starts the other elements and the spinner, and paintEvent() reads their
 * progress.
 */
#include "app/screens/splash_screen.h"

#include <QDebug>
#include <QDialog>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "app/config/app_assets.h"
#include "app/config/app_theme.h"
#include "app/config/reseller_registry.h"
#include "app/screens/admin_panel_screen.h"
#include "app/screens/disclaimer_popup.h"
#include "app/widgets/navigator.h"
#include "app/screens/sales_manager_screen.h"
#include "app/widgets/screen_icons.h"
#include "app/screens/user_panel_screen.h"
#include "app/screens/welcome_screen.h"
#include "app/services/ad_service.h"
#include "app/services/api_cache_service.h"
#include "app/services/api_service.h"
#include "app/services/app_error_hooks.h"
#include "app/services/asset_cache_service.h"
#include "app/services/auth_service.h"
#include "app/services/font_service.h"
#include "app/models/global_logo_state.h"
#include "app/services/navigator_key.h"
#include "app/services/network_error_handler.h"
#include "app/services/reseller_config_service.h"
#include "app/services/settings_service.h"
#include "app/services/project_service.h"
#include "app/services/storage_health_service.h"
#include "app/services/thumbnail_file_store.h"
#include "app/services/update_service.h"
#include "app/services/user_roles.h"
#include "app/widgets/app_problem_dialog.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/painted_icons.h"
#include "app/widgets/update_dialog.h"
#include "platform/edition.h"

namespace {

qreal interval(qreal t, qreal begin, qreal end, QEasingCurve::Type curve)
{
    const qreal x = std::clamp((t - begin) / (end - begin), 0.0, 1.0);
    return QEasingCurve(curve).valueForProgress(x);
}

// A string_view need not end in a zero byte, so the length is passed along.
QString assetText(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The "Server Connection Required" dialog; completes when it is closed.
QCoro::Task<void> serverConnectionRequiredDialog(QWidget* context)
{
    if (!context)
        co_return;
    // Deleted after its close has been awaited: with WA_DeleteOnClose the deletion is
    // queued before the queued "finished" delivery, which would then never arrive.
    QPointer<QDialog> dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("serverConnectionRequiredDialog"));
    dialog->setWindowTitle(QStringLiteral("Server Connection Required"));
    dialog->setModal(true);
    dialog->setMaximumWidth(460);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(14);
    auto* icon = new QLabel(dialog);
    icon->setPixmap(PaintedIcons::wifiOff(48, QColor(0xFFFF9800u)));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QStringLiteral("Server Connection Required"), dialog);
    DialogStyle::makeTitle(title);
    title->setAlignment(Qt::AlignCenter);
    auto* text = new QLabel(QStringLiteral("You have been using the app offline for too long. Please connect to the "
                                           "internet and restart the app to continue."),
                            dialog);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("serverConnectionRequiredOk"));
    DialogStyle::makeFilled(ok);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(icon);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(ok, 0, Qt::AlignRight);
    // open() returns at once, unlike exec(), so the rest of the app keeps running. The coroutine
    // continues when the dialog finishes, be it through OK, Escape or the window's close button.
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // The dialog is a child of the window and may have been deleted along with it, so the pointer
    // is tested first.
    if (dialog)
        dialog->deleteLater();
}

QCoro::Task<void> storageProblem(QWidget* context)
{
    AppProblemDialog::Options o;
    o.code = QStringLiteral("LG-2");
    o.title = QStringLiteral("The app cannot save files");
    o.message = NetworkErrorHandler::accessDeniedSentence();
    o.details = StorageHealthService::lastError;
    // Wrapped in a function so that the repair runs only if the dialog calls it, not when the
    // options are put together.
    o.fix = [] { return StorageHealthService::elevatedRepair(); };
    QCoro::Task<void> shown = AppProblemDialog::show(context, std::move(o));
    co_await std::move(shown);
}

// The stale-thumbnail sweep with the ids of the stored projects. A failed listing
// skips the sweep: an empty set would delete the pictures of every project.
QCoro::Task<void> thumbnailSweep()
{
    std::set<QString> ids;
    try {
        ids = co_await ProjectService::listProjectIds();
    } catch (...) {
        qDebug().noquote() << "[ThumbStore] sweep skipped, projects not listed:" << AppErrorHooks::describe(std::current_exception());
        co_return;
    }
    co_await ThumbnailFileStore::sweepStale(std::move(ids));
}

} // namespace

// ---- steps ---------------------------------------------------------------------------

SplashSteps SplashSteps::standard()
{
    // A member may be left empty: checkAuth() and replaceNow() test each function before they call
    // it and skip a missing one.
    SplashSteps s;
    // One after the other; an exception in one skips the rest and ends up in checkAuth()'s outer
    // catch.
    s.settingsMigrations = []() -> QCoro::Task<void> {
        co_await SettingsService::applyVideoEngineCompatDefault();
        co_await SettingsService::applyVideoDecoderMigration();
        co_await SettingsService::syncExportGpuPref();
        co_await SettingsService::applyRecordingFpsLowLightFix();
    };
    s.assetCache = [] { return AssetCacheService::init(); };
    // Started, not awaited: the checks go on while the sweep runs, and its later errors go to
    // runGuarded().
    s.startThumbnailSweep = [] { AppErrorHooks::runGuarded(thumbnailSweep()); };
    // One shared load per process; later splashes return at once.
    s.stationLogo = [] { return GlobalLogoState::init(); };
    s.fonts = []() -> QCoro::Task<void> {
        co_await FontService::init();
        co_await FontService::loadCachedFonts();
        co_await FontService::loadCustomFonts();
    };
    s.disclaimerAccepted = [] { return SettingsService::isDisclaimerAccepted(); };
    s.restoreSession = [] { return AuthService::instance().init(); };
    s.serverContactRequired = [] { return AuthService::instance().serverContactRequired(); };
    s.lastAppVersion = [] { return SettingsService::getLastAppVersion(); };
    s.storeAppVersion = [] { return SettingsService::setLastAppVersion(); };
    s.checkContentVersion = [] { return ApiCacheService::instance().checkContentVersion(); };
    s.resetCatalogue = [] { return ApiCacheService::instance().invalidateAll(); };
    s.advertisingStart = [] { return AdService::instance().start(); };
    // Also runs beside the checks. The inner lambda is a coroutine called on the spot, and its
    // closure is gone at the end of the statement, so it must not capture anything: captures would
    // dangle after the first wait.
    s.startConfigRefresh = [] {
        AppErrorHooks::runGuarded([]() -> QCoro::Task<void> { co_await ResellerConfigService::instance().getConfig(); }());
    };
    s.checkForUpdate = [] { return UpdateService::checkForUpdate(); };
    s.storageCheck = [] { return StorageHealthService::startupCheck(); };
    s.showServerConnectionRequired = serverConnectionRequiredDialog;
    s.showDisclaimer = showDisclaimerPopup;
    s.showStorageProblem = storageProblem;
    s.showUpdateDialog = [](QWidget* context, Offer offer) { UpdateDialog::showOver(context, std::move(offer)); };
    return s;
}

// The set the one-argument constructor uses. A splash copies it when it is created, so changes
// made through this reference reach only splashes created later.
SplashSteps& SplashSteps::active()
{
    static SplashSteps steps = standard();
    return steps;
}

// ---- the screen ----------------------------------------------------------------------

QString SplashScreen::appVersion()
{
    return ApiService::appVersion();
}

SplashScreen::SplashScreen(QWidget* parent)
    : SplashScreen(SplashSteps::active(), parent)
{
}

SplashScreen::SplashScreen(SplashSteps steps, QWidget* parent)
    : QWidget(parent), steps_(std::move(steps))
{
    setObjectName(QStringLiteral("splashScreen"));
    const ResellerConfig& edition = ResellerRegistry::current();
    splashImage_ = QPixmap(AppAssets::path(assetText(edition.splashAsset)));
    // An edition without a loadable picture gets a mark painted from its colour and name, so
    // paintEvent() does not have to deal with a missing image.
    if (splashImage_.isNull())
        splashImage_ = ScreenIcons::editionMark(400, QColor::fromRgba(edition.primaryColor), assetText(edition.displayName));

    // The animations write to the properties by name. Renaming a property without changing the
    // string still compiles, but the animation then moves nothing.
    logoClock_ = new QPropertyAnimation(this, "logoProgress", this);
    logoClock_->setDuration(kLogoMs);
    logoClock_->setStartValue(0.0);
    logoClock_->setEndValue(1.0);
    elementsClock_ = new QPropertyAnimation(this, "elementsProgress", this);
    elementsClock_->setDuration(kElementsMs);
    elementsClock_->setStartValue(0.0);
    elementsClock_->setEndValue(1.0);
    spinner_ = new QVariantAnimation(this);
    spinner_->setStartValue(0);
    spinner_->setEndValue(360);
    spinner_->setDuration(1000);
    // Runs until stopped, one full turn in 1000 ms.
    spinner_->setLoopCount(-1);
    connect(spinner_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        spinnerAngle_ = v.toInt();
        // The angle matters only once the loader has begun to fade in, so no repaint is requested
        // for it before that.
        if (loaderOpacity() > 0)
            update();
    });
    connect(logoClock_, &QPropertyAnimation::finished, this, [this] {
        // The elements follow the logo (this object is alive while its child runs).
        elementsClock_->start();
        spinner_->start();
    });

    // Started together with the logo animation, so its reading is the time the logo has been on
    // its way; logoElapsedMs() relies on that.
    logoElapsed_.start();
    logoClock_->start();
    // The checks begin once the screen stands in its navigator (the next turn of the
    // event loop), so that their "still shown" tests see it there.
    QTimer::singleShot(0, this, [this] { checkAuth(QPointer<SplashScreen>(this), steps_); });
}

SplashScreen::~SplashScreen() = default;

void SplashScreen::setLogoProgress(qreal t)
{
    logoT_ = t;
    update();
}

void SplashScreen::setElementsProgress(qreal t)
{
    elementsT_ = t;
    update();
}

// OutBack runs past its goal before it settles: the logo grows from 0.6 to about 1.04 and comes
// back to 1.0.
qreal SplashScreen::logoScale() const
{
    return 0.6 + 0.4 * QEasingCurve(QEasingCurve::OutBack).valueForProgress(logoT_);
}

// Quick at first, then slower: at half the time the opacity is already 0.75.
qreal SplashScreen::logoOpacity() const
{
    return QEasingCurve(QEasingCurve::OutQuad).valueForProgress(logoT_);
}

// The three element curves overlap on one clock: the bar has finished at 0.5, the tagline fades in
// from 0.35 to 0.7, and the loader from 0.6 to the end.
qreal SplashScreen::barFactor() const
{
    return interval(elementsT_, 0.0, 0.5, QEasingCurve::OutQuad);
}

qreal SplashScreen::taglineOpacity() const
{
    return interval(elementsT_, 0.35, 0.7, QEasingCurve::InQuad);
}

qreal SplashScreen::loaderOpacity() const
{
    return interval(elementsT_, 0.6, 1.0, QEasingCurve::InQuad);
}

// Gives a time only while the logo is still moving. After that it is 0, and navigateWhenReady()
// then waits the full minimum counted from the end of the checks.
int SplashScreen::logoElapsedMs() const
{
    if (logoClock_->state() != QAbstractAnimation::Running)
        return 0;
    return int(logoElapsed_.elapsed());
}

FirstScreen SplashScreen::chooseFirstScreen(bool restored, const UserRoles& roles)
{
    if (!restored)
        return FirstScreen::welcome;
    // Sales managers first: they also have admin panel access.
    if (roles.isSalesManager())
        return FirstScreen::salesManager;
    if (roles.hasAdminPanelAccess())
        return FirstScreen::adminPanel;
    return FirstScreen::userPanel;
}

// Returns a screen without a parent; the caller passes it on to the navigator. The welcome case
// leaves the switch so that a value outside the listed ones ends at the same return.
QWidget* SplashScreen::buildFirstScreen(FirstScreen screen)
{
    switch (screen) {
    case FirstScreen::salesManager: return new SalesManagerScreen();
    case FirstScreen::adminPanel: return new AdminPanelScreen();
    case FirstScreen::userPanel: return new UserPanelScreen();
    case FirstScreen::welcome: break;
    }
    return new WelcomeScreen();
}

// Takes the page as a QPointer and the steps by value, because the coroutine may outlive the
// widget that started it. Steps run strictly in this order; an exception not caught on the spot
// jumps to the last handler, which goes to the welcome screen with what has been learned so far.
// If the splash is no longer shown, the checks end without navigating.
QCoro::Task<void> SplashScreen::checkAuth(QPointer<SplashScreen> self, SplashSteps steps)
{
    bool showDisclaimer = false;
    SplashSteps::Offer offer;
    try {
        if (steps.settingsMigrations)
            co_await steps.settingsMigrations();
        if (steps.assetCache)
            co_await steps.assetCache();
        if (steps.startThumbnailSweep) {
            // Covers only an exception thrown while the sweep is being started; without it, that
            // would end all the checks below.
            try {
                steps.startThumbnailSweep();
            } catch (...) {
                // the sweep's errors never reach the checks
            }
        }
        if (steps.stationLogo)
            co_await steps.stationLogo();
        if (steps.fonts)
            co_await steps.fonts();
        if (steps.disclaimerAccepted)
            showDisclaimer = !(co_await steps.disclaimerAccepted());
        // Kept in the local as well, since the handler at the end passes the local on. It stays
        // false if the checks failed before the answer was read.
        if (self)
            self->showDisclaimer_ = showDisclaimer;
        bool restored = false;
        if (steps.restoreSession)
            restored = co_await steps.restoreSession();
        if (!Navigator::isShown(self))
            co_return;
        // Asked only when no session was restored. Closing the dialog does not quit: the checks go
        // on and lead to the welcome screen.
        if (!restored && steps.serverContactRequired && steps.serverContactRequired()) {
            if (steps.showServerConnectionRequired)
                co_await steps.showServerConnectionRequired(self);
            if (!Navigator::isShown(self))
                co_return;
        }
        // Catalogue, advertising and configuration are prepared only for a restored session; the
        // update check below runs in either case.
        if (restored) {
            std::optional<QString> last;
            if (steps.lastAppVersion)
                last = co_await steps.lastAppVersion();
            // The same version as last time only needs a look at the content version. A different
            // one, or none stored yet, clears the whole catalogue cache: with "1.4" stored and
            // "1.5" running, the reset runs.
            if (last && *last == appVersion()) {
                if (steps.checkContentVersion)
                    co_await steps.checkContentVersion();
            } else {
                if (steps.resetCatalogue)
                    co_await steps.resetCatalogue();
                // Stored only after the reset has succeeded. If the reset throws, the old version
                // stays recorded and the next start tries again.
                if (steps.storeAppVersion)
                    co_await steps.storeAppVersion();
            }
            if (steps.advertisingStart)
                co_await steps.advertisingStart();
            if (steps.startConfigRefresh)
                steps.startConfigRefresh();
        }
        if (steps.checkForUpdate) {
            try {
                offer = co_await steps.checkForUpdate();
            } catch (...) {
                offer.reset(); // a failed check offers nothing
            }
        }
        // The last waits may have taken long, so the page is tested once more before it is used
        // through the pointer.
        if (!Navigator::isShown(self))
            co_return;
        self->finishChecks(chooseFirstScreen(restored, AuthService::instance().roles()), showDisclaimer, offer);
    } catch (...) {
        qDebug().noquote() << "SplashScreen _checkAuth error:" << AppErrorHooks::describe(std::current_exception());
        // A handler may not contain co_await, which is no obstacle here: finishChecks() is an
        // ordinary call that only stores the result and sets a timer.
        if (Navigator::isShown(self))
            self->finishChecks(FirstScreen::welcome, showDisclaimer, offer);
    }
}

void SplashScreen::finishChecks(FirstScreen target, bool showDisclaimer, SplashSteps::Offer offer)
{
    // All results are in place before the signal goes out, so a slot can read them, and
    // navigateWhenReady() needs both `ready_` and the target.
    target_ = target;
    showDisclaimer_ = showDisclaimer;
    updateOffer_ = std::move(offer);
    ready_ = true;
    emit checksFinished(target);
    navigateWhenReady();
}

void SplashScreen::navigateWhenReady()
{
    if (!ready_ || !target_ || !Navigator::isShown(this))
        return;
    // Only the rest of the minimum time is waited. With a minimum of 1500, say, checks done 400 ms
    // into the logo wait another 1100; a negative rest becomes 0. The timer belongs to this page
    // and is dropped if the page is deleted first.
    const int wait = std::clamp(steps_.minimumMs - logoElapsedMs(), 0, steps_.minimumMs);
    QTimer::singleShot(wait, Qt::PreciseTimer, this, [this] { replaceNow(); });
}

void SplashScreen::replaceNow()
{
    // Time has passed since the timer was set, so navigator and page are looked up again; if the
    // page was left meanwhile, nothing is replaced.
    Navigator* nav = Navigator::of(Navigator::pageOf(this));
    if (!nav || !Navigator::isShown(this) || !target_)
        return;
    // Copies for the timers below: they fire after this page has been replaced and must not reach
    // into its members.
    const bool disclaimer = showDisclaimer_;
    const SplashSteps::Offer offer = updateOffer_;
    const SplashSteps steps = steps_;
    QWidget* screen = nullptr;
    // If building the chosen screen leaves the pointer null, the welcome screen takes its place,
    // so there is something to replace the splash with.
    AppErrorHooks::guardBuild(QStringLiteral("building the first screen"), [&] { screen = buildFirstScreen(*target_); });
    if (!screen)
        screen = new WelcomeScreen();
    nav->replace(this, screen, Navigator::Transition::fade);
    // `this` is on its way out; the follow-ups live on the navigator and address
    // whatever screen it shows when they are due.
    auto current = [] { return AuthService::navigatorKey().currentContext(); };
    // Looked up when a follow-up is due, not now. The context may be the navigator itself, in
    // which case its current page is the one to use.
    auto currentScreen = [current]() -> QWidget* {
        QWidget* host = current();
        if (auto* n = qobject_cast<Navigator*>(host))
            return n->currentPage();
        return host;
    };
    // The terms are answered before anything else is offered: an update card that falls
    // due while they are open waits until they close, instead of covering them.
    struct TermsGate {
        bool open = false;
        bool updateWaiting = false;
    };
    // Shared, because both timers and the coroutine for the terms use it after this function has
    // returned.
    auto gate = std::make_shared<TermsGate>();
    auto showUpdate = [steps, offer, currentScreen] {
        if (QWidget* w = currentScreen())
            steps.showUpdateDialog(w, offer);
    };
    if (disclaimer && steps.showDisclaimer) {
        QTimer::singleShot(steps.disclaimerDelayMs, nav, [steps, currentScreen, gate, showUpdate] {
            QWidget* w = currentScreen();
            if (!w)
                return;
            // Set before the popup is started, so an update timer firing during the terms finds
            // the gate closed and only leaves its mark.
            gate->open = true;
            // What the coroutine needs is passed as arguments, which are copied into its frame.
            // Captures would live in the temporary lambda and be gone after the first wait.
            AppErrorHooks::runGuarded([](SplashSteps s, QWidget* on, std::shared_ptr<TermsGate> g,
                                         std::function<void()> afterTerms) -> QCoro::Task<void> {
                // A failure is kept and thrown again at the end, so that the gate opens and a
                // waiting update card appears even when the terms popup failed.
                std::exception_ptr failure;
                try {
                    auto terms = s.showDisclaimer(on);
                    co_await terms;
                } catch (...) {
                    failure = std::current_exception();
                }
                g->open = false;
                // Reads and clears the mark in one step, so the waiting card is shown once.
                if (std::exchange(g->updateWaiting, false))
                    afterTerms();
                if (failure)
                    std::rethrow_exception(failure);
            }(steps, w, gate, showUpdate));
        });
    }
    if (offer && steps.showUpdateDialog) {
        QTimer::singleShot(steps.updateDelayMs, nav, [gate, showUpdate] {
            if (gate->open)
                gate->updateWaiting = true;
            else
                showUpdate();
        });
    }
    if (steps.storageCheck) {
        QTimer::singleShot(steps.storageDelayMs, nav, [steps, currentScreen] {
            // Arguments instead of captures here too, for the same reason as with the terms.
            AppErrorHooks::runGuarded([](SplashSteps s, std::function<QWidget*()> screenNow) -> QCoro::Task<void> {
                const bool ok = co_await s.storageCheck();
                if (ok)
                    co_return;
                // The screen is fetched after the check, since the user may have moved on while it
                // ran; the dialog then stands over what is visible now.
                QWidget* w = screenNow();
                if (w && Navigator::isShown(w) && s.showStorageProblem)
                    co_await s.showStorageProblem(w);
            }(steps, currentScreen));
        });
    }
}

void SplashScreen::showUpdateDialog(SplashSteps::Offer offer)
{
    if (steps_.showUpdateDialog)
        steps_.showUpdateDialog(this, std::move(offer));
}

void SplashScreen::paintEvent(QPaintEvent*)
{
    const ThemeData& theme = AppTheme::current();
    const ResellerConfig& edition = ResellerRegistry::current();
    const QColor brand = QColor::fromRgba(edition.primaryColor);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), theme.colors.surface);

    // The column: logo 200, gap 20, bar 3, gap 14, tagline, gap 32, loader 28.
    QFont font(theme.fontFamily);
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
    // Measured with the font that draws the tagline, so the column's height fits the text on any
    // system.
    const QFontMetricsF fm(font);
    const qreal taglineH = fm.height();
    // The sum of the parts listed above, used to centre the column: a tagline 17 high gives 314,
    // and a window 720 high then starts it at 203. A changed size or gap must be changed here and
    // in the steps of `y` below.
    const qreal total = 200 + 20 + 3 + 14 + taglineH + 32 + 28;
    const qreal cx = width() / 2.0;
    qreal y = (height() - total) / 2.0;

    // 1. the logo, scaled and faded around its centre
    {
        p.save();
        p.setOpacity(std::clamp(logoOpacity(), 0.0, 1.0));
        // The origin moves to the logo's centre and the picture is drawn from -100 to 100 around
        // it, so scaling does not shift it.
        p.translate(cx, y + 100);
        p.scale(logoScale(), logoScale());
        p.drawPixmap(QRectF(-100, -100, 200, 200), splashImage_, QRectF(splashImage_.rect()));
        p.restore();
    }
    y += 200 + 20;
    // 2. the bar
    {
        // Grows from the middle to both sides: a factor of 0.5 gives 60 pixels, starting 30 left
        // of the centre.
        const qreal w = 120 * barFactor();
        if (w > 0) {
            QPainterPath bar;
            bar.addRoundedRect(QRectF(cx - w / 2, y, w, 3), 2, 2);
            p.fillPath(bar, brand);
        }
    }
    y += 3 + 14;
    // 3. the tagline
    {
        p.save();
        p.setOpacity(taglineOpacity());
        p.setFont(font);
        p.setPen(theme.colors.onSurface);
        p.drawText(QRectF(0, y, width(), taglineH), Qt::AlignHCenter | Qt::AlignVCenter,
                   QStringLiteral("Create. Edit. Export."));
        p.restore();
    }
    y += taglineH + 32;
    // 4. the loader
    if (loaderOpacity() > 0) {
        p.save();
        p.setOpacity(loaderOpacity());
        QPen pen(brand, 2.5, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        // The 28 pixel square, drawn in by half the pen width on each side, so the 2.5 wide stroke
        // stays inside it.
        const QRectF r(cx - 14 + 1.25, y + 1.25, 28 - 2.5, 28 - 2.5);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise. The minus sign makes the
        // loader turn clockwise, and the span of 270 degrees leaves a quarter open: at angle 90
        // the arc starts at -1440 and spans 4320.
        p.drawArc(r, -spinnerAngle_ * 16, 270 * 16);
        p.restore();
    }
}
