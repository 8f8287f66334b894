/*
 * Shows the sign-up form and registers the account typed into it. The form is built once and
 * handed to AccountPageLayouts, and each resize or show lays it out again for the current width.
 * The create button is enabled only while the terms are ticked and busy_ is false. submit() checks
 * the fields, sets the busy state and starts a coroutine that asks AuthService for the account. A
 * good reply leads on to the signed-in screen; a refusal or an exception puts a message in the
 * error box and ends the busy state.
 */
#include "app/screens/register_screen.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/widgets/account_chrome.h"
#include "app/screens/account_page_layouts.h"
#include "app/screens/login_screen.h"
#include "app/widgets/navigator.h"
#include "app/widgets/screen_icons.h"
#include "app/screens/legal_page_screen.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/network_error_handler.h"
#include "app/widgets/glass_container.h"
#include "app/widgets/spinner.h"

namespace {

// One password field with its message under it, as one column of the password row.
QWidget* column(QLineEdit* field, QLabel* error, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(field);
    v->addWidget(error);
    // The stretch takes up spare height, so a field stays level with its neighbour when only the
    // other column shows a message.
    v->addStretch(1);
    return w;
}

} // namespace

RegisterScreen::RegisterScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("registerScreen"));
    // buildForm() has to run first: applyLayout() turns passwordRow_, and refreshButton() reads
    // terms_ and create_, all of which it creates. layouts_ must be set before applyLayout() too.
    glass_ = new GlassContainer(buildForm(), 20, QMargins(), 12);
    glass_->setObjectName(QStringLiteral("registerGlass"));
    AccountPageLayouts::Options o;
    o.prefix = QStringLiteral("register");
    o.title = QStringLiteral("Create Account");
    o.subtitle = QStringLiteral("Sign up to get started");
    o.columnWidth = kColumnWidth;
    o.supportOnBranding = true;
    layouts_ = std::make_unique<AccountPageLayouts>(this, glass_, o, [this] { goBack(); });
    applyLayout();
    // The terms start unticked, so the button starts disabled.
    refreshButton();
}

// Defined here because the header only forward declares AccountPageLayouts, and unique_ptr needs
// the complete type to delete it.
RegisterScreen::~RegisterScreen() = default;

QWidget* RegisterScreen::buildForm()
{
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("registerForm"));
    auto* v = new QVBoxLayout(form);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    const QColor iconColour = AppTheme::current().colors.onSurfaceVariant;

    errorBox_ = AccountChrome::errorBox(QStringLiteral("registerErrorBox"), form);
    v->addWidget(errorBox_);

    // Fills the member pointers through the references, so name_, email_ and mobile_ are usable
    // only after their call. The name also builds the object names: "Email" gives registerEmail
    // and registerEmailError.
    auto addField = [&](QLineEdit*& field, QLabel*& error, const char* name, const QString& placeholder, const QIcon& icon) {
        field = AccountChrome::field(QStringLiteral("register%1").arg(QLatin1String(name)), placeholder, icon, form);
        error = AccountChrome::fieldError(QStringLiteral("register%1Error").arg(QLatin1String(name)), form);
        v->addWidget(field);
        v->addWidget(error);
        v->addSpacing(6);
    };
    addField(name_, nameError_, "Name", QStringLiteral("Full Name"), ScreenIcons::person(iconColour));
    addField(email_, emailError_, "Email", QStringLiteral("Email"), ScreenIcons::mail(iconColour));
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    addField(mobile_, mobileError_, "Mobile", QStringLiteral("Mobile number"), ScreenIcons::phone(iconColour));
    mobile_->setInputMethodHints(Qt::ImhDialableCharactersOnly);

    // The password pair goes without addField(), which would put each field on its own line of the
    // form; column() keeps each message under its own half of the row.
    password_ = AccountChrome::field(QStringLiteral("registerPassword"), QStringLiteral("Password"), ScreenIcons::lock(iconColour), form);
    confirm_ = AccountChrome::field(QStringLiteral("registerConfirm"), QStringLiteral("Confirm Password"), ScreenIcons::lock(iconColour), form);
    AccountChrome::addPasswordEye(password_, {password_, confirm_}, QStringLiteral("registerPasswordEye"));
    passwordError_ = AccountChrome::fieldError(QStringLiteral("registerPasswordError"), form);
    confirmError_ = AccountChrome::fieldError(QStringLiteral("registerConfirmError"), form);
    passwordRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
    passwordRow_->setSpacing(12);
    passwordRow_->addWidget(column(password_, passwordError_, form), 1);
    passwordRow_->addWidget(column(confirm_, confirmError_, form), 1);
    v->addLayout(passwordRow_);
    v->addSpacing(6);

    auto* termsRow = new QHBoxLayout;
    termsRow->setSpacing(0);
    terms_ = new QCheckBox(QStringLiteral("I agree to the "), form);
    terms_->setObjectName(QStringLiteral("registerTerms"));
    // "&&": a single "&" would mark a shortcut letter.
    termsLink_ = new QPushButton(QStringLiteral("Terms && Conditions"), form);
    termsLink_->setObjectName(QStringLiteral("registerTermsLink"));
    termsLink_->setProperty("variant", QStringLiteral("text"));
    termsLink_->setCursor(Qt::PointingHandCursor);
    termsLink_->setStyleSheet(QStringLiteral("text-decoration: underline; padding: 0px;"));
    termsRow->addWidget(terms_);
    termsRow->addWidget(termsLink_);
    termsRow->addStretch(1);
    v->addLayout(termsRow);
    v->addSpacing(12);

    // Also hands back the spinner through the last argument. setBusy() and resizeEvent() use it,
    // so this must run before either.
    create_ = AccountChrome::submitButton(QStringLiteral("Create Account"), QStringLiteral("registerButton"), form, &spinner_);
    v->addWidget(create_);

    auto* loginRow = new QHBoxLayout;
    loginRow->setSpacing(0);
    auto* ask = new QLabel(QStringLiteral("Already have an account? "), form);
    ask->setProperty("role", QStringLiteral("secondary"));
    loginLink_ = new QPushButton(QStringLiteral("Login"), form);
    loginLink_->setObjectName(QStringLiteral("registerLogin"));
    loginLink_->setProperty("variant", QStringLiteral("text"));
    loginLink_->setCursor(Qt::PointingHandCursor);
    loginRow->addStretch(1);
    loginRow->addWidget(ask);
    loginRow->addWidget(loginLink_);
    loginRow->addStretch(1);
    v->addSpacing(6);
    v->addLayout(loginRow);

    // Only digits and plus signs, at most 16 of them, as they are typed.
    connect(mobile_, &QLineEdit::textChanged, this, [this](const QString& text) {
        static const QRegularExpression other(QStringLiteral("[^0-9+]"));
        // Typing or pasting "+12 345-678" leaves "+12345678". The limit of 16 leaves room for a
        // plus sign and the 15 digits validate() accepts.
        QString kept = text;
        kept.remove(other);
        kept.truncate(kMobileMax);
        if (kept != text) {
            // setText() moves the cursor to the end, so its position is read first and put back,
            // capped at the length of the shortened text.
            const int cursor = std::min<int>(mobile_->cursorPosition(), int(kept.size()));
            // This emits textChanged again, but the text is now filtered, so the nested call finds
            // nothing to change and the recursion stops there.
            mobile_->setText(kept);
            mobile_->setCursorPosition(cursor);
        }
    });
    connect(name_, &QLineEdit::returnPressed, email_, qOverload<>(&QWidget::setFocus));
    connect(email_, &QLineEdit::returnPressed, mobile_, qOverload<>(&QWidget::setFocus));
    connect(mobile_, &QLineEdit::returnPressed, password_, qOverload<>(&QWidget::setFocus));
    connect(password_, &QLineEdit::returnPressed, confirm_, qOverload<>(&QWidget::setFocus));
    // Enter follows the button's state, so it does nothing while the terms are open or a
    // registration runs.
    connect(confirm_, &QLineEdit::returnPressed, this, [this] {
        if (create_->isEnabled())
            submit();
    });
    connect(terms_, &QCheckBox::toggled, this, &RegisterScreen::refreshButton);
    connect(create_, &QPushButton::clicked, this, &RegisterScreen::submit);
    connect(termsLink_, &QPushButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
            nav->push(new TermsScreen());
    });
    // Login takes the place of this page, while the terms are pushed as a further one. Without a
    // navigator neither link does anything.
    connect(loginLink_, &QPushButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
            nav->replace(this, new LoginScreen());
    });
    return form;
}

// Both limits are exclusive: at 600 px the passwords are stacked, at 601 px they stand side by
// side. validate() also reads sideBySide_ to choose the length of a message.
void RegisterScreen::applyLayout()
{
    wide_ = layouts_->apply();
    sideBySide_ = width() > kSideBySideAbove;
    passwordRow_->setDirection(sideBySide_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void RegisterScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyLayout();
    // The offset is half of the space left over: a 20 px spinner in a 400 px button starts at x =
    // 190. It is set by hand and so has to follow each resize.
    spinner_->move((create_->width() - spinner_->width()) / 2, (create_->height() - spinner_->height()) / 2);
}

void RegisterScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyLayout();
}

void RegisterScreen::goBack()
{
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
        nav->remove(this);
}

// Collects the messages of all fields before showing them, so one submit marks everything that is
// wrong. An empty message stands for a field that passed.
bool RegisterScreen::validate()
{
    // The plus sign may stand only in front. The typing filter lets "12+34567890" through, and
    // this pattern is what rejects it.
    static const QRegularExpression mobilePattern(QStringLiteral("^\\+?[0-9]{10,15}$"));
    QString nameMessage, emailMessage, mobileMessage, passwordMessage, confirmMessage;
    if (name_->text().trimmed().size() < 2)
        nameMessage = QStringLiteral("Name must be at least 2 characters");
    const QString email = email_->text().trimmed();
    if (email.isEmpty())
        emailMessage = QStringLiteral("Email is required");
    else if (!email.contains(QLatin1Char('@')) || !email.contains(QLatin1Char('.')))
        emailMessage = QStringLiteral("Enter a valid email");
    const QString mobile = mobile_->text().trimmed();
    if (mobile.isEmpty())
        mobileMessage = QStringLiteral("Mobile number is required");
    else if (!mobilePattern.match(mobile).hasMatch())
        mobileMessage = QStringLiteral("Enter a valid mobile (10-15 digits)");
    // Passwords are not trimmed, here or when they are sent: a space counts as a character. The
    // half-width column gets the shorter wording.
    if (password_->text().size() < 6)
        passwordMessage = sideBySide_ ? QStringLiteral("Min 6 characters") : QStringLiteral("Password must be at least 6 characters");
    // Two empty fields are equal, so an empty form shows the length message but no mismatch.
    if (confirm_->text() != password_->text())
        confirmMessage = QStringLiteral("Passwords do not match");

    AccountChrome::setFieldError(name_, nameError_, nameMessage);
    AccountChrome::setFieldError(email_, emailError_, emailMessage);
    AccountChrome::setFieldError(mobile_, mobileError_, mobileMessage);
    AccountChrome::setFieldError(password_, passwordError_, passwordMessage);
    AccountChrome::setFieldError(confirm_, confirmError_, confirmMessage);
    return nameMessage.isEmpty() && emailMessage.isEmpty() && mobileMessage.isEmpty() && passwordMessage.isEmpty()
           && confirmMessage.isEmpty();
}

void RegisterScreen::refreshButton()
{
    create_->setEnabled(terms_->isChecked() && !busy_);
}

void RegisterScreen::setBusy(bool busy)
{
    busy_ = busy;
    AccountChrome::setButtonBusy(create_, spinner_, busy, QStringLiteral("Create Account"));
    // Runs last, so the end of a registration enables the button only if the terms are still
    // ticked.
    refreshButton();
}

void RegisterScreen::setFailure(const QString& message)
{
    failure_ = message;
    AccountChrome::setBoxMessage(errorBox_, message);
}

void RegisterScreen::submit()
{
    // The button's state is the gate: terms accepted and no registration running.
    if (busy_ || !terms_->isChecked())
        return;
    if (!validate())
        return;
    // Set before the task is created: a QCoro task runs at once up to its first suspension, and a
    // second submit must already be refused by then.
    setBusy(true);
    setFailure(QString());
    AppErrorHooks::runGuarded(registerAccount(QPointer<RegisterScreen>(this)));
}

// Static, with a QPointer in place of this, because the page can be destroyed while the request
// runs. The fields are copied before the await, as they may be gone after it.
QCoro::Task<void> RegisterScreen::registerAccount(QPointer<RegisterScreen> self)
{
    const QString name = self->name_->text().trimmed();
    const QString email = self->email_->text().trimmed();
    const QString password = self->password_->text();
    const QString phone = self->mobile_->text().trimmed();
    std::exception_ptr failure;
    nlohmann::ordered_json reply;
    try {
        // The e-mail comes before the name here. All four arguments are QStrings, so a swapped
        // pair would still compile.
        QCoro::Task<nlohmann::ordered_json> call = AuthService::instance().registerAccount(email, name, password, phone);
        reply = co_await std::move(call);
    } catch (...) {
        // Kept for later, since showing it touches the page, and the check that the page still
        // exists has to come first.
        failure = std::current_exception();
    }
    // A destroyed page has emptied the QPointer. A late reply for a page no longer shown is
    // dropped as well, so it cannot pull the user away from another one.
    if (!self || !Navigator::isShown(self))
        co_return;
    if (failure) {
        self->setFailure(NetworkErrorHandler::friendly(failure));
    } else {
        if (AccountChrome::replyOk(reply)) {
            self->navigateToPanel();
            co_return;
        }
        // A refused registration shows the server's own text, with a general one as the fallback
        // for an empty message.
        const QString message = AccountChrome::replyMessage(reply);
        self->setFailure(message.isEmpty() ? QStringLiteral("Registration failed") : message);
    }
    self->setBusy(false);
}

// The choice of screen is left to LoginScreen::buildSignedInScreen(). The other pages are removed
// only once it has returned a screen to put in their place.
void RegisterScreen::navigateToPanel()
{
    Navigator* nav = Navigator::of(Navigator::pageOf(this));
    if (!nav)
        return;
    if (QWidget* screen = LoginScreen::buildSignedInScreen())
        nav->pushAndRemoveAll(screen, Navigator::Transition::fade);
}
