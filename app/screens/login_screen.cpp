/*
 * Builds the sign-in form, checks what is typed and runs the sign-in as a coroutine. The form is
 * created once and handed, inside its glass container, to a layout helper that is applied again on
 * resize and show, while the reseller edition decides the identifier's wording and which links
 * appear. A submit passes the busy check and the validation, sets the busy state and then sends
 * the request. The result either replaces the open pages with the first screen for the user's
 * roles or ends in the error box. Since the page can vanish during a wait, the coroutine checks a
 * guarded pointer after each one.
 */
#include "app/screens/login_screen.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/widgets/account_chrome.h"
#include "app/screens/account_page_layouts.h"
#include "app/screens/account_routes.h"
#include "app/widgets/navigator.h"
#include "app/widgets/screen_icons.h"
#include "app/screens/splash_screen.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/network_error_handler.h"
#include "app/services/reseller_config_service.h"
#include "app/services/storage_health_service.h"
#include "app/widgets/app_problem_dialog.h"
#include "app/widgets/glass_container.h"
#include "app/widgets/spinner.h"


// The order of steps matters: buildForm creates the widgets that applyEdition writes to, and
// layouts_ has to exist before applyLayout calls it.
LoginScreen::LoginScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("loginScreen"));
    glass_ = new GlassContainer(buildForm(), 20, QMargins(), 12);
    glass_->setObjectName(QStringLiteral("loginGlass"));
    AccountPageLayouts::Options o;
    o.prefix = QStringLiteral("login");
    o.title = QStringLiteral("Welcome Back");
    o.subtitle = QStringLiteral("Login to your account");
    o.columnWidth = kColumnWidth;
    o.narrowFixedAbove = kFullWidthUpTo;
    layouts_ = std::make_unique<AccountPageLayouts>(this, glass_, o, [this] { goBack(); });
    // The edition can change while the page is open, so the signal applies it again; the direct
    // call below covers the edition in force now.
    connect(&ResellerConfigService::instance(), &ResellerConfigService::changed, this, &LoginScreen::applyEdition);
    applyEdition();
    applyLayout();
}

// Defined here, where AccountPageLayouts is a complete type: the header only forward-declares it,
// and the unique_ptr member needs the full class to delete it.
LoginScreen::~LoginScreen() = default;

// Returns the form without a parent, for the glass container to take. The identifier's placeholder
// and the visibility of the two links are left to applyEdition, which therefore has to run before
// the page is shown.
QWidget* LoginScreen::buildForm()
{
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("loginForm"));
    auto* v = new QVBoxLayout(form);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    const QColor iconColour = AppTheme::current().colors.onSurfaceVariant;

    errorBox_ = new QLabel(form);
    errorBox_->setObjectName(QStringLiteral("loginErrorBox"));
    errorBox_->setProperty("role", QStringLiteral("errorBox"));
    errorBox_->setWordWrap(true);
    errorBox_->hide();
    v->addWidget(errorBox_);
    v->addSpacing(4);

    identifier_ = new QLineEdit(form);
    identifier_->setObjectName(QStringLiteral("loginIdentifier"));
    // The action is kept so that applyEdition can change its icon in place instead of adding a
    // second one.
    identifierIcon_ = identifier_->addAction(ScreenIcons::mail(iconColour), QLineEdit::LeadingPosition);
    identifier_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    v->addWidget(identifier_);
    identifierError_ = new QLabel(form);
    identifierError_->setObjectName(QStringLiteral("loginIdentifierError"));
    identifierError_->setProperty("role", QStringLiteral("error"));
    identifierError_->hide();
    v->addWidget(identifierError_);
    v->addSpacing(10);

    password_ = new QLineEdit(form);
    password_->setObjectName(QStringLiteral("loginPassword"));
    password_->setPlaceholderText(QStringLiteral("Password"));
    password_->setEchoMode(QLineEdit::Password);
    password_->addAction(ScreenIcons::lock(iconColour), QLineEdit::LeadingPosition);
    eyeAction_ = AccountChrome::addPasswordEye(password_, {password_}, QStringLiteral("loginPasswordEye"));
    v->addWidget(password_);
    passwordError_ = new QLabel(form);
    passwordError_->setObjectName(QStringLiteral("loginPasswordError"));
    passwordError_->setProperty("role", QStringLiteral("error"));
    passwordError_->hide();
    v->addWidget(passwordError_);
    v->addSpacing(16);

    loginButton_ = AccountChrome::submitButton(QStringLiteral("Login"), QStringLiteral("loginButton"), form, &spinner_);
    v->addWidget(loginButton_);

    forgot_ = new QPushButton(QStringLiteral("Forgot password?"), form);
    forgot_->setObjectName(QStringLiteral("loginForgot"));
    forgot_->setProperty("variant", QStringLiteral("text"));
    forgot_->setCursor(Qt::PointingHandCursor);
    v->addSpacing(6);
    v->addWidget(forgot_, 0, Qt::AlignHCenter);

    registerRow_ = new QWidget(form);
    registerRow_->setObjectName(QStringLiteral("loginRegisterRow"));
    auto* row = new QHBoxLayout(registerRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* ask = new QLabel(QStringLiteral("Don't have an account? "), registerRow_);
    ask->setProperty("role", QStringLiteral("secondary"));
    auto* reg = new QPushButton(QStringLiteral("Register"), registerRow_);
    reg->setObjectName(QStringLiteral("loginRegister"));
    reg->setProperty("variant", QStringLiteral("text"));
    reg->setCursor(Qt::PointingHandCursor);
    row->addStretch(1);
    row->addWidget(ask);
    row->addWidget(reg);
    row->addStretch(1);
    v->addWidget(registerRow_);

    connect(loginButton_, &QPushButton::clicked, this, &LoginScreen::submit);
    connect(identifier_, &QLineEdit::returnPressed, password_, qOverload<>(&QWidget::setFocus));
    // Enter does not go through the button, so the handler asks for its enabled state, which
    // setBusy switches off during a sign-in.
    connect(password_, &QLineEdit::returnPressed, this, [this] {
        if (loginButton_->isEnabled())
            submit();
    });
    // The reset page is pushed on top of this one, while registration below takes this page's
    // place. Both handlers do nothing without a navigator or when the route's factory is unset.
    connect(forgot_, &QPushButton::clicked, this, [this] {
        Navigator* nav = Navigator::of(Navigator::pageOf(this));
        if (nav && AccountRoutes::passwordResetScreen)
            nav->push(AccountRoutes::passwordResetScreen());
    });
    connect(reg, &QPushButton::clicked, this, [this] {
        Navigator* nav = Navigator::of(Navigator::pageOf(this));
        if (nav && AccountRoutes::registerScreen)
            nav->replace(this, AccountRoutes::registerScreen());
    });
    return form;
}

void LoginScreen::applyLayout()
{
    // The helper's answer is stored, so isWide() reports the arrangement last applied.
    wide_ = layouts_->apply();
}

// Sets both variants of each property, not just the branded one, because it also runs on a change
// of configuration: leaving the brand edition has to bring back the email wording, the mail icon
// and the links.
void LoginScreen::applyEdition()
{
    const bool brand = ResellerConfigService::instance().isBrisquel();
    const QColor iconColour = AppTheme::current().colors.onSurfaceVariant;
    identifier_->setPlaceholderText(brand ? QStringLiteral("User ID") : QStringLiteral("Email"));
    identifierIcon_->setIcon(brand ? ScreenIcons::person(iconColour) : ScreenIcons::mail(iconColour));
    identifier_->setInputMethodHints(brand ? Qt::ImhNone : Qt::ImhEmailCharactersOnly);
    // A link appears only outside the brand edition and only if its screen factory is set, so the
    // user is not offered a link that leads nowhere.
    forgot_->setVisible(!brand && bool(AccountRoutes::passwordResetScreen));
    registerRow_->setVisible(!brand && bool(AccountRoutes::registerScreen));
}

void LoginScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyLayout();
    // The spinner is placed by hand, so it has to be centred again when the size changes: a 400 px
    // button with a 20 px spinner gives x = (400 - 20) / 2 = 190.
    spinner_->move((loginButton_->width() - spinner_->width()) / 2, (loginButton_->height() - spinner_->height()) / 2);
}

// The constructor applied a layout before the page had its place in a window, so the choice is
// made again when it is shown.
void LoginScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyLayout();
}

void LoginScreen::goBack()
{
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
        nav->remove(this);
}

// Checks both fields in one pass, so that both messages can appear together, and hands on an empty
// message for a field that passes. Outside the brand edition " ann " is trimmed to "ann" and
// rejected for want of an "@"; in the brand edition the same text is accepted.
bool LoginScreen::validate()
{
    const bool brand = ResellerConfigService::instance().isBrisquel();
    QString idMessage;
    const QString id = identifier_->text().trimmed();
    if (id.isEmpty())
        idMessage = brand ? QStringLiteral("User ID is required") : QStringLiteral("Email is required");
    else if (!brand && !id.contains(QLatin1Char('@')))
        idMessage = QStringLiteral("Enter a valid email");
    // The password is tested as typed, without trimming, because spaces can be part of it: two
    // blanks count as a password.
    const QString pwMessage = password_->text().isEmpty() ? QStringLiteral("Password is required") : QString();

    AccountChrome::setFieldError(identifier_, identifierError_, idMessage);
    AccountChrome::setFieldError(password_, passwordError_, pwMessage);
    return idMessage.isEmpty() && pwMessage.isEmpty();
}

// submit tests busy_ and the Enter handler tests the button, so the flag and the enabled state
// have to change together.
void LoginScreen::setBusy(bool busy)
{
    busy_ = busy;
    loginButton_->setEnabled(!busy);
    AccountChrome::setButtonBusy(loginButton_, spinner_, busy, QStringLiteral("Login"));
    forgot_->setEnabled(!busy);
}

void LoginScreen::setFailure(const QString& message)
{
    failure_ = message;
    AccountChrome::setBoxMessage(errorBox_, message);
}

void LoginScreen::submit()
{
    // Tested before the validation, so a second call during a request neither sends another one
    // nor touches the field messages.
    if (busy_)
        return;
    if (!validate())
        return;
    // Busy is set before the coroutine starts, because login itself ends that state when an
    // attempt fails.
    setBusy(true);
    setFailure(QString());
    AppErrorHooks::runGuarded(login(QPointer<LoginScreen>(this)));
}

// Takes a guarded pointer instead of being a member coroutine, so nothing in it relies on a page
// that may be destroyed during a wait. The pointer must be valid on entry, since the fields are
// read before the first check.
QCoro::Task<void> LoginScreen::login(QPointer<LoginScreen> self)
{
    const QString id = self->identifier_->text().trimmed();
    const QString password = self->password_->text();
    std::exception_ptr failure;
    nlohmann::ordered_json reply;
    try {
        // The call is made outside the co_await expression: g++ 12 may destroy
        // temporaries of such an expression twice.
        QCoro::Task<nlohmann::ordered_json> call = AuthService::instance().login(id, password);
        reply = co_await std::move(call);
    } catch (...) {
        // The exception is stored and dealt with later because C++ does not allow co_await inside
        // a catch handler, and the failure path below waits for a dialog.
        failure = std::current_exception();
    }
    if (!self || !Navigator::isShown(self))
        co_return;

    if (!failure) {
        if (AccountChrome::replyOk(reply)) {
            // The account can be signed in although writing files failed. The user is told so
            // first and then goes on to the panel, provided the page is still shown once the
            // dialog closes.
            if (StorageHealthService::lastError) {
                AppProblemDialog::Options o;
                o.code = QStringLiteral("LG-2");
                o.title = QStringLiteral("Signed in, but files could not be saved");
                o.message = NetworkErrorHandler::accessDeniedSentence();
                o.details = StorageHealthService::lastError;
                o.fix = [] { return StorageHealthService::elevatedRepair(); };
                QCoro::Task<void> shown = AppProblemDialog::show(self, std::move(o));
                co_await std::move(shown);
                if (!self || !Navigator::isShown(self))
                    co_return;
            }
            self->navigateToPanel();
            co_return;
        }
        // The server's text is used only if it is a non-empty JSON string; a missing, null or
        // numeric message gives "Login failed".
        auto message = reply.find("message");
        QString text;
        if (message != reply.end() && message->is_string())
            text = QString::fromStdString(message->get<std::string>());
        self->setFailure(text.isEmpty() ? QStringLiteral("Login failed") : text);
    } else {
        const std::optional<QString> code = NetworkErrorHandler::problemCode(failure);
        const QString sentence = NetworkErrorHandler::friendly(failure);
        // The code is added only when the exception yields one: LG-3 makes the sentence end in "
        // (Code: LG-3)".
        self->setFailure(code ? sentence + QStringLiteral(" (Code: ") + *code + QStringLiteral(")") : sentence);
        // Only these two codes open the dialog as well as filling the error box, and only LG-2
        // brings a repair action.
        if (code && (*code == QLatin1String("LG-2") || *code == QLatin1String("LG-3"))) {
            AppProblemDialog::Options o;
            o.code = *code;
            o.title = QStringLiteral("Login could not finish");
            o.message = sentence;
            o.details = AppErrorHooks::describe(failure);
            if (*code == QLatin1String("LG-2"))
                o.fix = [] { return StorageHealthService::elevatedRepair(); };
            QCoro::Task<void> shown = AppProblemDialog::show(self, std::move(o));
            co_await std::move(shown);
        }
    }
    // The failure paths meet here, after any dialog has closed, so the button stays busy while the
    // dialog is open.
    if (self && Navigator::isShown(self))
        self->setBusy(false);
}

QWidget* LoginScreen::buildSignedInScreen()
{
    // Starts as null and stays so if the build throws before the assignment; callers have to test
    // for it.
    QWidget* screen = nullptr;
    AppErrorHooks::guardBuild(QStringLiteral("building the first screen"), [&] {
        screen = SplashScreen::buildFirstScreen(SplashScreen::chooseFirstScreen(true, AuthService::instance().roles()));
    });
    return screen;
}

void LoginScreen::navigateToPanel()
{
    // Looked up before the screen is built, so that no parentless screen is created with no
    // navigator to take it.
    Navigator* nav = Navigator::of(Navigator::pageOf(this));
    if (!nav)
        return;
    if (QWidget* screen = buildSignedInScreen())
        nav->pushAndRemoveAll(screen);
}
