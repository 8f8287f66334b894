/*
 * Builds the root view: a navigator inside a gate widget, with the login route, the account
 * screens and the sign-in service's navigation wired to it. Theme and edition changes both run
 * through rebuild(), which works out the theme, applies it, sets the titles and may fade the old
 * picture out. A return to the foreground runs through onResumed(), which limits how often
 * startRefresh() may ask for the user record. The constructor applies the theme before it pushes
 * the splash screen, and the destructor removes the save-failure listener and, if it is still this
 * view's, the navigator key.
 */
#include "app/screens/tarnwick_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <chrono>

#include "app/config/app_theme.h"
#include "app/config/reseller_registry.h"
#include "app/services/theme_notifier.h"
#include "app/screens/account_routes.h"
#include "app/screens/agency_blocked_gate.h"
#include "app/screens/forgot_password_screen.h"
#include "app/widgets/navigator.h"
#include "app/screens/register_screen.h"
#include "app/screens/splash_screen.h"
#include "app/screens/welcome_screen.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/navigator_key.h"
#include "app/services/reseller_config_service.h"
#include "app/utils/process_environment.h"
#include "app/utils/save_failure_notice.h"
#include "app/widgets/notice.h"
#include "app/widgets/themed_style.h"

TarnwickApp::TarnwickApp(QWidget* parent)
    : QWidget(parent), navigator_(new Navigator), gate_(nullptr)
{
    setObjectName(QStringLiteral("tarnwickApp"));
    // Before any screen can start a worker (a host that built the app without the
    // module's entry, as the tests do).
    ProcessEnvironment::prepare();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    gate_ = new AgencyBlockedGate(navigator_, this);
    layout->addWidget(gate_);

    navigator_->registerRoute(QStringLiteral("/login"), [] { return new WelcomeScreen(); });
    AccountRoutes::registerScreen = [] { return new RegisterScreen(); };
    AccountRoutes::passwordResetScreen = [] { return new ForgotPasswordScreen(); };
    // The key is reached through a static accessor and can outlive this view, so the callback
    // holds a QPointer and does nothing once the navigator is gone.
    QPointer<Navigator> nav(navigator_);
    AuthService::navigatorKey().attach(navigator_, [nav](const QString& route) {
        if (nav)
            nav->pushNamedAndRemoveAll(route);
    });

    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &TarnwickApp::rebuild);
    connect(&ResellerConfigService::instance(), &ResellerConfigService::changed, this, &TarnwickApp::rebuild);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            onResumed();
    });
    // The first screen is built after this, so it starts in the right theme. appliedDark_ is still
    // empty here, so this first call does not fade.
    rebuild();
    // A change that did not reach the disk is never a silent success.
    QPointer<TarnwickApp> self(this);
    SaveFailureNotice::setListener([self](const QString& sentence) {
        if (self)
            Notice::show(self, sentence, 6000);
    });

    AppErrorHooks::guardBuild(QStringLiteral("building the splash screen"),
                              [this] { navigator_->push(new SplashScreen()); });
}

TarnwickApp::~TarnwickApp()
{
    SaveFailureNotice::setListener(nullptr);
    // Another instance may have attached its own navigator since; detaching without this test
    // would cut that one off.
    if (AuthService::navigatorKey().currentContext() == navigator_)
        AuthService::navigatorKey().detach();
}

QString TarnwickApp::title() const
{
    // A configured name of spaces only counts as missing and falls through to the built-in one.
    const auto& config = ResellerConfigService::instance().config();
    if (config && !config->appDisplayName.trimmed().isEmpty())
        return config->appDisplayName;
    const auto name = ResellerRegistry::current().displayName;
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

void TarnwickApp::rebuild()
{
    AppErrorHooks::guardBuild(QStringLiteral("building the application frame"), [this] {
        const ThemeMode mode = ThemeNotifier::instance().value();
        const bool dark = mode == ThemeMode::dark || (mode == ThemeMode::system && ThemeNotifier::systemPrefersDark());
        const std::optional<QColor> seed = ResellerConfigService::instance().themePrimary();
        const ThemeData theme = dark ? AppTheme::buildDark(seed) : AppTheme::buildLight(seed);

        // The 200 ms change: the old picture fades out over the new one.
        QLabel* veil = nullptr;
        // Only a flip between light and dark fades; a new primary colour alone switches at once.
        // The grab has to come before AppTheme::apply, or it would show the new look.
        if (themeFade_ && appliedDark_ && *appliedDark_ != dark && isVisible()) {
            veil = new QLabel(this);
            veil->setPixmap(grab());
            veil->setGeometry(rect());
            veil->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        appliedDark_ = dark;
        // Pages built before the change hold styles of the old theme.
        const auto change = ThemedStyle::begin();
        AppTheme::apply(theme);
        ThemedStyle::end(change);
        setWindowTitle(title());
        if (window() && window() != this)
            window()->setWindowTitle(title());
        update();

        if (veil) {
            auto* effect = new QGraphicsOpacityEffect(veil);
            veil->setGraphicsEffect(effect);
            veil->show();
            veil->raise();
            auto* anim = new QPropertyAnimation(effect, "opacity", veil);
            anim->setDuration(kThemeTransitionMs);
            anim->setStartValue(1.0);
            anim->setEndValue(0.0);
            // The effect and the animation belong to the veil, so deleting the veil frees all
            // three.
            connect(anim, &QPropertyAnimation::finished, veil, &QObject::deleteLater);
            anim->start();
        }
    });
}

void TarnwickApp::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window is the host's: its close asks the guarded pages once it holds this view.
    if (window() != this)
        Navigator::guardWindowClose(window());
}

qint64 TarnwickApp::nowMicros() const
{
    if (clock_)
        return clock_();
    using namespace std::chrono;
    // A steady clock: its value only has meaning as a difference, and setting the system time
    // cannot stretch or shorten the refresh interval.
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void TarnwickApp::onResumed()
{
    AuthService& auth = AuthService::instance();
    if (!auth.isSignedIn())
        return;
    const qint64 now = nowMicros();
    // With a refresh at 10 s, a return at 65 s is skipped (55 s have passed) and one at 70 s goes
    // through, as exactly 60 s is no longer less than the interval.
    if (lastRefreshUs_ && now - *lastRefreshUs_ < kRefreshIntervalUs)
        return;
    // Stored before the refresh runs, so a failed refresh counts as well.
    lastRefreshUs_ = now;
    startRefresh();
}

void TarnwickApp::startRefresh()
{
    // The replacement is called before the roles are looked at, so it runs for any signed-in user.
    if (refresh_) {
        refresh_();
        return;
    }
    const UserRoles roles = AuthService::instance().roles();
    if (roles.isAgency() || roles.isReporter())
        AppErrorHooks::runGuarded(AuthService::instance().refreshMe());
}
