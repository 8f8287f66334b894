/*
 * Lists reporter logins as cards and runs the actions offered for each one. load() fills
 * reporters_ and redraw() builds the cards from it; a card keeps only the reporter's ID, and each
 * action looks the record up again through recordOf(), because a load may replace the list while a
 * sheet or dialog is open. Saved rights are written into the held record, while a status change or
 * a new login leads to a new load. The coroutines hold a QPointer to the page and test it before
 * using the page after a wait.
 */
#include "app/screens/my_users_screen.h"

#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/screens/admin_panel/password_actions.h"
#include "app/screens/agency_content_screen.h"
#include "app/screens/create_reporter_sheet.h"
#include "app/screens/reporter_rights_dialog.h"
#include "app/screens/org_requests.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/account_chrome.h"
#include "app/widgets/action_sheet.h"
#include "app/widgets/card_column.h"
#include "app/widgets/click_frame.h"
#include "app/widgets/floating_add_button.h"
#include "app/widgets/dialog_run.h"
#include "app/widgets/scoped_dialog.h"
#include "app/widgets/drive_connect_card.h"
#include "app/widgets/navigator.h"
#include "app/widgets/pull_refresh.h"
#include "app/widgets/spinner.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/themed_style.h"

namespace {

QLabel* reporterStatusChip(bool active, QWidget* parent)
{
    const QColor c = active ? QColor(0x1b, 0x5e, 0x20) : QColor(0xb7, 0x4a, 0x00);
    // Each arg() call fills every place that has the lowest number left, so one red value serves
    // both the background and the border. For an active reporter these become rgba(27,94,32,0.10)
    // and rgba(27,94,32,0.45).
    auto* chip = plainLabel(active ? QStringLiteral("Active") : QStringLiteral("Disabled"), parent,
                               QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,0.10); border: 1px solid rgba(%2,%3,%4,0.45); "
                                              "border-radius: 8px; padding: 1px 8px; font-size: 11px; font-weight: 700; }")
                                   .arg(c.name())
                                   .arg(c.red())
                                   .arg(c.green())
                                   .arg(c.blue()),
                               QStringLiteral("reporterStatus"));
    // Keeps the chip as wide as its text; otherwise the column of lines would stretch it across
    // the card.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

} // namespace

// "News" comes first for every reporter, and the rights add to it: with only can_make_news true
// the result is "News", "Project". The right can_save_gallery has no tag.
QStringList MyUsersScreen::tagsOf(const Json& reporter)
{
    // The card counts only the boolean true, while the rights dialog reads a missing
    // right as on: the card shows what was stored, not the dialog's starting guess.
    QStringList tags{QStringLiteral("News")};
    if (AdminReply::flag(reporter, "can_make_news"))
        tags << QStringLiteral("Project");
    if (AdminReply::flag(reporter, "can_export_video"))
        tags << QStringLiteral("Export");
    if (AdminReply::flag(reporter, "pc_login_allowed"))
        tags << QStringLiteral("PC");
    return tags;
}

// A record without a status, or with null, counts as active; otherwise only 1 does, so 0 and 2
// both read as disabled.
bool MyUsersScreen::isActive(const Json& reporter)
{
    const auto it = reporter.find("status");
    return it == reporter.end() || it->is_null() || AdminReply::intByText(*it) == 1;
}

MyUsersScreen::MyUsersScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("myUsersScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget* bar = AccountChrome::pageTopBar(QStringLiteral("My Users"), QStringLiteral("myUsersScreenTopBar"), this);
    auto* content = new QToolButton(bar);
    content->setObjectName(QStringLiteral("reporterContentButton"));
    content->setText(QStringLiteral("▦"));
    content->setToolTip(QStringLiteral("Reporter Content"));
    content->setAutoRaise(true);
    ThemedStyle::set(content, QStringLiteral("font-size: 20px;"));
    connect(content, &QToolButton::clicked, this, [this] {
        // Without a navigator around the page the click does nothing.
        if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
            nav->push(new AgencyContentScreen());
    });
    // In place of the spacing that balances the back arrow.
    auto* barRow = static_cast<QHBoxLayout*>(bar->layout());
    // takeAt() hands the layout item over to the caller, hence the delete. This relies on the top
    // bar having a horizontal layout whose last item is that spacing; an item added after it there
    // would be removed instead.
    delete barRow->takeAt(barRow->count() - 1);
    barRow->addWidget(content);
    column->addWidget(bar);

    auto* body = new QVBoxLayout();
    body->setContentsMargins(16, 4, 16, 12);
    body->setSpacing(10);
    drive_ = new DriveConnectCard(this);
    body->addWidget(drive_);
    // The pages are added as 0 spinner, 1 empty notice and 2 cards, and redraw() selects them by
    // these numbers.
    state_ = new QStackedWidget(this);
    state_->addWidget(Spinner::centredPage(state_));
    auto* empty = new QWidget(state_);
    empty->setObjectName(QStringLiteral("reportersEmpty"));
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    for (const auto& [text, style] : {std::pair{QStringLiteral("👥"), QStringLiteral("font-size: 52px;")},
                                      std::pair{QStringLiteral("No users yet"), QStringLiteral("font-size: 16px; font-weight: 700;")},
                                      std::pair{QStringLiteral("Tap \"Add User\" to create a reporter login."), QStringLiteral("color: #616161;")}}) {
        auto* label = plainLabel(text, empty, style);
        label->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(label);
    }
    emptyColumn->addStretch(1);
    state_->addWidget(empty);
    cards_ = new CardColumn(10, QMargins(0, 0, 0, 72), state_);
    state_->addWidget(cards_);
    body->addWidget(state_, 1);
    PullRefresh::attach(cards_, this, [this] { AppErrorHooks::runGuarded(load()); });

    FloatingAddButton::addTo(body, QStringLiteral("＋  Add User"), QStringLiteral("addReporter"), this,
                             [this] { AppErrorHooks::runGuarded(openCreate()); });
    column->addLayout(body, 1);
    // Comes after all widgets are built, since load() runs at once up to its first wait and
    // redraws through state_.
    AppErrorHooks::runGuarded(load());
}

void MyUsersScreen::snack(const QString& text, bool error)
{
    OrgRequests::snack(this, text, error);
}

QCoro::Task<void> MyUsersScreen::load()
{
    loading_ = true;
    redraw();
    QPointer<MyUsersScreen> self = this;
    auto asking = OrgRequests::list(this, AuthService::instance().getReporters(), "reporters");
    std::optional<Json> reporters = co_await asking;
    if (!self)
        co_return;
    // Without a value the earlier list stays and its cards return. An empty list is a value: it
    // replaces the old one and brings up the empty notice.
    if (reporters)
        reporters_ = std::move(*reporters);
    loading_ = false;
    redraw();
}

// While loading, only the spinner is brought forward and the old cards stay as they are.
// Afterwards all cards are made anew, so a changed record shows only once this has run.
void MyUsersScreen::redraw()
{
    if (loading_) {
        state_->setCurrentIndex(0);
        return;
    }
    std::vector<QWidget*> cards;
    for (const Json& r : reporters_)
        cards.push_back(reporterCard(r));
    cards_->setCards(cards);
    state_->setCurrentIndex(reporters_.empty() ? 1 : 2);
}

// Searches the widgets and not reporters_, by the object name and the property that reporterCard()
// sets, so a reporter is found only after redraw() has made the card; otherwise the result is
// null.
QWidget* MyUsersScreen::cardOf(qint64 id) const
{
    for (QWidget* w : findChildren<QWidget*>(QStringLiteral("reporterCard")))
        if (w->property("reporterId").toLongLong() == id)
            return w;
    return nullptr;
}

// The pointer leads into reporters_ and is good only until the next load replaces the list, so it
// must not be used after a wait; look the ID up again instead. Null means the reporter is no
// longer listed.
MyUsersScreen::Json* MyUsersScreen::recordOf(qint64 id)
{
    for (Json& r : reporters_)
        if (AdminReply::intByText(r, "id") == id)
            return &r;
    return nullptr;
}

QWidget* MyUsersScreen::reporterCard(const Json& reporter)
{
    const qint64 id = AdminReply::intByText(reporter, "id");
    // The handler keeps the ID and not the record, which may have been replaced by the time of the
    // click.
    auto* card = new ClickFrame([this, id] { AppErrorHooks::runGuarded(openActions(id)); }, nullptr);
    card->setCursor(Qt::PointingHandCursor);
    card->setObjectName(QStringLiteral("reporterCard"));
    card->setProperty("reporterId", id);
    ThemedStyle::set(card, QStringLiteral("#reporterCard { background: white; border: 1px solid #dde3ea; border-radius: 12px; }"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    const QString name = AdminReply::text(reporter, "name");
    // Shows the first letter of the name in upper case, "r" for "ravi" becoming "R", or "?" when
    // there is no name.
    auto* avatar = plainLabel(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(), card,
                                 QStringLiteral("QLabel { background: #e3f2fd; color: #1565c0; border-radius: 21px; font-size: 17px; "
                                                "font-weight: 700; }"),
                                 QStringLiteral("reporterAvatar"));
    avatar->setFixedSize(42, 42);
    avatar->setAlignment(Qt::AlignCenter);
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout();
    lines->setSpacing(3);
    lines->addWidget(plainLabel(name, card, QStringLiteral("font-weight: 700; font-size: 14px;"), QStringLiteral("reporterName")));
    lines->addWidget(plainLabel(QStringLiteral("ID: ") + AdminReply::text(reporter, "login_id"), card, QStringLiteral("color: #616161;"),
                                   QStringLiteral("reporterLogin")));
    lines->addWidget(reporterStatusChip(isActive(reporter), card));
    auto* tags = new QHBoxLayout();
    tags->setSpacing(4);
    tags->addWidget(plainLabel(QStringLiteral("✔"), card, QStringLiteral("color: #2e7d32;")));
    for (const QString& tag : tagsOf(reporter)) {
        auto* t = plainLabel(tag, card,
                                QStringLiteral("QLabel { background: #eceff1; color: #455a64; border-radius: 6px; padding: 1px 6px; "
                                               "font-size: 11px; }"),
                                QStringLiteral("reporterTag"));
        tags->addWidget(t);
    }
    tags->addStretch(1);
    lines->addLayout(tags);
    row->addLayout(lines, 1);
    row->addWidget(plainLabel(QStringLiteral("⋮"), card, QStringLiteral("color: #78909c; font-size: 18px;")), 0, Qt::AlignVCenter);
    return card;
}

// Offers the actions and starts the chosen one as a separate guarded task, so this coroutine ends
// without waiting for it. A reporter no longer listed opens nothing.
QCoro::Task<void> MyUsersScreen::openActions(qint64 reporterId)
{
    const Json* record = recordOf(reporterId);
    if (!record)
        co_return;
    // Read before the sheet opens and used only to word the last entry; toggleStatus() reads the
    // status afresh.
    const bool active = isActive(*record);
    std::vector<ActionSheet::Entry> entries = {
        {QStringLiteral("🎚"), QStringLiteral("Permissions"), QStringLiteral("PC access + make news")},
        {QStringLiteral("🔒"), QStringLiteral("Reset password"), QString()},
        {QStringLiteral("⎋"), QStringLiteral("Log out from device"), QString()},
        active ? ActionSheet::Entry{QStringLiteral("⛔"), QStringLiteral("Disable user"), QString()}
               : ActionSheet::Entry{QStringLiteral("✅"), QStringLiteral("Enable user"), QString()},
    };
    const QString name = AdminReply::text(*record, "name");
    QPointer<MyUsersScreen> self = this;
    // The title falls back to the login ID for a reporter without a name. Everything taken from
    // the record is read before the wait.
    auto choosing = ActionSheet::choose(this, QStringLiteral("👤"), name.isEmpty() ? AdminReply::text(*record, "login_id") : name,
                                        std::move(entries), {QStringLiteral("reporterActions"), QStringLiteral("reporterAction")});
    const QString chosen = co_await choosing;
    if (!self || chosen.isEmpty())
        co_return;
    // The choice comes back as the entry's label, so these texts must match the entries above word
    // for word. The final branch takes both "Disable user" and "Enable user", and would also catch
    // a new entry that has no branch of its own.
    if (chosen == QLatin1String("Permissions"))
        AppErrorHooks::runGuarded(openPermissions(reporterId));
    else if (chosen == QLatin1String("Reset password")) {
        // Looked up again because the list may have been replaced while the sheet was open; if the
        // reporter is gone, nothing happens.
        if (const Json* r = recordOf(reporterId))
            AppErrorHooks::runGuarded(PasswordActions::resetReporterPassword(this, *r, [self] {
                if (self)
                    AppErrorHooks::runGuarded(self->load());
            }));
    } else if (chosen == QLatin1String("Log out from device"))
        AppErrorHooks::runGuarded(forceLogout(reporterId));
    else
        AppErrorHooks::runGuarded(toggleStatus(reporterId));
}

// Opens the rights dialog on the record as it is now and, once accepted, copies the result into
// the list without a new request.
QCoro::Task<void> MyUsersScreen::openPermissions(qint64 reporterId)
{
    const Json* record = recordOf(reporterId);
    if (!record)
        co_return;
    ScopedDialog<ReporterRightsDialog> dialogOwned(*record, this);
    ReporterRightsDialog& dialog = *dialogOwned;
    QPointer<MyUsersScreen> self = this;
    auto asking = runDialog(dialogOwned.get());
    const int answer = co_await asking;
    if (!self || answer != QDialog::Accepted)
        co_return;
    // The dialog saved: the record the list holds takes the saved rights.
    if (Json* r = recordOf(reporterId)) {
        // The tags on the card come from these fields, so turning on the export right adds
        // "Export" at the redraw below. The record was looked up again above, since the pointer
        // from before the dialog may no longer be good.
        const ReporterRights saved = dialog.savedRights();
        (*r)["pc_login_allowed"] = saved.pcLoginAllowed;
        (*r)["can_make_news"] = saved.canMakeNews;
        (*r)["can_export_video"] = saved.canExportVideo;
        (*r)["can_save_gallery"] = saved.canSaveGallery;
    }
    redraw();
    snack(QStringLiteral("Permissions updated"), false);
}

QCoro::Task<void> MyUsersScreen::forceLogout(qint64 reporterId)
{
    const Json* record = recordOf(reporterId);
    if (!record)
        co_return;
    ScopedDialog<QMessageBox> askOwned(this);
    QMessageBox& ask = *askOwned;
    ask.setObjectName(QStringLiteral("logoutReporterDialog"));
    ask.setWindowTitle(QStringLiteral("Log out user?"));
    ask.setText(QStringLiteral("Log out user?"));
    ask.setInformativeText(QStringLiteral("\"%1\" will be signed out of their device immediately.").arg(AdminReply::text(*record, "login_id")));
    ask.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole)->setObjectName(QStringLiteral("logoutCancel"));
    QPushButton* yes = ask.addButton(QStringLiteral("Log out"), QMessageBox::AcceptRole);
    yes->setObjectName(QStringLiteral("logoutConfirm"));
    QPointer<MyUsersScreen> self = this;
    auto asking = runDialog(askOwned.get());
    // The dialog's result is not used, because the clicked button decides: Cancel, or closing the
    // box with Escape, is not the confirm button and ends the call.
    co_await asking;
    // The page is tested first, since the box is its child and would be gone along with it.
    if (!self || ask.clickedButton() != yes)
        co_return;
    // Nothing follows the request, as signing out changes no field that the card shows.
    auto sending = OrgRequests::send(this, AuthService::instance().logoutReporter(reporterId));
    co_await sending;
}

QCoro::Task<void> MyUsersScreen::toggleStatus(qint64 reporterId)
{
    const Json* record = recordOf(reporterId);
    if (!record)
        co_return;
    // The opposite of the current state is sent: a status of 1, or none at all, sends false, and 0
    // sends true. The held record is not changed here; the card follows from the load after a
    // successful request.
    const bool active = isActive(*record);
    QPointer<MyUsersScreen> self = this;
    auto sending = OrgRequests::send(this, AuthService::instance().setReporterStatus(reporterId, !active));
    const bool done = co_await sending;
    if (self && done)
        co_await self->load();
}

QCoro::Task<void> MyUsersScreen::openCreate()
{
    QPointer<MyUsersScreen> self = this;
    // The sheet may report a message after the page is gone, so the callback tests its own copy of
    // the pointer.
    auto creating = CreateReporterSheet::open(this, [self](const QString& text, bool error) {
        if (self)
            self->snack(text, error);
    });
    const bool created = co_await creating;
    // Only a created login is worth a new load; a cancelled sheet leaves the list and its cards
    // alone.
    if (self && created)
        co_await self->load();
}
