/*
 * Shows a read-only list of cards built from one backend reply, in a stack whose pages are a
 * spinner, an empty notice and the cards. The constructor builds the stack and starts load(), and
 * pulling the cards down starts it again. load() raises loading_, waits for the reply and replaces
 * referers_ only when the reply is accepted; redraw() then picks the page from those two members.
 * The order in which pages are added to state_ is shared with redraw() and face().
 */
#include "app/screens/my_referers_screen.h"

#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/account_chrome.h"
#include "app/widgets/card_column.h"
#include "app/widgets/pull_refresh.h"
#include "app/widgets/spinner.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/themed_style.h"

namespace {

QWidget* refererCard(const nlohmann::ordered_json& entry)
{
    auto* card = new QFrame();
    card->setObjectName(QStringLiteral("refererCard"));
    ThemedStyle::set(card, QStringLiteral("#refererCard { background: white; border: 1px solid #dde3ea; border-radius: 12px; }"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    // The radius is half of the 40 px side, which turns the square label into a circle.
    auto* avatar = plainLabel(QStringLiteral("🏢"), card, QStringLiteral("QLabel { background: #e3f2fd; border-radius: 20px; font-size: 18px; }"));
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    row->addWidget(avatar);
    auto* lines = new QVBoxLayout();
    lines->setSpacing(2);
    lines->addWidget(plainLabel(AdminReply::text(entry, "name"), card, QStringLiteral("font-weight: 600; font-size: 14px;"),
                                  QStringLiteral("refererName")));
    lines->addWidget(plainLabel(AdminReply::text(entry, "login_id"), card, QStringLiteral("color: #757575; font-size: 11px;"),
                                  QStringLiteral("refererLogin")));
    row->addLayout(lines, 1);
    return card;
}

} // namespace

MyReferersScreen::MyReferersScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("myReferersScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(AccountChrome::pageTopBar(QStringLiteral("My Referer"), QStringLiteral("myReferersScreenTopBar"), this));
    state_ = new QStackedWidget(this);
    state_->addWidget(Spinner::centredPage(state_));
    auto* empty = new QWidget(state_);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto* hands = plainLabel(QStringLiteral("🤝"), empty, QStringLiteral("font-size: 52px;"));
    hands->setAlignment(Qt::AlignCenter);
    auto* none = plainLabel(QStringLiteral("No referers yet."), empty, QStringLiteral("color: #757575; font-size: 14px;"),
                              QStringLiteral("referersEmpty"));
    none->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(hands);
    emptyColumn->addWidget(none);
    emptyColumn->addStretch(1);
    state_->addWidget(empty);
    cards_ = new CardColumn(10, QMargins(16, 8, 16, 16), state_);
    state_->addWidget(cards_);
    column->addWidget(state_, 1);
    PullRefresh::attach(cards_, this, [this] { AppErrorHooks::runGuarded(load()); });
    // Last, because load() runs straight away up to its first wait and its redraw() already needs
    // state_.
    AppErrorHooks::runGuarded(load());
}

QString MyReferersScreen::face() const
{
    // Indexed by stack page, so the names must keep the order of the addWidget calls: page 1 is
    // the notice and gives "empty".
    static const char* names[] = {"loading", "empty", "list"};
    return QLatin1String(names[state_->currentIndex()]);
}

QCoro::Task<void> MyReferersScreen::load()
{
    loading_ = true;
    redraw();
    // The page can be destroyed during the wait, so this is tested before members are touched
    // again.
    QPointer<MyReferersScreen> self = this;
    try {
        auto asking = AuthService::instance().getMyReferers();
        const Json reply = co_await asking;
        if (!self)
            co_return;
        // A refused reply leaves referers_ alone, so the earlier cards return; after a refused
        // first load it is still the empty array and the notice shows.
        if (AdminReply::ok(reply))
            referers_ = AdminReply::objectsIn(reply, "referers");
    } catch (...) {
        // Silent, as every failure of this page: the list keeps what it showed.
        if (!self)
            co_return;
    }
    loading_ = false;
    redraw();
}

void MyReferersScreen::redraw()
{
    if (loading_) {
        state_->setCurrentIndex(0);
        return;
    }
    // The cards are built anew from referers_ once a load has ended; during a load the early
    // return leaves the old ones untouched behind the spinner.
    std::vector<QWidget*> cards;
    for (const Json& e : referers_)
        cards.push_back(refererCard(e));
    cards_->setCards(cards);
    state_->setCurrentIndex(referers_.empty() ? 1 : 2);
}
