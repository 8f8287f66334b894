/*
 * Shows a salesperson's customers as a searchable, filtered list of cards that grows page by page,
 * with actions to call, record a follow-up and log out. Search, chips, pull, refresh and retry all
 * lead to load(true), which starts again at page 1, while scrolling leads through maybeLoadMore()
 * to load(false), which appends the next page. load() stores the reply in customers_, total_ and
 * pages_ or a message in error_, and redraw() turns that state into one of four stacked pages.
 * Tickets from loads_ make replies to superseded loads drop out.
 */
#include "app/screens/sales_manager_screen.h"

#include <qcoro/qcorotask.h>

#include <QAction>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_forms.h"
#include "app/services/navigator_key.h"
#include "app/widgets/account_chrome.h"
#include "app/widgets/card_column.h"
#include "app/widgets/dialog_run.h"
#include "app/widgets/scoped_dialog.h"
#include "app/widgets/followup_sheet.h"
#include "app/widgets/notice.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/pull_refresh.h"
#include "app/widgets/spinner.h"
#include "platform/url_launcher.h"
#include "app/widgets/themed_style.h"

namespace {

// One filter chip. key names the chip and is what lens_ holds, label is the text shown, and state
// is the value sent to the backend as the follow-up filter.
struct DeskLens {
    const char* key;
    const char* label;
    const char* state;
};
const DeskLens kDeskLenses[] = {{"all", "All", ""}, {"due_today", "Call today", "due_today"}, {"overdue", "Overdue", "overdue"}};

// Trimming makes a field of nothing but spaces count as empty, so the fallbacks in customerCard()
// and dialledNumber() apply to it.
QString deskTrimmed(const nlohmann::ordered_json& record, const char* key)
{
    return AdminReply::text(record, key).trimmed();
}

} // namespace

QString SalesManagerScreen::outcomeLabel(const QString& code)
{
    return FollowupSheet::deskLabel(code);
}

// Gives a date such as "5 Mar 2024". Text that cannot be read as a date comes back unchanged, so
// the card still shows what the record holds.
QString SalesManagerScreen::shortDate(const QString& text)
{
    // English month names whatever the system's language.
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QDate date;
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(text, Qt::ISODate);
    // The zone can move the day: "2024-03-05T02:00:00+05:30" is 20:30 UTC on the day before and
    // gives "4 Mar 2024", while the same text without a zone gives "5 Mar 2024".
    if (at.isValid())
        // A stated zone means UTC; a text without one is local as it stands.
        date = at.timeSpec() == Qt::LocalTime ? at.date() : at.toUTC().date();
    else
        date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return text;
    // month() counts from 1 and the array from 0, so March (3) reads index 2. The check above
    // keeps an invalid date, whose month is 0, from reading before the array.
    return QStringLiteral("%1 %2 %3").arg(date.day()).arg(QLatin1String(months[date.month() - 1])).arg(date.year(), 4, 10, QLatin1Char('0'));
}

// Builds the number for a "tel:" link, or an empty string when there is no phone. With phone
// "98000 00000", the code "+91" gives "+919800000000" and the code "IN" gives "9800000000".
QString SalesManagerScreen::dialledNumber(const Json& customer)
{
    QString phone = deskTrimmed(customer, "phone");
    if (phone.isEmpty())
        return QString();
    // Only a dialling prefix ("91", "+91") goes in front: records that carry the country's
    // letters ("IN", "NP") would otherwise dial "NP98...", which no telephone can call.
    const QString code = deskTrimmed(customer, "country_code");
    static const QRegularExpression dialling(QStringLiteral("^\\+?[0-9]+$"));
    if (dialling.match(code).hasMatch() && !phone.startsWith(QLatin1Char('+')) && !phone.startsWith(code))
        phone = code + phone;
    // Spaces go last, so those inside the number are removed as well as those trimmed at the ends.
    return phone.remove(QLatin1Char(' '));
}

SalesManagerScreen::SalesManagerScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("salesManagerScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 8, 8, 8);
    barRow->addWidget(plainLabel(QStringLiteral("My Customers"), bar, QStringLiteral("font-size: 20px; font-weight: 700;")), 1);
    // Both buttons share this set-up; the object name then decides which action is connected, so
    // renaming "deskRefresh" here means changing the comparison below too.
    for (const auto& [glyph, tip, name] : {std::tuple{"⟳", "Refresh", "deskRefresh"}, std::tuple{"⎋", "Log out", "deskLogout"}}) {
        auto* b = new QToolButton(bar);
        b->setText(QString::fromUtf8(glyph));
        b->setToolTip(QString::fromUtf8(tip));
        b->setObjectName(QLatin1String(name));
        b->setAutoRaise(true);
        ThemedStyle::set(b, QStringLiteral("font-size: 18px;"));
        barRow->addWidget(b);
        if (qstrcmp(name, "deskRefresh") == 0)
            connect(b, &QToolButton::clicked, this, [this] { AppErrorHooks::runGuarded(load(true)); });
        else
            connect(b, &QToolButton::clicked, this, [this] { AppErrorHooks::runGuarded(confirmLogout()); });
    }
    column->addWidget(bar);

    auto* body = new QVBoxLayout();
    body->setContentsMargins(16, 0, 16, 12);
    body->setSpacing(8);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("deskSearch"));
    search_->setPlaceholderText(QStringLiteral("🔍  Search by name, phone or email"));
    search_->setClearButtonEnabled(true);
    search_->setMinimumHeight(36);
    timer_ = new QTimer(this);
    // One shot per pause in typing: the timer fires once and waits for the next edit to start it
    // again.
    timer_->setSingleShot(true);
    timer_->setInterval(kSearchDelayMs);
    connect(timer_, &QTimer::timeout, this, [this] { AppErrorHooks::runGuarded(load(true)); });
    // Only the user's own edits wait; the clear button loads at once.
    connect(search_, &QLineEdit::textEdited, this, [this] { onSearchEdited(); });
    // The clear button: whichever of the field's own clear slot and this one runs first,
    // the field ends empty, no wait is left pending and one load runs.
    for (QAction* action : search_->findChildren<QAction*>())
        if (action->objectName() == QLatin1String("_q_qlineeditclearaction"))
            connect(action, &QAction::triggered, this, [this] {
                search_->clear();
                timer_->stop();
                AppErrorHooks::runGuarded(load(true));
            });
    body->addWidget(search_);
    auto* chips = new QHBoxLayout();
    chips->setSpacing(6);
    for (const DeskLens& l : kDeskLenses) {
        auto* chip = new QPushButton(QString::fromUtf8(l.label), this);
        // pickLens() finds the chosen chip by this name, so the "lens_" prefix and the key must
        // stay the same in both places.
        chip->setObjectName(QStringLiteral("lens_") + QLatin1String(l.key));
        chip->setCheckable(true);
        chip->setChecked(lens_ == QLatin1String(l.key));
        ThemedStyle::set(chip, QStringLiteral("QPushButton { border: 1px solid #b0bec5; border-radius: 14px; padding: 4px 14px; background: white; color: #37474f; }"
                                           "QPushButton:checked { background: #e3f2fd; border-color: #1565c0; color: #0d47a1; font-weight: 600; }"));
        // A QString copy for the lambda to keep, as the click comes long after this loop has
        // ended.
        const QString key = QLatin1String(l.key);
        connect(chip, &QPushButton::clicked, this, [this, key] { pickLens(key); });
        chips->addWidget(chip);
        chips_.push_back(chip);
    }
    chips->addStretch(1);
    body->addLayout(chips);
    count_ = plainLabel(QString(), this, QStringLiteral("color: #757575; font-size: 11px;"), QStringLiteral("deskCount"));
    body->addWidget(count_);

    // The order in which pages are added is fixed: redraw() picks 0 for the spinner, 1 for the
    // error and 2 for the empty notice by index. A page inserted between them would shift those
    // numbers.
    state_ = new QStackedWidget(this);
    state_->addWidget(Spinner::centredPage(state_));
    auto* failed = new QWidget(state_);
    auto* failedColumn = new QVBoxLayout(failed);
    failedColumn->addStretch(1);
    errorLabel_ = plainLabel(QString(), failed, QStringLiteral("color: #424242;"), QStringLiteral("deskError"));
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_->setWordWrap(true);
    auto* retry = new QPushButton(QStringLiteral("Try again"), failed);
    retry->setObjectName(QStringLiteral("deskRetry"));
    connect(retry, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(load(true)); });
    failedColumn->addWidget(errorLabel_);
    failedColumn->addWidget(retry, 0, Qt::AlignCenter);
    failedColumn->addStretch(1);
    state_->addWidget(failed);
    auto* empty = plainLabel(QStringLiteral("Nothing here yet"), state_, QStringLiteral("color: #757575;"), QStringLiteral("deskEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    state_->addWidget(empty);
    list_ = new CardColumn(8, QMargins(0, 0, 0, 12), state_);
    state_->addWidget(list_);
    body->addWidget(state_, 1);
    column->addLayout(body, 1);
    PullRefresh::attach(list_, this, [this] { AppErrorHooks::runGuarded(load(true)); });
    // The next page is asked when the end comes near, and also when the list does not
    // fill the window (no scroll happens then) or its range changes.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeLoadMore(); });
    connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { maybeLoadMore(); });
    // Comes last because load() calls redraw() before its first wait, and redraw() uses the count
    // label, the stack and the list.
    AppErrorHooks::runGuarded(load(true));
}

void SalesManagerScreen::snack(const QString& text)
{
    Notice::show(this, text, 4000);
}

// isHidden() reports whether redraw() hid the label itself. isVisible() would also be false while
// the whole screen is not on display, and the text would be lost then.
QString SalesManagerScreen::countText() const
{
    return count_->isHidden() ? QString() : count_->text();
}

void SalesManagerScreen::onSearchEdited()
{
    // Starting a running timer restarts it, so quick typing leads to one load, kSearchDelayMs
    // after the last edit.
    timer_->start();
}

void SalesManagerScreen::pickLens(const QString& key)
{
    // Done even for the lens already in use: a click on a checked chip unchecks it, and this loop
    // checks it again before the early return below.
    for (QPushButton* chip : chips_)
        chip->setChecked(chip->objectName() == QStringLiteral("lens_") + key);
    if (key == lens_)
        return;
    lens_ = key;
    AppErrorHooks::runGuarded(load(true));
}

// Fetches page page_ for the current search text and lens. With reset it goes back to page 1 and
// replaces the list; without it the caller has already advanced page_ and the rows are appended.
QCoro::Task<void> SalesManagerScreen::load(bool reset)
{
    // A load with reset supersedes every load before it: an older page never lands in
    // the new lens's list.
    const int ticket = loads_.start();
    if (reset) {
        loading_ = true;
        error_.clear();
        page_ = 1;
    }
    redraw();
    UsersFilter filter;
    filter.page = page_;
    // Translates the chosen key into the state the backend filters by.
    for (const DeskLens& l : kDeskLenses)
        if (lens_ == QLatin1String(l.key))
            filter.followupState = QLatin1String(l.state);
    QPointer<SalesManagerScreen> self = this;
    try {
        auto asking = AuthService::instance().getUsers(search_->text().trimmed(), filter);
        const Json reply = co_await asking;
        // self is tested first, because loads_ belongs to the screen. A superseded load leaves
        // without touching loading_ or loadingMore_; the latest load clears both.
        if (!self || !loads_.isLatest(ticket))
            co_return;
        if (!AdminReply::ok(reply)) {
            error_ = AdminReply::message(reply, QStringLiteral("Could not load your list"));
        } else {
            // The old rows are dropped only now that a good reply is here, and before the new ones
            // are added, so a reset cannot mix two lists.
            if (reset)
                customers_ = Json::array();
            for (const Json& u : AdminReply::objectsIn(reply, "users"))
                customers_.push_back(u);
            const auto total = reply.find("total");
            // Without a numeric total, the count falls back to the rows held so far. Without a
            // numeric page count, pages_ becomes 1 and maybeLoadMore() asks for nothing further.
            total_ = total != reply.end() && total->is_number() ? AdminReply::intByTruncation(*total) : qint64(customers_.size());
            const auto pages = reply.find("pages");
            pages_ = pages != reply.end() && pages->is_number() ? int(AdminReply::intByTruncation(*pages)) : 1;
        }
    } catch (...) {
        const QString text = AdminReply::failureText(std::current_exception());
        if (!self || !loads_.isLatest(ticket))
            co_return;
        // A failed later page ends here too and puts the error page in place of the list.
        // maybeLoadMore() stays idle while error_ is set, until a load with reset clears it and
        // returns to page 1.
        error_ = text;
    }
    loading_ = false;
    loadingMore_ = false;
    redraw();
    // Waits for the event loop so the new cards can be laid out before the scroll range is
    // measured. With this screen as context, the call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { maybeLoadMore(); });
}

// Asks for the next page when one exists and the end is near. It is called often, from scrolling,
// range changes and load(), so the first test has to turn away every call that comes during a
// load.
void SalesManagerScreen::maybeLoadMore()
{
    if (loading_ || loadingMore_ || !error_.isEmpty() || page_ >= pages_ || state_->currentWidget() != list_)
        return;
    const QScrollBar* bar = list_->verticalScrollBar();
    // The difference is the number of pixels still below the view: maximum 1200 and value 1000
    // leave 200. A list shorter than the window has maximum 0, so nothing is left and the next
    // page is asked at once.
    if (bar->maximum() - bar->value() > kLoadAheadPx)
        return;
    // Set before redraw(), which can change the scroll range and so call this method again;
    // without the flag page_ would advance twice and skip a page.
    loadingMore_ = true;
    ++page_;
    redraw();
    AppErrorHooks::runGuarded(load(false));
}

// Rebuilds the view from the state alone. The order of tests matters: loading hides an old error,
// and an error hides rows kept from an earlier load.
void SalesManagerScreen::redraw()
{
    count_->setVisible(!loading_ && error_.isEmpty());
    count_->setText(QStringLiteral("%1 customers").arg(total_));
    if (loading_) {
        state_->setCurrentIndex(0);
        return;
    }
    if (!error_.isEmpty()) {
        errorLabel_->setText(error_);
        state_->setCurrentIndex(1);
        return;
    }
    if (customers_.empty()) {
        state_->setCurrentIndex(2);
        return;
    }
    // Replacing the cards can move the scroll bar, so the position is read here and put back at
    // the end; otherwise the reader could lose their place when a page is appended.
    const int at = list_->verticalScrollBar()->value();
    std::vector<QWidget*> cards;
    for (const Json& c : customers_)
        cards.push_back(customerCard(c));
    // The spinner row stands at the end for as long as pages remain, even before the next one is
    // asked. It goes away once page_ reaches pages_ and the load is done.
    if (page_ < pages_ || loadingMore_) {
        auto* more = new QWidget();
        more->setObjectName(QStringLiteral("deskMore"));
        auto* row = new QHBoxLayout(more);
        row->addStretch(1);
        row->addWidget(new Spinner(18, 2, more));
        row->addStretch(1);
        cards.push_back(more);
    }
    list_->setCards(cards);
    state_->setCurrentWidget(list_);
    list_->verticalScrollBar()->setValue(at);
}

// Builds one card without a parent; redraw() passes it on to the list. Missing fields have
// fallbacks: "No name" for the name, the email for the phone, and no history line when there is
// neither an outcome nor a next date.
QWidget* SalesManagerScreen::customerCard(const Json& customer)
{
    auto* card = new QFrame();
    card->setObjectName(QStringLiteral("customerCard"));
    card->setProperty("customerId", AdminReply::intByText(customer, "id"));
    ThemedStyle::set(card, QStringLiteral("#customerCard { background: white; border: 1px solid #dde3ea; border-radius: 12px; }"));
    auto* lines = new QVBoxLayout(card);
    lines->setContentsMargins(14, 10, 14, 8);
    lines->setSpacing(3);
    const QString name = deskTrimmed(customer, "name");
    lines->addWidget(plainLabel(name.isEmpty() ? QStringLiteral("No name") : name, card, QStringLiteral("font-weight: 600; font-size: 14px;"),
                                QStringLiteral("customerName")));
    const QString phone = deskTrimmed(customer, "phone");
    auto* second = plainLabel(QString(), card, QStringLiteral("color: #757575; font-size: 12px;"), QStringLiteral("customerContact"));
    const QString contact = phone.isEmpty() ? deskTrimmed(customer, "email") : phone;
    // Cuts the contact to 600 pixels with an ellipsis, so that a very long email does not force
    // the card wider.
    second->setText(second->fontMetrics().elidedText(contact, Qt::ElideRight, 600));
    lines->addWidget(second);
    QStringList history;
    if (const QString outcome = deskTrimmed(customer, "last_followup_outcome"); !outcome.isEmpty())
        history << outcomeLabel(outcome);
    if (const QString next = deskTrimmed(customer, "next_followup_at"); !next.isEmpty())
        history << QStringLiteral("Next: ") + shortDate(next);
    if (!history.isEmpty())
        lines->addWidget(plainLabel(QStringLiteral("🕘 ") + history.join(QStringLiteral("  •  ")), card,
                                    QStringLiteral("color: #546e7a; font-size: 12px;"), QStringLiteral("customerHistory")));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* callButton = new QPushButton(QStringLiteral("📞 Call"), card);
    callButton->setObjectName(QStringLiteral("customerCall"));
    callButton->setFlat(true);
    auto* follow = new QPushButton(QStringLiteral("📝 Follow-up"), card);
    follow->setObjectName(QStringLiteral("customerFollowUp"));
    ThemedStyle::set(follow, QStringLiteral("QPushButton { background: #e3f2fd; color: #0d47a1; border-radius: 14px; padding: 4px 12px; }"));
    // The lambdas keep their own copy of the record, because customers_ is replaced on a reset and
    // can move its elements when rows are appended, which would leave a reference dangling.
    connect(callButton, &QPushButton::clicked, this, [this, customer] { AppErrorHooks::runGuarded(call(customer)); });
    connect(follow, &QPushButton::clicked, this, [this, customer] { AppErrorHooks::runGuarded(followUp(customer)); });
    buttons->addWidget(callButton);
    buttons->addWidget(follow);
    lines->addLayout(buttons);
    return card;
}

QCoro::Task<void> SalesManagerScreen::call(Json customer)
{
    const QString number = dialledNumber(customer);
    if (number.isEmpty()) {
        snack(QStringLiteral("This customer has no phone number"));
        co_return;
    }
    // The result can arrive after the screen has been destroyed, so the callback holds a guarded
    // pointer instead of using this.
    QPointer<SalesManagerScreen> self = this;
    platform::UrlLauncher::open(QStringLiteral("tel:") + number, [self](bool opened) {
        if (self && !opened)
            self->snack(QStringLiteral("Could not start the call"));
    });
}

// Takes the record by value so that it stays valid in the coroutine while the sheet is open,
// whatever happens to the card that was clicked.
QCoro::Task<void> SalesManagerScreen::followUp(Json customer)
{
    FollowupSheet::Inputs inputs;
    inputs.userId = AdminReply::intByText(customer, "id");
    inputs.name = AdminReply::text(customer, "name");
    inputs.lastNote = AdminReply::text(customer, "last_followup_note");
    inputs.lastOutcome = AdminReply::text(customer, "last_followup_outcome");
    const auto next = customer.find("next_followup_at");
    // A missing or null date leaves the field as it is in a new Inputs, instead of passing on text
    // made from a null.
    if (next != customer.end() && !next->is_null())
        inputs.nextFollowupAt = AdminReply::text(*next);
    QPointer<SalesManagerScreen> self = this;
    auto opening = FollowupSheet::open(this, inputs);
    const bool saved = co_await opening;
    // A saved follow-up can change the history line and whether the customer still belongs in the
    // current lens, so the list is fetched again from page 1.
    if (self && saved)
        co_await self->load(true);
}

QCoro::Task<void> SalesManagerScreen::confirmLogout()
{
    ScopedDialog<QMessageBox> askOwned(this);
    QMessageBox& ask = *askOwned;
    ask.setObjectName(QStringLiteral("deskLogoutDialog"));
    ask.setWindowTitle(QStringLiteral("Log out?"));
    ask.setText(QStringLiteral("Log out?"));
    ask.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole)->setObjectName(QStringLiteral("deskLogoutCancel"));
    QPushButton* yes = ask.addButton(QStringLiteral("Log out"), QMessageBox::AcceptRole);
    yes->setObjectName(QStringLiteral("deskLogoutConfirm"));
    QPointer<SalesManagerScreen> self = this;
    auto asking = runDialog(askOwned.get());
    co_await asking;
    // self is tested before ask is touched, since the box is created under this screen and may be
    // gone with it. Closing the box in another way than by its confirm button counts as a no.
    if (!self || ask.clickedButton() != yes)
        co_return;
    auto leaving = AuthService::instance().logout();
    co_await leaving;
    // The move to the login page waits until logout() has finished, and is skipped if the screen
    // went away in the meantime.
    if (self)
        AuthService::navigatorKey().resetTo(QStringLiteral("/login"));
}
