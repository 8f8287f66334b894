/*
 * Shows the user's agencies as a searchable list of cards, from which one can be opened or a new
 * one added. The fetched list is kept whole in agencies_, and redraw turns it, the search text and
 * loading_ into what is visible: a spinner page or the cards. Typing only filters the kept list,
 * while opening the page, pulling to refresh, coming back from a detail page and creating an
 * agency fetch it again. The coroutines check a guarded pointer after a wait, because the page may
 * be gone by then.
 */
#include "app/screens/my_agencies_screen.h"

#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/screens/create_agency_sheet.h"
#include "app/screens/sub_agency_detail_screen.h"
#include "app/screens/org_requests.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/account_chrome.h"
#include "app/widgets/card_column.h"
#include "app/widgets/click_frame.h"
#include "app/widgets/floating_add_button.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/navigator.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/pull_refresh.h"
#include "app/widgets/spinner.h"
#include "app/widgets/themed_style.h"

// Looks for the query inside the name or the login ID, ignoring case. The query " AB " becomes
// "ab" and finds the ID "xab1"; a blank one matches every record.
bool MyAgenciesScreen::matches(const Json& record, const QString& query)
{
    const QString q = query.trimmed().toLower();
    return q.isEmpty() || AdminReply::text(record, "name").toLower().contains(q)
           || AdminReply::text(record, "login_id").toLower().contains(q);
}

// Copies the matching records in their original order. The result is an array even when nothing
// matches, so redraw can loop over it and test it for emptiness.
MyAgenciesScreen::Json MyAgenciesScreen::filtered(const Json& list, const QString& query)
{
    Json out = Json::array();
    for (const Json& r : list)
        if (matches(r, query))
            out.push_back(r);
    return out;
}

QLineEdit* MyAgenciesScreen::searchBox(const QString& hint, const QString& name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setClearButtonEnabled(true);
    // The corner radius of 18 px in the style below is half of this height, which makes the ends
    // of the field round.
    field->setMinimumHeight(36);
    // In the field's grey as the theme in force shows it, also after a switch.
    field->addAction(GlyphIcons::themedIcon(QStringLiteral("🔍"), 18, QColor(0x75, 0x75, 0x75)), QLineEdit::LeadingPosition);
    ThemedStyle::set(field, QStringLiteral("QLineEdit { border: 1px solid #cfd8dc; border-radius: 18px; padding: 2px 10px; background: white; }"
                                        "QLineEdit:focus { border-color: #1565c0; }"));
    return field;
}

MyAgenciesScreen::MyAgenciesScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("myAgenciesScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(AccountChrome::pageTopBar(QStringLiteral("My Agencies"), QStringLiteral("myAgenciesScreenTopBar"), this));

    auto* body = new QVBoxLayout();
    body->setContentsMargins(16, 4, 16, 12);
    body->setSpacing(10);
    // The order of the pages counts, because redraw selects them by number: 0 is the spinner and 1
    // the list.
    state_ = new QStackedWidget(this);
    state_->addWidget(Spinner::centredPage(state_));
    auto* list = new QWidget(state_);
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(8);
    search_ = searchBox(QStringLiteral("Search agencies by name or ID"), QStringLiteral("agencySearch"), list);
    connect(search_, &QLineEdit::textChanged, this, [this] { redraw(); });
    listColumn->addWidget(search_);
    empty_ = plainLabel(QString(), list, QStringLiteral("color: #616161; font-size: 14px; padding: 24px;"), QStringLiteral("agenciesEmpty"));
    empty_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    empty_->setWordWrap(true);
    listColumn->addWidget(empty_);
    cards_ = new CardColumn(10, QMargins(0, 0, 0, 72), list);
    listColumn->addWidget(cards_, 1);
    state_->addWidget(list);
    body->addWidget(state_, 1);
    PullRefresh::attach(cards_, this, [this] { AppErrorHooks::runGuarded(load()); });

    add_ = FloatingAddButton::addTo(body, QStringLiteral("＋  Add Agency"), QStringLiteral("addAgency"), this,
                                    [this] { AppErrorHooks::runGuarded(openCreate()); });
    column->addLayout(body, 1);
    // Comes last because load calls redraw before its first wait, and redraw uses the stack, the
    // search field, the cards and the empty line made above.
    AppErrorHooks::runGuarded(load());
}

void MyAgenciesScreen::snack(const QString& text, bool error)
{
    OrgRequests::snack(this, text, error);
}

QCoro::Task<void> MyAgenciesScreen::load()
{
    loading_ = true;
    redraw();
    // Has to be taken before the wait; afterwards the members may be touched only if it still
    // points to the page.
    QPointer<MyAgenciesScreen> self = this;
    auto asking = OrgRequests::list(this, AuthService::instance().getSubAgencies(), "agencies");
    std::optional<Json> agencies = co_await asking;
    if (!self)
        co_return;
    // Without a value the earlier list stays, so a refresh that brings nothing back does not empty
    // the page.
    if (agencies)
        agencies_ = std::move(*agencies);
    loading_ = false;
    redraw();
}

void MyAgenciesScreen::redraw()
{
    // Returns before the search text is read; whatever is typed during a load takes effect in the
    // redraw that ends it.
    if (loading_) {
        state_->setCurrentIndex(0);
        return;
    }
    const Json shown = filtered(agencies_, search_->text());
    std::vector<QWidget*> cards;
    for (const Json& a : shown)
        cards.push_back(agencyCard(a));
    cards_->setCards(cards);
    // Depends on the whole list, not on the filtered one: hiding the field when nothing matches
    // would take away the means to change the query.
    search_->setVisible(!agencies_.empty());
    // Tells an empty account from an empty search: with three agencies and the query "zz" matching
    // none, the second text appears.
    empty_->setText(agencies_.empty()  ? QStringLiteral("No agencies yet. Tap \"Add Agency\".")
                    : shown.empty()    ? QStringLiteral("No agencies match your search.")
                                       : QString());
    empty_->setVisible(shown.empty());
    state_->setCurrentIndex(1);
}

QString MyAgenciesScreen::emptyLine() const
{
    // isHidden reports the label's own state, whereas isVisible would also be false while a
    // parent, such as the list page behind the spinner, is not showing.
    return empty_->isHidden() ? QString() : empty_->text();
}

// Searches the existing cards by the object name and the property that agencyCard sets, so an
// agency filtered out by the search gives null.
QWidget* MyAgenciesScreen::cardOf(qint64 id) const
{
    for (QWidget* w : findChildren<QWidget*>(QStringLiteral("agencyCard")))
        if (w->property("agencyId").toLongLong() == id)
            return w;
    return nullptr;
}

QWidget* MyAgenciesScreen::agencyCard(const Json& agency)
{
    const qint64 id = AdminReply::intByTruncation(agency.value("id", Json()));
    // The handler captures only the number, because the record belongs to the filtered copy in
    // redraw, which is gone by the time of a click. The card has no parent yet; redraw passes it
    // to cards_.
    auto* card = new ClickFrame([this, id] { AppErrorHooks::runGuarded(openDetail(id)); }, nullptr);
    card->setCursor(Qt::PointingHandCursor);
    card->setObjectName(QStringLiteral("agencyCard"));
    card->setProperty("agencyId", id);
    ThemedStyle::set(card, QStringLiteral("#agencyCard { background: white; border: 1px solid #dde3ea; border-radius: 12px; }"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    const QString name = AdminReply::text(agency, "name");
    row->addWidget(SubAgencyDetailScreen::avatar(name, card), 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout();
    lines->setSpacing(3);
    lines->addWidget(plainLabel(name, card, QStringLiteral("font-weight: 700; font-size: 14px;"), QStringLiteral("agencyName")));
    lines->addWidget(plainLabel(QStringLiteral("ID: ") + AdminReply::text(agency, "login_id"), card, QStringLiteral("color: #616161;"),
                                QStringLiteral("agencyLogin")));
    row->addLayout(lines, 1);
    row->addWidget(plainLabel(QStringLiteral("›"), card, QStringLiteral("color: #78909c; font-size: 22px;")), 0, Qt::AlignVCenter);
    return card;
}

// Reloads the list whatever the detail page returns, so that changes made there show up. Without a
// navigator nothing opens.
QCoro::Task<void> MyAgenciesScreen::openDetail(qint64 id)
{
    Navigator* nav = Navigator::of(Navigator::pageOf(this));
    if (!nav)
        co_return;
    QPointer<MyAgenciesScreen> self = this;
    auto shown = nav->pushForResult(new SubAgencyDetailScreen(id));
    co_await shown;
    if (self)
        co_await self->load();
}

QCoro::Task<void> MyAgenciesScreen::openCreate()
{
    QPointer<MyAgenciesScreen> self = this;
    // The callback holds the guarded pointer rather than this, so a message that arrives after the
    // page has gone is dropped.
    auto creating = CreateAgencySheet::open(this, [self](const QString& text, bool error) {
        if (self)
            self->snack(text, error);
    });
    const bool created = co_await creating;
    // A sheet closed without creating an agency leaves the list as it is and saves a request.
    if (self && created)
        co_await self->load();
}
