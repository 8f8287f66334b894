/*
 * Carries out the account actions on a user record: delete, switch on or off, set the daily
 * YouTube limit, open templates, list devices and set a security code. run maps a word to one of
 * these and starts it. Apart from the templates page, an action reads the user's id, asks in a
 * dialog where it needs to, and sends its change through tellOutcome, which shows the result and
 * calls a hook on success if one was passed. The dialogs built here close with an AccountsChoice
 * number, by which the awaiting coroutine decides what to do.
 */
#include "app/screens/admin_panel/user_account_actions.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QDate>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/screens/admin_panel/admin_user_record.h"
#include "app/screens/user_templates_screen.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/network_error_handler.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/dialog_run.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/notice.h"
#include "app/widgets/themed_style.h"

namespace {
using Json = nlohmann::ordered_json;

const QColor kAccountsGreen(0x2e, 0x7d, 0x32);
const QColor kAccountsMuted(0x75, 0x75, 0x75);

QString accountsName(const Json& record, const char* fallback)
{
    const QString name = AdminReply::text(record, "name");
    return name.isEmpty() ? QString::fromUtf8(fallback) : name;
}

// Plain text matters because names, platform words and server messages pass through here; angle
// brackets in them show as typed. An empty style leaves the label's look alone.
QLabel* accountsLabel(QWidget* parent, const QString& text, const char* name, const QString& style = QString())
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!style.isEmpty())
        ThemedStyle::set(label, style);
    return label;
}

// The number passed to done becomes the dialog's result, which the awaiting coroutine compares
// with AccountsChoice. The dialog is the connection's context and the button's parent, so neither
// outlives it.
QPushButton* accountsButton(QDialog* dialog, const QString& text, const char* name, int result)
{
    auto* b = new QPushButton(text, dialog);
    b->setObjectName(QLatin1String(name));
    QObject::connect(b, &QPushButton::clicked, dialog, [dialog, result] { dialog->done(result); });
    return b;
}

// The dialog's button row, right-aligned, the last one filled.
void accountsButtonRow(QVBoxLayout* column, std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    // The list must not be empty, since there would be no element before its end.
    const QPushButton* last = *std::prev(buttons.end());
    // The last button is filled whatever style it has. Another one that already has a style sheet
    // keeps it, so a button for accountsDanger is styled before the row is built; the rest get the
    // text look.
    for (QPushButton* b : buttons) {
        if (b == last)
            DialogStyle::makeFilled(b);
        else if (b->styleSheet().isEmpty())
            DialogStyle::makeText(b);
        row->addWidget(b);
    }
    column->addLayout(row);
}

void accountsDanger(QPushButton* button, const QWidget* over)
{
    button->setProperty("variant", "text");
    ThemedStyle::set(button, QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; padding: 6px 12px; }")
                              .arg(DialogStyle::error(over).name()));
}

// 0 is also QDialog::Rejected, so Escape or closing the window counts as Cancel without a button
// being pressed. The numbers have to stay distinct, as they are what a waiting coroutine learns of
// the choice.
enum AccountsChoice { kAccountsCancel = 0, kAccountsSave = 1, kAccountsSaveAndClear = 2, kAccountsRemove = 3, kAccountsLogout = 4 };
} // namespace

UserAccountActions::UserAccountActions(QWidget* screen, Hooks hooks) : screen_(screen), hooks_(std::move(hooks)) {}

// Answers whether the word is one of those handled here, not whether the action worked:
// "toggle_status" for a record without a usable id gives true though nothing is sent. false leaves
// the word to the caller. openUserTemplates is not a coroutine and so runs without the guard.
bool UserAccountActions::run(const QString& value, const Json& record)
{
    const auto guarded = [](QCoro::Task<void> task) { AppErrorHooks::runGuarded(std::move(task)); };
    if (value == QLatin1String("delete"))
        guarded(deleteUser(record));
    else if (value == QLatin1String("toggle_status"))
        guarded(toggleStatus(record));
    else if (value == QLatin1String("youtube_units"))
        guarded(setUserYoutubeUnits(record));
    else if (value == QLatin1String("templates"))
        openUserTemplates(record);
    else if (value == QLatin1String("devices"))
        guarded(openUserDevices(record));
    else if (value == QLatin1String("security_code"))
        guarded(setSecurityCode(record));
    else
        return false;
    return true;
}

// The common end of the actions that change something: it awaits the call, then shows the reply's
// message, or fallback when it has none. Failure and refusal are shown as errors and skip
// onSuccess; a screen closed meanwhile skips everything. The only member it reads is screen_,
// before the wait; the rest is held by value in the coroutine, so it goes on without this object.
QCoro::Task<void> UserAccountActions::tellOutcome(QCoro::Task<Json> sending, QString fallback, std::function<void()> onSuccess)
{
    QPointer<QWidget> host = screen_;
    Json reply;
    try {
        reply = co_await sending;
    } catch (...) {
        if (host)
            Notice::showError(host, AdminReply::failureText(std::current_exception()), 4000);
        co_return;
    }
    if (!host)
        co_return;
    const QString said = AdminReply::message(reply, fallback);
    if (!AdminReply::ok(reply)) {
        Notice::showError(host, said, 4000);
        co_return;
    }
    Notice::showSuccess(host, said, 4000);
    if (onSuccess)
        onSuccess();
}

QCoro::Task<void> UserAccountActions::deleteUser(Json record)
{
    const qint64 id = AdminUserRecord::userId(record);
    if (id <= 0)
        co_return;
    QPointer<QWidget> host = screen_;
    auto asking = ConfirmDialog::ask(screen_, QStringLiteral("Delete User"),
                                     QStringLiteral("Permanently delete %1?").arg(AdminReply::text(record, "name")),
                                     QStringLiteral("Cancel"), QStringLiteral("Delete"), true);
    const bool yes = co_await asking;
    // The screen also stands for this object: hooks_ is read after the wait, so the object has to
    // live as long as its screen. The limit and security code actions rely on the same.
    if (!yes || !host)
        co_return;
    auto telling = tellOutcome(AuthService::instance().deleteUser(id), QStringLiteral("Deleted"), hooks_.refreshAll);
    co_await telling;
}

QCoro::Task<void> UserAccountActions::toggleStatus(Json record)
{
    const qint64 id = AdminUserRecord::userId(record);
    if (id <= 0)
        co_return;
    QPointer<QWidget> host = screen_;
    // The request carries the wanted state, not a flip: status 1 asks to deactivate, and 0 or
    // another number asks to activate, in line with AdminUserRecord::isActive. No confirmation is
    // asked first.
    const bool activate = AdminReply::intByText(record, "status") != 1;
    auto telling = tellOutcome(AuthService::instance().setUserStatus(id, activate), activate ? QStringLiteral("Activated") : QStringLiteral("Deactivated"), hooks_.refreshAll);
    co_await telling;
}

// Gives 0, which stands for the default limit, for an empty or blank text; the number for plain
// digits, so "250" with blanks around it is 250; and none for anything else, such as "-5", "1.5"
// or "1 000".
std::optional<qint64> UserAccountActions::parseLimit(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    // isDigit also accepts the digits of other scripts; the comparison with '9' keeps just 0 to 9.
    for (const QChar c : t)
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
    // After the loop only size can fail: 9223372036854775807 still fits, 9223372036854775808 gives
    // none.
    bool ok = false;
    const qint64 value = t.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Shows the user's limit and today's use, and sends a new limit. The text is read while the dialog
// still exists but checked after it has closed, so a wrong entry gives a notice and no second try
// in the same dialog.
QCoro::Task<void> UserAccountActions::setUserYoutubeUnits(Json record)
{
    const qint64 id = AdminUserRecord::userId(record);
    if (id <= 0)
        co_return;
    QPointer<QWidget> host = screen_;
    const qint64 limit = AdminReply::intByText(record, "youtube_units_limit");
    const qint64 used = AdminUserRecord::usedToday(record, QDate::currentDate());

    QPointer<QDialog> dialog = new QDialog(screen_);
    dialog->setObjectName(QStringLiteral("youtubeLimitDialog"));
    dialog->setWindowTitle(QStringLiteral("YouTube daily limit"));
    dialog->setMinimumWidth(380);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 18, 20, 14);
    auto* head = new QHBoxLayout();
    auto* icon = new QLabel(dialog);
    icon->setPixmap(GlyphIcons::pixmapOf(QStringLiteral("⏱"), 22, DialogStyle::primary(dialog)));
    head->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("YouTube daily limit"), dialog);
    DialogStyle::makeTitle(title);
    head->addWidget(title, 1);
    column->addLayout(head);
    column->addWidget(accountsLabel(dialog, accountsName(record, "this user"), "youtubeLimitName", QStringLiteral("font-weight: bold;")));
    column->addWidget(accountsLabel(dialog, QStringLiteral("Used today: %1 units").arg(used), "youtubeLimitUsed"));
    column->addWidget(accountsLabel(dialog, limit < 1 ? QStringLiteral("Limit: default") : QStringLiteral("Limit: %1 units").arg(limit),
                                    "youtubeLimitCurrent"));
    column->addWidget(accountsLabel(dialog, QStringLiteral("New daily limit (units)"), "youtubeLimitLabel",
                                    QStringLiteral("color: #616161; font-size: 12px;")));
    // A limit below 1 is shown as "default" and leaves the field empty; saving it untouched sends
    // 0, since parseLimit turns an empty text into 0.
    auto* field = new QLineEdit(limit < 1 ? QString() : QString::number(limit), dialog);
    field->setObjectName(QStringLiteral("youtubeLimitField"));
    field->setPlaceholderText(QStringLiteral("Leave empty for the default"));
    column->addWidget(field);
    column->addWidget(accountsLabel(dialog,
                                    QStringLiteral("A live with a custom title costs 100 units, or 150 with a thumbnail. Going over only "
                                                   "stops the title and thumbnail — the user can still stream."),
                                    "youtubeLimitNote", QStringLiteral("color: #757575; font-size: 11px;")));
    // The doubled ampersand shows as one; a single one would mark a keyboard shortcut. Both save
    // buttons lead to the same request and differ in its last argument alone, which is true for
    // the one that also clears today.
    accountsButtonRow(column, {accountsButton(dialog, QStringLiteral("Cancel"), "youtubeLimitCancel", kAccountsCancel),
                               accountsButton(dialog, QStringLiteral("Save && clear today"), "youtubeLimitSaveClear", kAccountsSaveAndClear),
                               accountsButton(dialog, QStringLiteral("Save"), "youtubeLimitSave", kAccountsSave)});
    field->setFocus();
    auto showing = runDialog(dialog);
    const int choice = co_await showing;
    // Looked up by object name, so the name has to match the one given to the field above. The
    // text is taken before the dialog is released, and if the dialog has gone it stays empty.
    const QString typed = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("youtubeLimitField"))->text().trimmed() : QString();
    if (dialog)
        dialog->deleteLater();
    if (!host || (choice != kAccountsSave && choice != kAccountsSaveAndClear))
        co_return;
    const std::optional<qint64> newLimit = parseLimit(typed);
    if (!newLimit) {
        Notice::showError(screen_, QStringLiteral("Enter a number"), 4000);
        co_return;
    }
    auto telling = tellOutcome(AuthService::instance().setUserYoutubeUnits(id, *newLimit, choice == kAccountsSaveAndClear), QStringLiteral("Daily limit updated"), hooks_.refreshAll);
    co_await telling;
}

// The page is built only when a hook is there to take it; otherwise it would have no owner.
void UserAccountActions::openUserTemplates(const Json& record)
{
    if (hooks_.openPage)
        hooks_.openPage(new UserTemplatesScreen(AdminUserRecord::userId(record), accountsName(record, "User")));
}

// Both desktop words give "PC", an empty one gives "Unknown", and a word not known here is shown
// as it came, so "ios" stays "ios".
QString UserAccountActions::platformLabel(const QString& platform)
{
    if (platform == QLatin1String("android"))
        return QStringLiteral("Mobile");
    // A desktop sign-in of this application reports its system's word.
    if (platform == QLatin1String("windows") || platform == QLatin1String("linux"))
        return QStringLiteral("PC");
    if (platform.isEmpty())
        return QStringLiteral("Unknown");
    return platform;
}

// Builds one sign-in entry as a child of parent. current turns the glyph green and adds "In use"
// at the right; the caller decides which entry that is.
QWidget* UserAccountActions::deviceRow(const Json& login, bool current, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("deviceRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 8, 4, 8);
    const QString platform = AdminReply::text(login, "platform");
    const QString glyph = platform == QLatin1String("android") ? QStringLiteral("📱")
                          : platform == QLatin1String("windows") || platform == QLatin1String("linux") ? QStringLiteral("🖥")
                                                                                                     : QStringLiteral("💻");
    auto* icon = new QLabel(row);
    icon->setPixmap(GlyphIcons::pixmapOf(glyph, 24, current ? kAccountsGreen : kAccountsMuted));
    line->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(accountsLabel(row, platformLabel(platform), "deviceLabel", QStringLiteral("font-weight: bold;")));
    // The times are shown as the server wrote them, with a dash for an empty one. Capturing login
    // by reference works because the lambda does not outlive this call.
    const auto orDash = [&login](const char* key) {
        const QString t = AdminReply::text(login, key);
        return t.isEmpty() ? QStringLiteral("-") : t;
    };
    texts->addWidget(accountsLabel(row, QStringLiteral("Signed in ") + orDash("login_at"), "deviceSignedIn",
                                   QStringLiteral("color: #616161; font-size: 12px;")));
    QString seen = QStringLiteral("Last seen ") + orDash("last_seen_at");
    if (const QString ip = AdminReply::text(login, "ip"); !ip.isEmpty())
        seen += QStringLiteral("  ·  ") + ip;
    texts->addWidget(accountsLabel(row, seen, "deviceLastSeen", QStringLiteral("color: #616161; font-size: 12px;")));
    line->addLayout(texts, 1);
    if (current)
        line->addWidget(accountsLabel(row, QStringLiteral("In use"), "deviceInUse",
                                      QStringLiteral("color: #2e7d32; font-weight: 600;")), 0, Qt::AlignVCenter);
    return row;
}

// Fetches the sign-ins first and opens the dialog afterwards. A failure is not told in a notice:
// its text takes the place of the list inside the dialog, and "Log out all devices" is offered
// there as well.
QCoro::Task<void> UserAccountActions::openUserDevices(Json record)
{
    const qint64 id = AdminUserRecord::userId(record);
    if (id <= 0)
        co_return;
    const QString name = accountsName(record, "User");
    QPointer<QWidget> host = screen_;
    Json logins = Json::array();
    bool active = false;
    QString error;
    try {
        auto asking = AuthService::instance().getUserLogins(id);
        const Json reply = co_await asking;
        // Three shapes of "logins" are told apart: an array is listed, a missing or null one
        // counts as no sign-ins, and another type gives the generic error. contains is tested
        // before the subscript because a constant object may not be asked for a key it lacks.
        if (!AdminReply::ok(reply))
            error = AdminReply::message(reply, NetworkErrorHandler::genericSentence());
        else if (const auto it = reply.find("logins"); it != reply.end() && it->is_array())
            logins = *it;
        else if (reply.contains("logins") && !reply["logins"].is_null())
            error = NetworkErrorHandler::genericSentence();
        active = AdminReply::intByTruncation(reply.value("active_count", Json(0))) > 0;
    } catch (...) {
        error = AdminReply::failureText(std::current_exception());
    }
    if (!host)
        co_return;

    QPointer<QDialog> dialog = new QDialog(screen_);
    dialog->setObjectName(QStringLiteral("devicesDialog"));
    dialog->setWindowTitle(QStringLiteral("Devices — %1").arg(name));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 18, 20, 14);
    auto* title = new QLabel(QStringLiteral("Devices — %1").arg(name), dialog);
    title->setTextFormat(Qt::PlainText);
    DialogStyle::makeTitle(title);
    column->addWidget(title);
    auto* content = new QWidget(dialog);
    content->setFixedWidth(460);
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    if (!error.isEmpty()) {
        inner->addWidget(accountsLabel(content, error, "devicesError", QStringLiteral("color: %1;").arg(DialogStyle::error(dialog).name())));
    } else if (logins.empty()) {
        inner->addWidget(accountsLabel(content, QStringLiteral("No sign-ins recorded for this account yet."), "devicesNone",
                                       QStringLiteral("color: #757575;")));
    } else {
        inner->addWidget(accountsLabel(content,
                                       active ? QStringLiteral("Signed in now. The entries below it are past sign-ins.")
                                              : QStringLiteral("Not signed in anywhere right now."),
                                       "devicesState", QStringLiteral("color: #757575;")));
        auto* scroll = new QScrollArea(content);
        scroll->setObjectName(QStringLiteral("devicesList"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* list = new QWidget(scroll);
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        // Only the first entry can be marked as in use, which rests on the server listing the
        // current sign-in first. With active_count 2 and three entries, still just the first one
        // is marked.
        for (size_t i = 0; i < logins.size(); ++i) {
            if (i > 0) {
                auto* rule = new QFrame(list);
                rule->setFrameShape(QFrame::HLine);
                ThemedStyle::set(rule, QStringLiteral("color: #e0e0e0;"));
                rows->addWidget(rule);
            }
            rows->addWidget(deviceRow(logins[i], i == 0 && active, list));
        }
        scroll->setWidget(list);
        // Shrinks to its rows, scrolls past about six of them.
        scroll->setMaximumHeight(qMin(list->sizeHint().height() + 4, 420));
        // With the same value as the maximum the height is fixed: rows 150 high give 154, rows 700
        // high give 420 and scroll. The rows must be in place by now, as their size hint is what
        // is measured.
        scroll->setMinimumHeight(qMin(list->sizeHint().height() + 4, 420));
        inner->addWidget(scroll);
    }
    column->addWidget(content);
    QPushButton* logout = accountsButton(dialog, QStringLiteral("Log out all devices"), "devicesLogout", kAccountsLogout);
    logout->setIcon(QIcon(GlyphIcons::pixmap(GlyphIcons::Forward, 14, DialogStyle::error(dialog))));
    accountsDanger(logout, dialog);
    QPushButton* close = accountsButton(dialog, QStringLiteral("Close"), "devicesClose", kAccountsCancel);
    accountsButtonRow(column, {logout, close});
    auto showing = runDialog(dialog);
    const int choice = co_await showing;
    if (dialog)
        dialog->deleteLater();
    if (host && choice == kAccountsLogout) {
        auto out = logoutAllDevices(id, name);
        co_await out;
    }
}

// Asks once more before signing the user out. No hook is passed, so a success shows its message
// and reloads nothing.
QCoro::Task<void> UserAccountActions::logoutAllDevices(qint64 userId, QString name)
{
    QPointer<QWidget> host = screen_;
    auto asking = ConfirmDialog::ask(screen_, QStringLiteral("Log out all devices"),
                                     QStringLiteral("Sign %1 out everywhere? They will have to log in again on every phone and PC.").arg(name),
                                     QStringLiteral("Cancel"), QStringLiteral("Log out"), true);
    const bool yes = co_await asking;
    if (!yes || !host)
        co_return;
    auto telling = tellOutcome(AuthService::instance().logoutAllDevices(userId), QStringLiteral("Done"), {});
    co_await telling;
}

// Sets, replaces or removes a user's security code. The current code is not shown: the record is
// only asked whether one is set, and the dialog changes its text and buttons by that.
QCoro::Task<void> UserAccountActions::setSecurityCode(Json record)
{
    const qint64 id = AdminUserRecord::userId(record);
    if (id <= 0)
        co_return;
    const QString name = accountsName(record, "User");
    const bool hasCode = AdminUserRecord::securityCodeSet(record);
    QPointer<QWidget> host = screen_;

    QPointer<QDialog> dialog = new QDialog(screen_);
    dialog->setObjectName(QStringLiteral("securityCodeDialog"));
    dialog->setWindowTitle(QStringLiteral("Security code — %1").arg(name));
    dialog->setMinimumWidth(380);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 18, 20, 14);
    auto* title = new QLabel(QStringLiteral("Security code — %1").arg(name), dialog);
    title->setTextFormat(Qt::PlainText);
    DialogStyle::makeTitle(title);
    column->addWidget(title);
    column->addWidget(accountsLabel(dialog,
                                    hasCode ? QStringLiteral("This account already has a code. Typing a new one replaces it.")
                                            : QStringLiteral("This account has no code yet, so nothing is asked of it."),
                                    "securityCodeState", QStringLiteral("color: #757575;")));
    column->addWidget(accountsLabel(dialog, QStringLiteral("New code"), "securityCodeLabel", QStringLiteral("color: #616161; font-size: 12px;")));
    auto* field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("securityCodeField"));
    field->setPlaceholderText(QStringLiteral("At least 4 characters"));
    column->addWidget(field);
    column->addWidget(accountsLabel(dialog,
                                    QStringLiteral("Write it down before you save. It cannot be read back later — a forgotten code is "
                                                   "replaced, not recovered."),
                                    "securityCodeNote", QStringLiteral("color: #757575; font-size: 11px;")));
    QPushButton* cancel = accountsButton(dialog, QStringLiteral("Cancel"), "securityCodeCancel", kAccountsCancel);
    QPushButton* save = accountsButton(dialog, QStringLiteral("Save"), "securityCodeSave", kAccountsSave);
    // Remove is offered only where there is a code. It stands before Save, which as the last
    // button is the filled one.
    if (hasCode) {
        QPushButton* remove = accountsButton(dialog, QStringLiteral("Remove"), "securityCodeRemove", kAccountsRemove);
        accountsDanger(remove, dialog);
        accountsButtonRow(column, {cancel, remove, save});
    } else {
        accountsButtonRow(column, {cancel, save});
    }
    field->setFocus();
    auto showing = runDialog(dialog);
    const int choice = co_await showing;
    // field belongs to the dialog, so it may be read only while the dialog exists. Blanks at
    // either end are cut and do not become part of the code.
    const QString typed = dialog ? field->text().trimmed() : QString();
    if (dialog)
        dialog->deleteLater();
    if (!host || (choice != kAccountsSave && choice != kAccountsRemove))
        co_return;
    // Remove sends an empty code and ignores what was typed.
    const QString code = choice == kAccountsRemove ? QString() : typed;
    auto telling = tellOutcome(AuthService::instance().setOpCode(code, id), QStringLiteral("Done"), hooks_.reloadPage);
    co_await telling;
}
