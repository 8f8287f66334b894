/*
 * Shows the resellers as cards with a search field, and lets an administrator add, edit, switch on
 * or off and delete them. Clicks and menu choices start coroutines that call AuthService and await
 * load() once a change has gone through. load() fetches the rows for query_, and redraw() builds
 * the cards anew from resellers_, with loading_ deciding between spinner and content. Each card's
 * handlers hold a copy of its record, so an action starts from the record as it was when drawn. A
 * QPointer taken before an await tells a coroutine whether the screen still exists.
 */
#include "app/screens/admin_resellers/admin_resellers_screen.h"

#include <qcoro/qcorotask.h>

#include <QDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "app/screens/admin_resellers/reseller_edit_sheet.h"
#include "app/screens/admin_list_fetch.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/config/app_theme.h"
#include "app/widgets/card_column.h"
#include "app/widgets/click_frame.h"
#include "app/widgets/danger_menu_entry.h"
#include "app/widgets/dialog_run.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/scoped_dialog.h"
#include "app/widgets/notice.h"
#include "app/widgets/pull_refresh.h"
#include "app/widgets/spinner.h"
#include "app/widgets/themed_style.h"

namespace {

const QColor kResellerPrimary(0x15, 0x65, 0xc0);

// Makes a tinted pill from one colour: name() gives the text colour, the three channels give the
// fill and the border. kResellerPrimary becomes #1565c0 and rgba(21,101,192,…). arg() fills both
// places that carry the same number, so %2 to %4 serve both rgba() terms.
QLabel* resellerChip(const QString& text, const QColor& colour, QWidget* parent, const QString& name)
{
    auto* chip = new QLabel(text, parent);
    chip->setObjectName(name);
    ThemedStyle::set(chip, QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,0.10); border: 1px solid rgba(%2,%3,%4,0.40); "
                                       "border-radius: 8px; padding: 1px 8px; font-size: 11px; font-weight: 700; }")
                            .arg(colour.name())
                            .arg(colour.red())
                            .arg(colour.green())
                            .arg(colour.blue()));
    return chip;
}

// One fixed-width line behind its icon, cut with an ellipsis when too long.
QWidget* resellerMonoLine(const QString& icon, const QString& text, const QString& name, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto* glyph = new QLabel(icon, row);
    glyph->setFixedWidth(18);
    auto* value = new QLabel(row);
    value->setObjectName(name);
    value->setTextFormat(Qt::PlainText);
    // The font must be set before the text is measured below, since fontMetrics() follows the
    // label's current font and decides where the ellipsis falls.
    value->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ThemedStyle::set(value, QStringLiteral("color: #37474f;"));
    // 520 is a width in pixels, not characters. As the label may hold a cut text, the whole one is
    // kept in the property and the tooltip.
    value->setText(value->fontMetrics().elidedText(text, Qt::ElideRight, 520));
    value->setProperty("fullText", text);
    value->setToolTip(text);
    line->addWidget(glyph);
    line->addWidget(value, 1);
    return row;
}

} // namespace

// Upper-casing makes "master" and "MASTER" the same key. menuEntries() relies on this to withhold
// deactivation and deletion from that record.
bool AdminResellersScreen::isMaster(const Json& record)
{
    return AdminReply::text(record, "reseller_key").toUpper() == QLatin1String("MASTER");
}

// A missing or null status counts as active; otherwise 1 alone does, so 0 and 2 both mean
// disabled. The chip, the menu label and toggleStatus() share this rule and therefore agree.
bool AdminResellersScreen::isActive(const Json& record)
{
    const auto it = record.find("status");
    return it == record.end() || it->is_null() || AdminReply::intByText(*it) == 1;
}

// These labels are also what openMenu() compares to pick the action, so a changed text must be
// changed there too. A reseller with id 7 and status 0 gets Edit, Activate and Delete; MASTER gets
// Edit alone.
QStringList AdminResellersScreen::menuEntries(const Json& record)
{
    // A record whose id cannot be sent offers nothing that would need it.
    if (isMaster(record) || AdminReply::intByText(record, "id") <= 0)
        return {QStringLiteral("Edit")};
    return {QStringLiteral("Edit"), isActive(record) ? QStringLiteral("Deactivate") : QStringLiteral("Activate"),
            QStringLiteral("Delete")};
}

// Builds the search field, a stack of three pages and the add button. The order in which the pages
// join the stack matters, as redraw() selects them by index: 0 is the spinner, 1 the empty list, 2
// the cards.
AdminResellersScreen::AdminResellersScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("adminResellersScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("resellerSearch"));
    search_->setPlaceholderText(QStringLiteral("Search by name, key, package…"));
    // The lens stays while the administrator types, unlike a glyph inside the hint.
    search_->addAction(GlyphIcons::roleIcon(QStringLiteral("🔍"), 18, &ThemeColors::onSurfaceVariant), QLineEdit::LeadingPosition);
    search_->setClearButtonEnabled(true);
    search_->setMinimumHeight(36);
    // query_ changes on Enter, not while typing, so a pull refresh or a reload after an edit
    // repeats the last submitted search and not a half-typed one.
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        query_ = search_->text().trimmed();
        AppErrorHooks::runGuarded(load());
    });
    column->addWidget(search_);

    state_ = new QStackedWidget(this);
    state_->addWidget(Spinner::centredPage(state_));
    auto* empty = new QWidget(state_);
    empty->setObjectName(QStringLiteral("resellersEmpty"));
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    for (const auto& [text, style] : {std::pair{QStringLiteral("🏢"), QStringLiteral("font-size: 48px;")},
                                      std::pair{QStringLiteral("No resellers yet"), QStringLiteral("font-size: 16px; font-weight: 700;")},
                                      std::pair{QStringLiteral("Add your first white-label reseller to get started."),
                                                QStringLiteral("color: #616161;")}}) {
        auto* label = new QLabel(text, empty);
        label->setAlignment(Qt::AlignCenter);
        ThemedStyle::set(label, style);
        emptyColumn->addWidget(label);
    }
    auto* emptyAdd = new QPushButton(QStringLiteral("＋ Add Reseller"), empty);
    emptyAdd->setObjectName(QStringLiteral("resellersEmptyAdd"));
    connect(emptyAdd, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(openAddSheet()); });
    emptyColumn->addWidget(emptyAdd, 0, Qt::AlignCenter);
    emptyColumn->addStretch(1);
    state_->addWidget(empty);
    cards_ = new CardColumn(8, QMargins(0, 0, 0, 72), state_);
    state_->addWidget(cards_);
    column->addWidget(state_, 1);
    PullRefresh::attach(cards_, this, [this] { AppErrorHooks::runGuarded(load()); });

    auto* add = new QPushButton(QStringLiteral("＋ Add Reseller"), this);
    add->setObjectName(QStringLiteral("addReseller"));
    ThemedStyle::set(add, QStringLiteral("QPushButton { background: %1; color: white; border-radius: 20px; padding: 10px 20px; "
                                      "font-weight: 600; }")
                           .arg(kResellerPrimary.name()));
    connect(add, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(openAddSheet()); });
    auto* fabRow = new QHBoxLayout();
    fabRow->addStretch(1);
    fabRow->addWidget(add);
    column->addLayout(fabRow);
    // Comes last because load() runs at once up to its first wait and calls redraw(), which needs
    // state_ and its pages.
    AppErrorHooks::runGuarded(load());
}

void AdminResellersScreen::snack(const QString& text, bool error)
{
    if (error)
        Notice::showError(this, text, 4000);
    else
        Notice::show(this, text, 4000);
}

// Puts up the spinner, fetches and draws. The methods that change a reseller await this instead of
// altering resellers_ themselves, so the cards show what the backend returned.
QCoro::Task<void> AdminResellersScreen::load()
{
    // Only the newest of overlapping loads decides the list and clears the spinner.
    loading_ = true;
    redraw();
    QPointer<AdminResellersScreen> self = this;
    auto fetching = AdminListFetch::latest(this, loads_, [this] { return AuthService::instance().getResellers(query_); }, "resellers");
    const std::optional<AdminListFetch::Outcome> outcome = co_await fetching;
    // No outcome means this load no longer counts, so it returns with loading_ still set and
    // leaves the spinner to the newer one.
    if (!self || !outcome)
        co_return;
    // A failure shows its message and keeps the earlier rows, so a list that was already loaded
    // comes back after the spinner.
    if (outcome->loaded)
        resellers_ = outcome->rows;
    else
        snack(outcome->failure, true);
    loading_ = false;
    redraw();
}

// While loading it merely switches to the spinner and leaves the previous cards in the page behind
// it. Otherwise it makes one card per row, in the order of resellers_, and fills the page before
// showing it.
void AdminResellersScreen::redraw()
{
    if (loading_) {
        state_->setCurrentIndex(0);
        return;
    }
    // resellerCard() makes its cards without a parent, so they have no owner until they are handed
    // to setCards() below.
    std::vector<QWidget*> cards;
    for (const Json& r : resellers_)
        cards.push_back(resellerCard(r));
    cards_->setCards(cards);
    state_->setCurrentIndex(resellers_.empty() ? 1 : 2);
}

// Searches by object name and compares the id stored as a property; both are set in resellerCard()
// and must stay in step with it. Returns null when no card carries the id.
QWidget* AdminResellersScreen::cardOf(qint64 id) const
{
    for (QWidget* w : findChildren<QWidget*>(QStringLiteral("resellerCard")))
        if (w->property("resellerId").toLongLong() == id)
            return w;
    return nullptr;
}

// Builds one card; a click on it opens the editor. The handlers copy the record, because a reload
// replaces resellers_ and a reference into it would dangle.
QWidget* AdminResellersScreen::resellerCard(const Json& record)
{
    auto* card = new ClickFrame([this, record] { AppErrorHooks::runGuarded(openEditSheet(record)); }, nullptr);
    card->setCursor(Qt::PointingHandCursor);
    // Used twice: by the style rule below, which it confines to the card itself, and by the lookup
    // in cardOf().
    card->setObjectName(QStringLiteral("resellerCard"));
    card->setProperty("resellerId", AdminReply::intByText(record, "id"));
    ThemedStyle::set(card, QStringLiteral("#resellerCard { background: white; border: 1px solid #dde3ea; border-radius: 12px; }"));
    auto* lines = new QVBoxLayout(card);
    lines->setContentsMargins(14, 10, 14, 10);
    lines->setSpacing(4);
    auto* top = new QHBoxLayout();
    top->addWidget(isActive(record) ? resellerChip(QStringLiteral("Active"), QColor(0x2e, 0x7d, 0x32), card, QStringLiteral("chipStatus"))
                                    : resellerChip(QStringLiteral("Disabled"), QColor(0xef, 0x6c, 0x00), card, QStringLiteral("chipStatus")));
    if (isMaster(record))
        top->addWidget(resellerChip(QStringLiteral("MASTER"), kResellerPrimary, card, QStringLiteral("chipMaster")));
    top->addStretch(1);
    auto* menu = new QToolButton(card);
    menu->setObjectName(QStringLiteral("resellerMenu"));
    menu->setText(QStringLiteral("⋮"));
    menu->setAutoRaise(true);
    // The button goes along as the anchor for the menu. The connection ends when the button is
    // destroyed, so the captured pointer is not used after that.
    connect(menu, &QToolButton::clicked, this, [this, record, menu] { openMenu(record, menu); });
    top->addWidget(menu);
    lines->addLayout(top);
    const QString name = AdminReply::text(record, "name");
    auto* title = new QLabel(name, card);
    title->setObjectName(QStringLiteral("resellerName"));
    title->setTextFormat(Qt::PlainText);
    ThemedStyle::set(title, QStringLiteral("font-weight: 700; font-size: 15px;"));
    lines->addWidget(title);
    const QString display = AdminReply::text(record, "app_display_name");
    // The display name gets a line when it adds something: it is left out when empty or equal to
    // the name above it.
    if (!display.isEmpty() && display != name) {
        auto* sub = new QLabel(display, card);
        sub->setObjectName(QStringLiteral("resellerDisplayName"));
        sub->setTextFormat(Qt::PlainText);
        ThemedStyle::set(sub, QStringLiteral("color: #757575; font-size: 12px;"));
        lines->addWidget(sub);
    }
    lines->addWidget(resellerMonoLine(QStringLiteral("🔑"), AdminReply::text(record, "reseller_key"), QStringLiteral("resellerKey"), card));
    // An empty package keeps its line and shows a dash, whereas the app_id line below is dropped
    // when empty.
    const QString package = AdminReply::text(record, "package_id");
    lines->addWidget(resellerMonoLine(QStringLiteral("🤖"), package.isEmpty() ? QStringLiteral("—") : package,
                                      QStringLiteral("resellerPackage"), card));
    const QString appId = AdminReply::text(record, "app_id");
    if (!appId.isEmpty())
        lines->addWidget(resellerMonoLine(QStringLiteral("🏷"), appId, QStringLiteral("resellerAppId"), card));
    return card;
}

// Shows the menu, waits in exec() until it closes, then starts the chosen action. The tasks take
// the record by value, so they own a copy when this method has returned.
void AdminResellersScreen::openMenu(const Json& record, QWidget* anchor)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("resellerCardMenu"));
    QAction* clicked = nullptr;
    QAction* danger = nullptr;
    for (const QString& entry : menuEntries(record)) {
        // The handler captures danger by reference because the variable gets its value after
        // dangerMenuEntry() returns, while the handler reads it later, at the click. Both captured
        // variables live until this method ends, longer than exec() runs.
        if (entry == QLatin1String("Delete")) {
            // A click closes the menu without choosing through it: remember the entry.
            danger = dangerMenuEntry(entry, &menu, [&clicked, &danger] { clicked = danger; });
            menu.addAction(danger);
            continue;
        }
        QAction* action = menu.addAction(entry);
        action->setObjectName(entry);
    }
    // The point (0, height) is the button's lower left corner, turned into screen coordinates, so
    // the menu opens right below it.
    QAction* chosen = menu.exec(anchor->mapToGlobal(QPoint(0, anchor->height())));
    if (!chosen)
        chosen = clicked;
    // Neither exec() nor the Delete handler gave an action, so the menu was dismissed.
    if (!chosen)
        return;
    // The last branch takes whatever is neither Edit nor Delete, since the status label alternates
    // between Activate and Deactivate. A new entry in menuEntries() would end up in toggleStatus()
    // unless it gets a branch of its own.
    if (chosen->text() == QLatin1String("Edit"))
        AppErrorHooks::runGuarded(openEditSheet(record));
    else if (chosen->text() == QLatin1String("Delete"))
        AppErrorHooks::runGuarded(confirmDelete(record));
    else
        AppErrorHooks::runGuarded(toggleStatus(record));
}

// Fetches the record by id, opens the editor on it and reloads the list after a save. An id of
// zero or less ends the task without a message.
QCoro::Task<void> AdminResellersScreen::openEditSheet(Json record)
{
    const qint64 id = AdminReply::intByText(record, "id");
    if (id <= 0)
        co_return;
    QPointer<AdminResellersScreen> self = this;
    try {
        // The editor always works on a freshly loaded full record.
        auto asking = AuthService::instance().getReseller(id);
        const Json reply = co_await asking;
        if (!self)
            co_return;
        const auto full = reply.find("reseller");
        // The reply must be ok, contain "reseller", and hold an object there. find() gives end()
        // for a missing entry, so that is tested before the iterator is used.
        if (!AdminReply::ok(reply) || full == reply.end() || !full->is_object()) {
            snack(AdminReply::message(reply, QStringLiteral("Failed to load reseller")), true);
            co_return;
        }
        // openEditor() takes its record by value, so the editor works on a copy and not on a part
        // of reply.
        auto editing = openEditor(*full);
        const bool saved = co_await editing;
        if (self && saved)
            co_await self->load();
    } catch (...) {
        const QString text = AdminReply::failureText(std::current_exception());
        if (self)
            snack(text, true);
    }
}

// Passes a null record, as there is no reseller yet. With no try block here, an exception leaves
// the task and goes to AppErrorHooks::runGuarded(), under which both Add buttons start it.
QCoro::Task<void> AdminResellersScreen::openAddSheet()
{
    QPointer<AdminResellersScreen> self = this;
    auto editing = openEditor(Json());
    const bool saved = co_await editing;
    if (self && saved)
        co_await self->load();
}

// The shared way into the edit sheet for adding and editing; the result says whether something was
// saved. The sheet's messages come back through a callback that checks the QPointer, so one
// arriving after the screen is gone is dropped.
QCoro::Task<bool> AdminResellersScreen::openEditor(Json record)
{
    QPointer<AdminResellersScreen> self = this;
    auto editing = ResellerEditSheet::open(this, std::move(record), [self](const QString& text, bool error) {
        if (self)
            self->snack(text, error);
    });
    const bool saved = co_await editing;
    co_return saved;
}

// Asks for the opposite of the record's state. Status 0 makes wasActive false, so true is sent and
// "Activated" is shown; a record without a status counts as active and is deactivated. The state
// is read once, so the request and the message agree.
QCoro::Task<void> AdminResellersScreen::toggleStatus(Json record)
{
    const qint64 id = AdminReply::intByText(record, "id");
    if (id <= 0)
        co_return;
    const bool wasActive = isActive(record);
    QPointer<AdminResellersScreen> self = this;
    try {
        auto sending = AuthService::instance().setResellerStatus(id, !wasActive);
        const Json reply = co_await sending;
        if (!self)
            co_return;
        if (!AdminReply::ok(reply)) {
            snack(AdminReply::message(reply, QStringLiteral("Failed")), true);
            co_return;
        }
        snack(wasActive ? QStringLiteral("Deactivated") : QStringLiteral("Activated"), false);
        co_await self->load();
    } catch (...) {
        const QString text = AdminReply::failureText(std::current_exception());
        if (self)
            snack(text, true);
    }
}

// Asks first, then deletes. The id is tested before the question, so nobody confirms a deletion
// that could not be sent.
QCoro::Task<void> AdminResellersScreen::confirmDelete(Json record)
{
    const qint64 id = AdminReply::intByText(record, "id");
    if (id <= 0)
        co_return;
    ScopedDialog<QMessageBox> askOwned(this);
    QMessageBox& ask = *askOwned;
    ask.setObjectName(QStringLiteral("deleteResellerDialog"));
    ask.setWindowTitle(QStringLiteral("Delete reseller?"));
    ask.setText(QStringLiteral("Delete reseller?"));
    ask.setInformativeText(QStringLiteral("This will delete \"%1\". Users belonging to this reseller must be reassigned or deleted first.")
                               .arg(AdminReply::text(record, "name")));
    ask.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole)->setObjectName(QStringLiteral("deleteCancel"));
    QPushButton* yes = ask.addButton(QStringLiteral("Delete"), QMessageBox::AcceptRole);
    yes->setObjectName(QStringLiteral("deleteConfirm"));
    ThemedStyle::set(yes, QStringLiteral("QPushButton { background: #c62828; color: white; border-radius: 6px; padding: 4px 14px; }"));
    QPointer<AdminResellersScreen> self = this;
    auto asking = runDialog(askOwned.get());
    co_await asking;
    // self is tested first, since the dialog was given the screen as its parent and must not be
    // read once that is gone. Comparing with yes makes Cancel and Escape both mean no.
    if (!self || ask.clickedButton() != yes)
        co_return;
    try {
        auto sending = AuthService::instance().deleteReseller(id);
        const Json reply = co_await sending;
        if (!self)
            co_return;
        // A refusal is reported and the list stays as it is, without a reload.
        if (!AdminReply::ok(reply)) {
            snack(AdminReply::message(reply, QStringLiteral("Delete failed")), true);
            co_return;
        }
        snack(QStringLiteral("Reseller deleted"), false);
        // Fetches the list again instead of removing the one card, so redraw() also switches to
        // the empty page when the last reseller is gone.
        co_await self->load();
    } catch (...) {
        const QString text = AdminReply::failureText(std::current_exception());
        if (self)
            snack(text, true);
    }
}
