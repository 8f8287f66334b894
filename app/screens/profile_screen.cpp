/*
 * Builds the account page as a column of cards and runs its requests as coroutines: saving the
 * profile, changing the password and asking for deletion. build() picks the cards by user type and
 * fills the member pointers, which stay null for cards that are left out. A button click hands a
 * coroutine to AppErrorHooks::runGuarded; the coroutine checks its input, disables buttons, awaits
 * AuthService and reports through showMessage(). Because the page can go away during a wait, the
 * coroutines hold a QPointer to it and ask shown() before they touch it again.
 */
#include "app/screens/profile_screen.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/widgets/account_chrome.h"
#include "app/screens/locale_setup_dialog.h"
#include "app/widgets/navigator.h"
#include "app/widgets/screen_icons.h"
#include "app/screens/welcome_screen.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/network_error_handler.h"
#include "app/services/user_roles.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/notice.h"
#include "app/widgets/painted_icons.h"

namespace {

// Gives empty text both when nobody is signed in and when the key is absent, so callers treat the
// two alike. The contains() test has to come first: operator[] of nlohmann::json does not report a
// missing key, it inserts one or, on a const object, is undefined.
QString userText(const char* key)
{
    auto user = AuthService::instance().user();
    if (!user || !user->contains(key))
        return {};
    return UserRoles::textOf((*user)[key]).trimmed();
}

// The test the coroutines make after each wait. The null check comes first, since the QPointer
// turns null once the page is destroyed; a page that is alive but not shown also counts as gone.
bool shown(const QPointer<ProfileScreen>& page)
{
    return page && Navigator::isShown(page);
}

// Text found in the reply wins; the fallback is used only when that text is empty, so the user
// never gets a blank notice.
QString replyMessage(const nlohmann::ordered_json& reply, const QString& fallback)
{
    const QString text = AccountChrome::replyMessage(reply);
    return text.isEmpty() ? fallback : text;
}

// The deletion question as a dialog: the reason, or nothing when cancelled.
std::optional<QString> deletionDialog(QWidget* parent)
{
    // The dialog lives on the stack and owns its widgets through the layouts. exec() runs a nested
    // event loop, so other events are handled, and the page may even go away, before this function
    // returns.
    QDialog dialog(parent ? parent->window() : nullptr);
    dialog.setObjectName(QStringLiteral("deleteAccountDialog"));
    dialog.setWindowTitle(QStringLiteral("Delete Account?"));
    auto* v = new QVBoxLayout(&dialog);
    v->setContentsMargins(24, 20, 24, 16);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(PaintedIcons::warningTriangle(26, DialogStyle::error(&dialog)));
    head->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Delete Account?"));
    DialogStyle::makeTitle(title);
    head->addWidget(title, 1);
    v->addLayout(head);
    auto* lead = new QLabel(QStringLiteral("<b>This will:</b>"));
    v->addWidget(lead);
    for (const char* line : {"Log you out immediately", "Block any future login to this account",
                             "Delete your projects and templates after 7 days"})
        v->addWidget(new QLabel(QStringLiteral("•  ") + QString::fromLatin1(line)));
    v->addWidget(SettingsPage::smallText(QStringLiteral(
        "You can ask the admin to restore your account within 7 days. After that, deletion is permanent.")));
    auto* reason = new QPlainTextEdit;
    reason->setPlaceholderText(QStringLiteral("Reason (optional)"));
    reason->setMaximumHeight(reason->fontMetrics().lineSpacing() * 2 + 16);
    auto* counter = SettingsPage::smallText(QStringLiteral("0/500"));
    // Keeps the reason within 500 characters. Pasting 503 characters cuts the text to 500;
    // setPlainText() then emits textChanged again, and that inner call finds 500, skips the cut
    // and writes "500/500" before the outer one does the same. The cursor is moved to the end
    // because setPlainText() puts it back at the start.
    QObject::connect(reason, &QPlainTextEdit::textChanged, reason, [reason, counter] {
        QString t = reason->toPlainText();
        if (t.size() > 500) {
            t.truncate(500);
            reason->setPlainText(t);
            reason->moveCursor(QTextCursor::End);
        }
        counter->setText(QStringLiteral("%1/500").arg(t.size()));
    });
    v->addWidget(reason);
    v->addWidget(counter, 0, Qt::AlignRight);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    DialogStyle::makeText(cancel);
    auto* yes = new QPushButton(QStringLiteral("Yes, Delete"));
    yes->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 8px; padding: 8px 16px;")
                           .arg(DialogStyle::error(&dialog).name()));
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(yes);
    v->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.setMinimumWidth(420);
    // Cancel, Escape and closing the window all end here. An accepted dialog with an empty box
    // returns an empty string instead, which still means yes, so callers must test the optional
    // and not the text.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return reason->toPlainText();
}

// Blocks until it is closed. The result of exec() is ignored on purpose of the flow: OK and
// closing the window both let deleteAccount() carry on with the logout.
void deletionDoneDialog(QWidget* parent)
{
    QDialog dialog(parent ? parent->window() : nullptr);
    dialog.setWindowTitle(QStringLiteral("Request Submitted"));
    auto* v = new QVBoxLayout(&dialog);
    v->setContentsMargins(24, 20, 24, 16);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(PaintedIcons::tick(26, QColor(0x2E, 0x7D, 0x32)));
    head->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Request Submitted"));
    DialogStyle::makeTitle(title);
    head->addWidget(title, 1);
    v->addLayout(head);
    auto* text = new QLabel(QStringLiteral("Your account deletion request has been received. You will now be logged out "
                                           "and will not be able to login again.\n\nIf you change your mind, contact "
                                           "support within 7 days to restore your account."));
    text->setWordWrap(true);
    v->addWidget(text);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    DialogStyle::makeFilled(ok);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    v->addWidget(ok, 0, Qt::AlignRight);
    dialog.setMinimumWidth(400);
    dialog.exec();
}

} // namespace

// The cards are filled from the user data AuthService already holds and no request is awaited
// here, so loading is switched off as soon as they are built.
ProfileScreen::ProfileScreen(QWidget* parent)
    : SettingsPage(QStringLiteral("My Profile"), QStringLiteral("profileScreen"), 600, parent)
{
    build();
    setLoading(false);
}

// Returns the first problem found, so the order decides which message appears. Nothing is trimmed,
// so spaces count as characters. A new password "abc12" has 5 and is refused, "abc123" has 6 and
// goes on to the comparison with the confirmation. The current password is only checked for being
// filled in.
QString ProfileScreen::passwordProblem(const QString& current, const QString& fresh, const QString& confirm)
{
    if (current.isEmpty() || fresh.isEmpty())
        return QStringLiteral("Please fill all password fields");
    if (fresh.size() < 6)
        return QStringLiteral("New password must be at least 6 characters");
    if (confirm != fresh)
        return QStringLiteral("Passwords do not match");
    return {};
}

// A reporter gets just the avatar and a read-only profile card. For that user the password fields,
// the save, change and delete buttons and locale_ stay null, so code that can run for every user
// has to test them first.
void ProfileScreen::build()
{
    const bool reporter = AuthService::instance().roles().userType() == QLatin1String("reporter");
    column()->addWidget(avatar());
    column()->addWidget(profileCard(reporter));
    if (reporter)
        return;
    column()->addWidget(passwordCard());
    // Kept in a member because the card is swapped for a new one after the locale has been edited.
    locale_ = localeCard();
    column()->addWidget(locale_);
    column()->addWidget(deleteCard());
}

QWidget* ProfileScreen::avatar()
{
    const auto& c = AppTheme::current().colors;
    const UserRoles roles = AuthService::instance().roles();
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    const QString name = roles.userName();
    // A user called "anna" gets the letter "A"; without a name the circle shows a question mark.
    auto* circle = new QLabel(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper());
    circle->setObjectName(QStringLiteral("avatar"));
    circle->setFixedSize(88, 88);
    circle->setAlignment(Qt::AlignCenter);
    // The radius is half of the fixed 88 pixel side, which turns the square label into a circle.
    // Change both numbers together.
    circle->setStyleSheet(QStringLiteral("QLabel { border-radius: 44px; background: %1; color: %2; font-size: 36px; "
                                         "font-weight: 600; }")
                              .arg(c.primaryContainer.name(), c.onPrimaryContainer.name()));
    v->addWidget(circle, 0, Qt::AlignHCenter);
    auto* mail = new QLabel(roles.userEmail());
    mail->setObjectName(QStringLiteral("email"));
    v->addWidget(mail, 0, Qt::AlignHCenter);
    return box;
}

// Fills name_ and phone_ for every user but creates save_ only when the fields can be edited. For
// a reporter save_ remains null, which setSaving() allows for.
QWidget* ProfileScreen::profileCard(bool reporter)
{
    const QColor icon = AppTheme::current().colors.onSurfaceVariant;
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    name_ = AccountChrome::field(QStringLiteral("nameField"), QStringLiteral("Name"), ScreenIcons::person(icon), content);
    name_->setText(userText("name"));
    phone_ = AccountChrome::field(QStringLiteral("phoneField"), QStringLiteral("Phone"), ScreenIcons::phone(icon), content);
    phone_->setText(userText("phone"));
    // A hint for on-screen keyboards only. It does not validate, so other characters can still
    // reach saveProfile().
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    name_->setReadOnly(reporter);
    phone_->setReadOnly(reporter);
    v->addWidget(name_);
    v->addWidget(phone_);
    if (!reporter) {
        save_ = new QPushButton(QStringLiteral("Save Profile"));
        save_->setObjectName(QStringLiteral("saveProfile"));
        DialogStyle::makeFilled(save_);
        connect(save_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(saveProfile()); });
        v->addWidget(save_);
    }
    return SettingsPage::card(QStringLiteral("Profile Information"), {}, content, nullptr, SettingsPage::kRoomyCard);
}

// Creates the three fields that changePassword() reads without a null check, so that coroutine may
// only run on a page that has this card.
QWidget* ProfileScreen::passwordCard()
{
    const QColor icon = AppTheme::current().colors.onSurfaceVariant;
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    current_ = AccountChrome::field(QStringLiteral("currentPassword"), QStringLiteral("Current Password"),
                                    ScreenIcons::lock(icon), content);
    new_ = AccountChrome::field(QStringLiteral("newPassword"), QStringLiteral("New Password"), ScreenIcons::lock(icon), content);
    confirm_ = AccountChrome::field(QStringLiteral("confirmPassword"), QStringLiteral("Confirm New Password"),
                                    ScreenIcons::lock(icon), content);
    // Each field gets an eye of its own, so revealing one password leaves the other two hidden.
    // The eye's object name is the field's name plus "Eye".
    for (QLineEdit* f : {current_, new_, confirm_}) {
        AccountChrome::addPasswordEye(f, {f}, f->objectName() + QStringLiteral("Eye"));
        v->addWidget(f);
    }
    change_ = new QPushButton(QStringLiteral("Change Password"));
    change_->setObjectName(QStringLiteral("changePassword"));
    change_->setProperty("variant", QStringLiteral("outlined"));
    connect(change_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(changePassword()); });
    v->addWidget(change_);
    return SettingsPage::card(QStringLiteral("Change Password"), {}, content, nullptr, SettingsPage::kRoomyCard);
}

// Reads the user data anew on every call and touches no member, so it serves both the first build
// and the refresh after an edit. The caller places the card and stores it in locale_.
QWidget* ProfileScreen::localeCard()
{
    const QString country = userText("country"), code = userText("country_code"),
                  state = userText("profile_state_name"), stateCode = userText("profile_state_code"),
                  language = userText("preferred_language");
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(SettingsPage::smallText(QStringLiteral("News language is saved for future personalisation.")));
    // An empty value becomes an italic "Not set" in the secondary role, so it cannot be mistaken
    // for real data. The value label carries the object name, not the row.
    auto addRow = [v](const QString& glyph, const QString& label, const QString& value, const QString& name) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(glyph + QStringLiteral("  ") + label));
        auto* val = new QLabel(value.isEmpty() ? QStringLiteral("Not set") : value);
        val->setObjectName(name);
        if (value.isEmpty()) {
            QFont f = val->font();
            f.setItalic(true);
            val->setFont(f);
            val->setProperty("role", QStringLiteral("secondary"));
        }
        row->addStretch(1);
        row->addWidget(val);
        v->addLayout(row);
    };
    addRow(QStringLiteral("⚑"), QStringLiteral("Country"),
           country + (code.isEmpty() ? QString() : QStringLiteral("  (") + code + QLatin1Char(')')), QStringLiteral("countryValue"));
    // The state row exists only for country code IN, in either letter case. State "Kerala" with
    // code "KL" reads "Kerala  (KL)"; without a code the brackets are dropped too.
    if (code.toUpper() == QLatin1String("IN"))
        addRow(QStringLiteral("⌖"), QStringLiteral("State"),
               state + (stateCode.isEmpty() ? QString() : QStringLiteral("  (") + stateCode + QLatin1Char(')')),
               QStringLiteral("stateValue"));
    addRow(QStringLiteral("文"), QStringLiteral("Your News Language"), language, QStringLiteral("languageValue"));
    // "Set" is offered only while both country and language are empty; one of them is enough to
    // make it "Edit".
    auto* edit = new QPushButton(country.isEmpty() && language.isEmpty() ? QStringLiteral("✎ Set") : QStringLiteral("✎ Edit"));
    edit->setObjectName(QStringLiteral("editLocale"));
    edit->setProperty("variant", QStringLiteral("text"));
    connect(edit, &QPushButton::clicked, this, [this] {
        QPointer<ProfileScreen> self(this);
        // The pointer is passed as a parameter because parameters are copied into the coroutine's
        // frame. A capture would live in the temporary lambda, which is gone by the time the
        // coroutine resumes.
        AppErrorHooks::runGuarded([](QPointer<ProfileScreen> self) -> QCoro::Task<void> {
            co_await LocaleSetupDialog::show(self, true);
            if (!shown(self))
                co_return;
            // The new card is built first and takes the old one's place in the column, so the
            // order of cards stays the same. replaceWidget() does not delete the old card, hence
            // deleteLater(), which also waits until events still running in it are done. locale_
            // must then point to the new card, or the next edit would replace a deleted one.
            QWidget* fresh = self->localeCard();
            self->column()->replaceWidget(self->locale_, fresh);
            self->locale_->deleteLater();
            self->locale_ = fresh;
        }(self));
    });
    auto* card =
        SettingsPage::card(QStringLiteral("Locale & News Language"), {}, content, edit, SettingsPage::kRoomyCard);
    card->setObjectName(QStringLiteral("localeCard"));
    return card;
}

QWidget* ProfileScreen::deleteCard()
{
    const QColor red = AppTheme::current().colors.error;
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    auto* head = new QLabel(QStringLiteral("⚠  Delete Account"));
    head->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(red.name()));
    v->addWidget(head);
    v->addWidget(SettingsPage::smallText(QStringLiteral(
        "Request permanent deletion of your account. You will be logged out immediately and will not be able to login "
        "again. After a 7-day cooling-off period, your data will be permanently erased by the admin.")));
    delete_ = new QPushButton(QStringLiteral("Delete My Account"));
    delete_->setObjectName(QStringLiteral("deleteAccount"));
    delete_->setProperty("variant", "text");
    // One arg() call is enough for both colours, since it replaces every occurrence of %1.
    delete_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 8px; padding: 8px; }")
                               .arg(red.name()));
    connect(delete_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(deleteAccount()); });
    v->addWidget(delete_);
    auto* card = SettingsPage::card(QString(), {}, content, nullptr, SettingsPage::kRoomyCard);
    card->setObjectName(QStringLiteral("deleteCard"));
    return card;
}

// Shared by saving and deletion: either request disables both buttons, so the two cannot be
// started over each other from the page. The null checks cover the reporter's page, which has
// neither button.
void ProfileScreen::setSaving(bool saving)
{
    saving_ = saving;
    if (save_) {
        save_->setEnabled(!saving);
        save_->setText(saving ? QStringLiteral("Saving...") : QStringLiteral("Save Profile"));
    }
    if (delete_)
        delete_->setEnabled(!saving);
}

// Separate from setSaving(), so a password change leaves the save and delete buttons usable.
void ProfileScreen::setChanging(bool changing)
{
    changing_ = changing;
    if (change_) {
        change_->setEnabled(!changing);
        change_->setText(changing ? QStringLiteral("Changing...") : QStringLiteral("Change Password"));
    }
}

// Red for errors, green for success. The style is applied only if Notice::show() returned a
// notice.
void ProfileScreen::showMessage(const QString& text, bool error)
{
    Notice* n = Notice::show(this, text, 4000);
    if (n)
        n->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 8px; padding: 10px 16px;")
                             .arg(error ? QStringLiteral("#C62828") : QStringLiteral("#2E7D32")));
}

// The name is trimmed before the check, so a name of blanks is refused without a request. The
// phone is trimmed as well but may be empty.
QCoro::Task<void> ProfileScreen::saveProfile()
{
    QPointer<ProfileScreen> self(this);
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
        showMessage(QStringLiteral("Name cannot be empty"), true);
        co_return;
    }
    setSaving(true);
    try {
        auto call = AuthService::instance().updateProfile(name, phone_->text().trimmed());
        const auto reply = co_await call;
        // From here on members are reached only if the page is still shown; otherwise the reply is
        // dropped without a message.
        if (!shown(self))
            co_return;
        if (AccountChrome::replyOk(reply))
            showMessage(QStringLiteral("Profile updated successfully"), false);
        else
            showMessage(replyMessage(reply, QStringLiteral("Update failed")), true);
    } catch (const std::exception& e) {
        // A failed request must pass the same test, since the page may have gone before the
        // exception arrived.
        if (shown(self))
            showMessage(NetworkErrorHandler::friendly(e), true);
    }
    if (shown(self))
        setSaving(false);
}

// Checks the input locally first, so passwords that cannot be accepted are not sent.
QCoro::Task<void> ProfileScreen::changePassword()
{
    QPointer<ProfileScreen> self(this);
    const QString problem = passwordProblem(current_->text(), new_->text(), confirm_->text());
    if (!problem.isEmpty()) {
        // Tied to the exact wording in passwordProblem(): if that message changes, this comparison
        // must change with it. Only the confirmation is emptied, so the user retypes one field.
        if (problem == QLatin1String("Passwords do not match"))
            confirm_->clear();
        showMessage(problem, true);
        co_return;
    }
    setChanging(true);
    try {
        auto call = AuthService::instance().changePassword(current_->text(), new_->text());
        const auto reply = co_await call;
        if (!shown(self))
            co_return;
        // Success empties all three fields. A refusal clears just the current password and keeps
        // the new one for another try, while an exception leaves every field as typed.
        if (AccountChrome::replyOk(reply)) {
            showMessage(QStringLiteral("Password changed successfully"), false);
            current_->clear();
            new_->clear();
            confirm_->clear();
        } else {
            showMessage(replyMessage(reply, QStringLiteral("Password change failed")), true);
            current_->clear();
        }
    } catch (const std::exception& e) {
        if (shown(self))
            showMessage(NetworkErrorHandler::friendly(e), true);
    }
    if (shown(self))
        setChanging(false);
}

// Runs in a fixed order: ask, send the request, show the confirmation, log out, open the welcome
// screen. A refusal or an error leaves the user signed in and makes the buttons usable again.
QCoro::Task<void> ProfileScreen::deleteAccount()
{
    QPointer<ProfileScreen> self(this);
    // The static hooks, when set, stand in for the built-in dialogs on every ProfileScreen. An
    // empty std::function tests false, which selects the dialog.
    const std::optional<QString> reason = askDeletion ? askDeletion(this) : deletionDialog(this);
    // The page is tested although nothing was awaited yet, because a modal dialog handles events
    // and the page may have closed meanwhile.
    if (!reason || !shown(self))
        co_return;
    setSaving(true);
    try {
        auto call = AuthService::instance().requestAccountDeletion(*reason);
        const auto reply = co_await call;
        if (!shown(self))
            co_return;
        if (AccountChrome::replyOk(reply)) {
            if (showDeletionDone)
                showDeletionDone(this);
            else
                deletionDoneDialog(this);
            // Logout waits until the confirmation has been closed, so the user reads it before the
            // session ends. The page is tested once more afterwards, as the navigator is looked up
            // through it.
            co_await AuthService::instance().logout();
            if (shown(self))
                Navigator::of(self)->pushAndRemoveAll(new WelcomeScreen);
            co_return;
        }
        showMessage(replyMessage(reply, QStringLiteral("Failed to submit request")), true);
    } catch (const std::exception& e) {
        if (shown(self))
            showMessage(NetworkErrorHandler::friendly(e), true);
    }
    if (shown(self))
        setSaving(false);
}
