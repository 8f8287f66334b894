/*
 * Keeps a list of account records and draws it as cards, with a floating button for adding one.
 * load() fetches the records into testers_ and render() turns that state into one of the views;
 * removing an account or accepting the add dialog ends in another load(), so the backend's list is
 * what shows. The network steps are coroutines that hold a QPointer to the screen and test it
 * after an await before they touch members. Overlapping loads are told apart by tickets from
 * loads_, and messages go through snack().
 */
#include "app/screens/admin_testers_screen.h"

#include "app/screens/admin_content/admin_confirm.h"
#include "app/screens/tester_add_dialog.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_forms.h"
#include "app/widgets/list_state.h"
#include "app/widgets/material_icon.h"
#include "app/widgets/notice.h"
#include "app/widgets/pull_refresh.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

namespace {
// Plain text is forced because names and notes come from the backend: QLabel would otherwise guess
// the format and render anything that looks like markup.
QLabel* testerText(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    ThemedStyle::set(label, style);
    return label;
}
} // namespace

AdminTestersScreen::AdminTestersScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("adminTesters"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 0);
    state_ = new ListState(QStringLiteral("🛡"), QStringLiteral("No test accounts yet"),
                           QStringLiteral("A new template stays a draft until you publish it. Accounts added here can open your drafts in "
                                          "the app, so you can check a template before customers see it."),
                           this);
    scroll_ = new QScrollArea(state_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    state_->setContent(scroll_);
    column->addWidget(state_, 1);
    add_ = new QPushButton(QStringLiteral("＋  Add Test Account"), this);
    add_->setObjectName(QStringLiteral("addTester"));
    ThemedStyle::set(add_, QStringLiteral("QPushButton{background:#1565c0;color:white;border-radius:16px;padding:9px 18px;font-weight:600;}"));
    // The button sits in no layout, so it must be given its size here; resizeEvent() reads that
    // size to place it.
    add_->adjustSize();
    connect(add_, &QPushButton::clicked, this, [this] { openAddDialog(); });
    connect(state_, &ListState::retryClicked, this, [this] { AppErrorHooks::runGuarded(load()); });
    // Pulling the list or the empty view down, or F5, reads the accounts again.
    PullRefresh::attach(scroll_, this, [this] { AppErrorHooks::runGuarded(load()); });
    // The empty view needs its own attachment because it stands in place of the scroll area. It
    // passes Key::none, which leaves the key to the attachment above.
    PullRefresh::attach(state_->emptyView(), this, [this] { AppErrorHooks::runGuarded(load()); }, PullRefresh::Key::none);
    // loading_ starts as true, so this first call shows the loading view.
    render();
    AppErrorHooks::runGuarded(load());
}

// The dialog goes first, while this class's members still exist. Left to the base class as a child
// widget, it would be destroyed after them. The QPointer is already null if the dialog went
// earlier.
AdminTestersScreen::~AdminTestersScreen()
{
    if (dialog_)
        delete dialog_.data();
}

void AdminTestersScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Pins the button 20 px from the right and bottom edges: on a 400 x 600 screen a 180 x 40
    // button lands at (200, 540). It is raised because it overlaps the list.
    add_->move(width() - add_->width() - 20, height() - add_->height() - 20);
    add_->raise();
}

// Null when no dialog was opened or the last one has been deleted, since the QPointer clears
// itself.
TesterAddDialog* AdminTestersScreen::addDialog() const
{
    return dialog_;
}

// The card container render() set last. An empty result does not replace it, so older cards can
// still be here while the empty view shows.
QWidget* AdminTestersScreen::listContent() const
{
    return scroll_->widget();
}

void AdminTestersScreen::snack(const QString& text, bool success)
{
    // With the add dialog open the message shows in its window, where it can be read.
    QWidget* host = dialog_ ? static_cast<QWidget*>(dialog_.data()) : this;
    if (success)
        Notice::showPrimary(host, text);
    else
        Notice::showError(host, text);
}

// Fetches the accounts and redraws. A first load that fails shows the failure view with its retry;
// a later one puts the earlier cards back, and adds a notice if the request threw.
QCoro::Task<void> AdminTestersScreen::load()
{
    QPointer<AdminTestersScreen> self = this;
    // Each load takes a ticket. If a pull to refresh starts a second load before the first has
    // answered, the first finds its ticket outdated and leaves without touching loading_ or
    // testers_, so the loading view stays until the second is done.
    const int ticket = loads_.start();
    loading_ = true;
    render();
    Json reply;
    QString failure;
    // Tells a request that threw from a reply that came back as not ok; the difference matters
    // only when an earlier list is on screen.
    bool thrown = false;
    try {
        auto fetching = AuthService::instance().getTemplateTesters();
        reply = co_await fetching;
        if (!AdminReply::ok(reply))
            failure = AdminReply::message(reply, QStringLiteral("Could not load the test accounts"));
    } catch (...) {
        // Only recorded here. The screen may have been destroyed during the await, so showing the
        // failure waits for the check below.
        failure = AdminReply::failureText(std::current_exception());
        thrown = true;
    }
    // `self` has to be tested first, because loads_ is itself a member of the screen.
    if (!self || !loads_.isLatest(ticket))
        co_return;
    loading_ = false;
    if (failure.isEmpty()) {
        const Json list = AdminReply::objectsIn(reply, "testers");
        testers_.assign(list.begin(), list.end());
        loaded_ = true;
        render();
        co_return;
    }
    // With an earlier list this brings its cards back in place of the loading view. Without one it
    // changes nothing, and showFailed() replaces the loading view next.
    render();
    if (!loaded_)
        state_->showFailed(failure);
    else if (thrown)
        snack(failure, false);
}

// Picks the view from the state in a fixed order: loading, nothing loaded yet, empty, cards. The
// cards are built anew on each call that reaches them, so no card has to be updated in place.
void AdminTestersScreen::render()
{
    if (loading_) {
        state_->showLoading();
        return;
    }
    // No load has succeeded yet, so there is neither a list nor a true "empty" to show; load()
    // puts up the failure view itself.
    if (!loaded_)
        return;
    if (testers_.empty()) {
        state_->showEmpty();
        return;
    }
    // Built without a parent; setWidget() below hands its ownership to the scroll area.
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("testerCards"));
    auto* cards = new QVBoxLayout(content);
    // The 80 px at the bottom let the last card scroll clear of the floating add button.
    cards->setContentsMargins(0, 6, 0, 80);
    cards->setSpacing(6);
    for (const Json& row : testers_)
        cards->addWidget(testerCard(row, content));
    cards->addStretch();
    // setWidget() would delete the old container on the spot. Taking it out first and using
    // deleteLater() keeps it alive until control is back in the event loop, in case one of its
    // buttons is still handling a click.
    if (QWidget* old = scroll_->takeWidget())
        old->deleteLater();
    scroll_->setWidget(content);
    state_->showContent();
    add_->raise();
}

QWidget* AdminTestersScreen::testerCard(const Json& row, QWidget* parent)
{
    // A copy for the click handler below: testers_ is replaced on reload, and a reference into it
    // would dangle.
    const Json record = row;
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("testerCard"));
    ThemedStyle::set(card, QStringLiteral("#testerCard{border:1px solid #e0e0e0;border-radius:10px;background:palette(base);}"));
    auto* line = new QHBoxLayout(card);
    QLabel* avatar = MaterialIcon::themedLabel(QStringLiteral("person"), 22, QStringLiteral("#1565c0"), card);
    avatar->setFixedSize(38, 38);
    // The icon's existing style is put in front so that the round background adds to it. A radius
    // of 19 is half of the 38 px side, which makes the square a circle.
    ThemedStyle::set(avatar, avatar->styleSheet() + QStringLiteral("background:#e3f2fd;border-radius:19px;"));
    line->addWidget(avatar);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    const QString name = AdminReply::text(record, "name");
    // An account without a name is titled by its number, for example "User #57".
    QLabel* title = testerText(name.isEmpty() ? QStringLiteral("User #") + AdminReply::text(record, "user_id") : name,
                               QStringLiteral("font-weight:600;"), card);
    title->setObjectName(QStringLiteral("testerTitle"));
    texts->addWidget(title);
    // Joins only the parts that are present: with number 57, no email and a phone, the line reads
    // "ID 57 · " and then the phone.
    QStringList detail{QStringLiteral("ID ") + AdminReply::text(record, "user_id")};
    for (const char* key : {"email", "phone"})
        if (!AdminReply::text(record, key).isEmpty())
            detail << AdminReply::text(record, key);
    texts->addWidget(testerText(detail.join(QStringLiteral(" · ")), QStringLiteral("font-size:11px;color:#757575;"), card));
    const QString note = AdminReply::text(record, "note");
    if (!note.isEmpty())
        texts->addWidget(testerText(note, QStringLiteral("font-size:11px;color:#757575;"), card));
    line->addLayout(texts, 1);
    auto* remove = new QToolButton(card);
    remove->setObjectName(QStringLiteral("removeTester"));
    MaterialIcon::apply(remove, QStringLiteral("delete"), 20);
    ThemedStyle::set(remove, QStringLiteral("QToolButton{color:#b3261e;}"));
    remove->setToolTip(QStringLiteral("Remove"));
    remove->setAutoRaise(true);
    connect(remove, &QToolButton::clicked, this, [this, record] { AppErrorHooks::runGuarded(removeTester(record)); });
    line->addWidget(remove);
    return card;
}

// Asks, removes, then reloads. The row is taken by value because the coroutine outlives the call
// that started it, and a reference could be gone after the first await.
QCoro::Task<void> AdminTestersScreen::removeTester(Json row)
{
    const qint64 userId = AdminReply::intByText(row, "user_id");
    // A record without a usable number ends here, before any question is asked.
    if (userId <= 0)
        co_return;
    QPointer<AdminTestersScreen> self = this;
    const QString name = AdminReply::text(row, "name");
    const QString who = name.isEmpty() ? QStringLiteral("user #%1").arg(userId) : name;
    auto asking = AdminConfirm::ask(this, QStringLiteral("Remove Test Access"), who + QStringLiteral(" will stop seeing draft templates. Continue?"),
                                    QStringLiteral("Remove"), true);
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return;
    try {
        auto removing = AuthService::instance().removeTemplateTester(userId);
        const Json reply = co_await removing;
        if (!self)
            co_return;
        // Decides both the look of the message and the wording used when the reply brings none.
        const bool ok = AdminReply::ok(reply);
        snack(AdminReply::message(reply, ok ? QStringLiteral("Removed") : QStringLiteral("Failed")), ok);
        if (ok) {
            // The list is read again rather than edited here, so it also picks up other changes
            // made in the meantime.
            auto reloading = load();
            co_await reloading;
        }
    } catch (...) {
        if (self)
            snack(AdminReply::failureText(std::current_exception()), false);
    }
}

// Allows one dialog at a time: while one exists, a further call returns it instead of opening
// another. open() does not block, so the result arrives through the finished signal.
TesterAddDialog* AdminTestersScreen::openAddDialog()
{
    if (dialog_)
        return dialog_;
    auto* dialog = new TesterAddDialog(this);
    dialog_ = dialog;
    QPointer<AdminTestersScreen> self = this;
    connect(dialog, &QDialog::finished, this, [self, dialog](int result) {
        // The dialog is the sender of this signal, so it must not be deleted directly here.
        // dialog_ turns null by itself once the deletion has happened.
        dialog->deleteLater();
        if (self && result == QDialog::Accepted)
            AppErrorHooks::runGuarded(self->load());
    });
    dialog->open();
    return dialog;
}

// Returns what could be found even when a request fails. `text` is a copy, since it is still
// needed for the second request after the first await.
QCoro::Task<std::vector<AdminTestersScreen::Json>> AdminTestersScreen::searchUsers(QString text)
{
    QPointer<AdminTestersScreen> self = this;
    std::vector<Json> found;
    bool parsed = false;
    const qint64 number = text.toLongLong(&parsed, 10);
    // Only a positive whole number gets the direct lookup: "57" does, while "Ann", "0" and "-3" go
    // straight to the general search.
    if (parsed && number > 0) {
        try {
            auto looking = AuthService::instance().lookupTemplateShareUser(number);
            const Json reply = co_await looking;
            // find() gives end() on a value that is not an object, so an unexpected reply simply
            // adds nothing.
            const auto user = reply.find("user");
            // The hit is rebuilt as a small record with id, name and email, the last filled from
            // login_id.
            if (AdminReply::ok(reply) && user != reply.end() && user->is_object())
                found.push_back(Json{{"id", user->contains("id") ? (*user)["id"] : Json()},
                                     {"name", AdminReply::text(*user, "name").toStdString()},
                                     {"email", AdminReply::text(*user, "login_id").toStdString()}});
        } catch (...) {
        }
    }
    // Runs whatever the lookup did; a failed lookup is dropped silently, as this search may still
    // find the account.
    try {
        auto searching = AuthService::instance().getUsers(text);
        const Json reply = co_await searching;
        if (AdminReply::ok(reply))
            for (const Json& user : AdminReply::objectsIn(reply, "users")) {
                const qint64 id = AdminReply::intByText(user, "id");
                // Compares ids with everything gathered so far. If the lookup gave 57 and this
                // search returns 57 and 570, only 570 is added.
                const bool seen = std::any_of(found.begin(), found.end(), [id](const Json& f) { return AdminReply::intByText(f, "id") == id; });
                if (!seen)
                    found.push_back(user);
            }
    } catch (...) {
        if (self)
            snack(AdminReply::failureText(std::current_exception()), false);
    }
    co_return found;
}

// The first lookup serves only to name the account in the question. If it fails or finds nobody,
// the question falls back to the number and the add can still go on.
QCoro::Task<bool> AdminTestersScreen::addTester(qint64 userId, QPointer<QWidget> dialog)
{
    QPointer<AdminTestersScreen> self = this;
    QString label;
    try {
        auto looking = AuthService::instance().lookupTemplateShareUser(userId);
        const Json reply = co_await looking;
        const auto user = reply.find("user");
        if (AdminReply::ok(reply) && user != reply.end() && user->is_object()) {
            label = AdminReply::text(*user, "name");
            const QString login = AdminReply::text(*user, "login_id");
            if (!login.isEmpty())
                label += QStringLiteral(" (") + login + QStringLiteral(")");
        }
    } catch (...) {
    }
    // Nothing is left to ask on: the add is dropped rather than sent unconfirmed.
    if (!self || !dialog)
        co_return false;
    const QString question = label.isEmpty()
                                 ? QStringLiteral("Give user #%1 access to templates that are still drafts?").arg(userId)
                                 : QStringLiteral("Give ") + label + QStringLiteral(" access to templates that are still drafts?");
    auto asking = AdminConfirm::ask(dialog, QStringLiteral("Give Test Access"), question, QStringLiteral("Give Access"), false);
    const bool yes = co_await asking;
    // Both widgets are tested again, because either may have closed while the question was open.
    if (!self || !dialog || !yes)
        co_return false;
    try {
        auto adding = AuthService::instance().addTemplateTester(userId);
        const Json reply = co_await adding;
        // From here only the screen is tested: the request has been sent, so a closed dialog no
        // longer stops anything, and snack() can use the screen instead.
        if (!self)
            co_return false;
        const bool ok = AdminReply::ok(reply);
        snack(AdminReply::message(reply, ok ? QStringLiteral("Added") : QStringLiteral("Failed")), ok);
        co_return ok;
    } catch (...) {
        if (self)
            snack(AdminReply::failureText(std::current_exception()), false);
        co_return false;
    }
}
