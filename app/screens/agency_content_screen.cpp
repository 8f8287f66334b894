/*
 * Shows an agency's categories as a grid of cards and lets each one be switched on whole or opened
 * to pick its parts. load() fetches the categories and the present choices together, then
 * rebuildCards() makes one card per record. What can change on a card is painted by refreshCard()
 * from the controller, which holds the choices, while layoutCards() places the cards for the
 * viewport's width. A badge click goes to the controller, whose changed signal repaints the cards
 * without rebuilding them. The same controller is handed to the category's detail screen.
 */
#include "app/screens/agency_content_screen.h"

#include <qcoro/qcorotask.h>

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/screens/category_detail_screen.h"
#include "app/services/admin_reply.h"
#include "app/services/agency_assign_controller.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/account_chrome.h"
#include "app/widgets/browse_icons.h"
#include "app/widgets/cached_image.h"
#include "app/widgets/click_frame.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/pull_refresh.h"
#include "app/widgets/spinner.h"

namespace {

constexpr int kContentBadge = 30;
constexpr int kContentLowerPart = 52;

// A ready image_url wins over image_path, which Env has to turn into a URL first. With neither,
// the result is empty and makeCard() draws the category icon instead.
QString contentPictureOf(const nlohmann::ordered_json& record)
{
    const QString url = AdminReply::text(record, "image_url");
    if (!url.isEmpty())
        return url;
    const QString path = AdminReply::text(record, "image_path");
    return path.isEmpty() ? QString() : Env::fileUrl(path).value_or(QString());
}

// A missing or non-array list counts as 0 rather than failing.
int contentSubcategoryCount(const nlohmann::ordered_json& record)
{
    const auto it = record.find("subcategories");
    return it != record.end() && it->is_array() ? int(it->size()) : 0;
}

} // namespace

AgencyContentScreen::AgencyContentScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("agencyContentScreen"));
    controller_ = new AgencyAssignController(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(AccountChrome::pageTopBar(QStringLiteral("Reporter Content"), QStringLiteral("agencyContentTopBar"), this));
    // The order in which pages are added is a contract: 0 is the spinner, 1 the empty text and 2
    // the grid. load() switches by these numbers and face() names them.
    state_ = new QStackedWidget(this);
    state_->addWidget(Spinner::centredPage(state_));
    auto* none = plainLabel(QStringLiteral("No categories available."), state_, QStringLiteral("color: #616161; font-size: 14px;"),
                            QStringLiteral("contentEmpty"));
    none->setAlignment(Qt::AlignCenter);
    state_->addWidget(none);

    scroll_ = new QScrollArea(state_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(scroll_);
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 12);
    pageColumn->setSpacing(10);
    const ThemeColors& c = AppTheme::current().colors;
    strip_ = plainLabel(QStringLiteral("Tick a whole category, or tap it to pick subcategories and individual templates. Use the home icon "
                                       "on a subcategory to show it on your reporters' home page. Reporters see ONLY what you activate here."),
                        page,
                        QStringLiteral("QLabel { background: rgba(%1,%2,%3,0.10); color: %4; padding: 12px 16px; font-size: 13px; }")
                            .arg(c.primary.red())
                            .arg(c.primary.green())
                            .arg(c.primary.blue())
                            .arg(c.onSurface.name()),
                        QStringLiteral("contentStrip"));
    strip_->setWordWrap(true);
    pageColumn->addWidget(strip_);
    canvas_ = new QWidget(page);
    canvas_->setObjectName(QStringLiteral("contentGrid"));
    pageColumn->addWidget(canvas_);
    pageColumn->addStretch(1);
    scroll_->setWidget(page);
    // The cards sit on a canvas without a layout, so a change of the viewport's width has to reach
    // layoutCards() through eventFilter().
    scroll_->viewport()->installEventFilter(this);
    state_->addWidget(scroll_);
    column->addWidget(state_, 1);

    connect(controller_, &AgencyAssignController::changed, this, &AgencyContentScreen::refreshCards);
    PullRefresh::attach(scroll_, this, [this] { AppErrorHooks::runGuarded(load()); });
    AppErrorHooks::runGuarded(load());
}

// Accepts the id as an integer or as decimal text: 42 and "42" both give 42, while a missing id or
// text such as "4x" gives 0.
qint64 AgencyContentScreen::catId(const Json& record)
{
    const auto it = record.find("id");
    if (it == record.end())
        return 0;
    if (it->is_number_integer())
        return it->get<qint64>();
    bool parsed = false;
    const qint64 id = AdminReply::text(*it).toLongLong(&parsed, 10);
    return parsed ? id : 0;
}

// The names follow the page order of state_, so a page added or moved there needs the same change
// here.
QString AgencyContentScreen::face() const
{
    static const char* names[] = {"loading", "empty", "grid"};
    return QLatin1String(names[state_->currentIndex()]);
}

QWidget* AgencyContentScreen::cardOf(qint64 id) const
{
    for (const Card& card : cards_)
        if (card.id == id)
            return card.frame;
    return nullptr;
}

QCoro::Task<void> AgencyContentScreen::load()
{
    loading_ = true;
    state_->setCurrentIndex(0);
    // The screen may be closed while the replies are on their way, so no member is touched after
    // the awaits until this pointer has been checked.
    QPointer<AgencyContentScreen> self = this;
    // Both calls run at once; the choices' controller never fails.
    auto content = AuthService::instance().getAgencyContent();
    auto choices = controller_->load();
    std::optional<Json> reply;
    QString failure;
    try {
        reply = co_await std::move(content);
    } catch (...) {
        failure = AdminReply::failureText(std::current_exception());
    }
    // Awaited even when the content call failed, and before any card is built, so that the first
    // painting already knows which categories are on.
    co_await std::move(choices);
    if (!self)
        co_return;
    if (reply && AdminReply::ok(*reply)) {
        categories_ = AdminReply::objectsIn(*reply, "categories");
        rebuildCards();
    } else {
        // A failed load leaves categories_ and the cards as they were: a failed refresh goes back
        // to the old grid, a failed first load to the empty page.
        Notice::showError(this, reply ? AdminReply::message(*reply, QStringLiteral("Failed to load")) : failure, 4000);
    }
    loading_ = false;
    state_->setCurrentIndex(categories_.empty() ? 1 : 2);
    // The stack sizes only its current page, so the width measured in rebuildCards() behind the
    // spinner may be out of date; the grid is placed again now that it is showing.
    layoutCards();
}

// Builds only the parts that stay the same for the card's life. Status, colours and badge icon are
// left to refreshCard(), position and visible name to layoutCards(), so a new card needs both
// before it is complete.
AgencyContentScreen::Card AgencyContentScreen::makeCard(const Json& record, QWidget* parent)
{
    Card card;
    card.id = catId(record);
    card.subcategories = contentSubcategoryCount(record);
    const qint64 id = card.id;
    // Captures the id, not the record, because a reload replaces categories_.
    auto* frame = new ClickFrame([this, id] { openCategory(id); }, parent);
    frame->setObjectName(QStringLiteral("contentCard"));
    frame->setProperty("categoryId", id);
    frame->setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(2, 2, 2, 8);
    column->setSpacing(2);
    const ThemeColors& c = AppTheme::current().colors;
    QWidget* picture = nullptr;
    const QString url = contentPictureOf(record);
    if (!url.isEmpty()) {
        picture = new CachedImage(url, CachedImage::Fit::cover, frame);
    } else {
        auto* icon = new QLabel(frame);
        icon->setPixmap(BrowseIcons::category(56, c.onSurfaceVariant));
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(c.surfaceVariant.name()));
        picture = icon;
    }
    // Lets a click on the picture fall through to the frame, which opens the category.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(picture, 1);
    auto* name = plainLabel(QString(), frame, QStringLiteral("font-weight: 600; font-size: 13px;"), QStringLiteral("contentName"));
    // The whole name is kept aside because the label holds a shortened text that is cut anew from
    // it at each card width.
    name->setProperty("fullText", AdminReply::text(record, "name"));
    column->addWidget(name);
    card.status = plainLabel(QString(), frame, QStringLiteral("color: #616161; font-size: 11px;"), QStringLiteral("contentStatus"));
    column->addWidget(card.status);
    for (QLabel* l : {name, card.status})
        l->setContentsMargins(8, 0, 8, 0);

    // The badge is left out of the column layout so that it can lie over the picture's corner;
    // layoutCards() moves it there.
    card.badge = new QToolButton(frame);
    card.badge->setObjectName(QStringLiteral("contentBadge"));
    card.badge->setFixedSize(kContentBadge, kContentBadge);
    card.badge->setIconSize(QSize(18, 18));
    // A click while the category's last change is still running is dropped. Otherwise the wanted
    // state is the opposite of the controller's state at the moment of the click, not of when the
    // card was built.
    connect(card.badge, &QToolButton::clicked, this, [this, id] {
        if (!controller_->isBusy(QStringLiteral("category"), id))
            AppErrorHooks::runGuarded(controller_->toggle(QStringLiteral("category"), id, !controller_->isCategoryAllowed(id)));
    });
    card.busy = new Spinner(16, 2, card.badge);
    card.busy->setColour(Qt::white);
    // Centres the 16 px spinner in the 30 px badge: (30 - 16) / 2 = 7 from the left and the top.
    card.busy->move((kContentBadge - 16) / 2, (kContentBadge - 16) / 2);
    card.frame = frame;
    return card;
}

void AgencyContentScreen::rebuildCards()
{
    for (Card& card : cards_) {
        // A tap on a card may have asked for this reload: the old ones leave the tree now
        // and go once that event is over.
        card.frame->hide();
        card.frame->setParent(nullptr);
        card.frame->deleteLater();
    }
    // The entries hold bare pointers to the frames just given up for deletion, so they must go
    // before refreshCards() runs through the list.
    cards_.clear();
    for (const Json& record : categories_)
        cards_.push_back(makeCard(record, canvas_));
    refreshCards();
    layoutCards();
}

void AgencyContentScreen::refreshCards()
{
    for (const Card& card : cards_)
        refreshCard(card);
}

// Derives everything from the controller's present state, so it can be run again at any time and
// in any order.
void AgencyContentScreen::refreshCard(const Card& card) const
{
    const ThemeColors& c = AppTheme::current().colors;
    const bool allowed = controller_->isCategoryAllowed(card.id);
    const bool busy = controller_->isBusy(QStringLiteral("category"), card.id);
    card.frame->setProperty("allowed", allowed);
    card.frame->setStyleSheet(QStringLiteral("#contentCard { background: %1; border: %2px solid %3; border-radius: 12px; }")
                                  .arg(c.surface.name(), allowed ? QStringLiteral("2") : QStringLiteral("1"),
                                       (allowed ? c.primary : c.outline).name()));
    card.badge->setEnabled(!busy);
    card.busy->setVisible(busy);
    card.badge->setIcon(busy ? QIcon() : QIcon(allowed ? BrowseIcons::check(18, Qt::white) : BrowseIcons::plus(18, Qt::white)));
    card.badge->setToolTip(allowed ? QStringLiteral("Switch the whole category off") : QStringLiteral("Switch the whole category on"));
    // While busy the badge keeps the primary colour even if the category is off, as a ground for
    // the white spinner. A radius of half the side, 15 px, makes it round.
    card.badge->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: %2px; }")
                                  .arg(allowed || busy ? c.primary.name() : QStringLiteral("rgba(0,0,0,0.55)"))
                                  .arg(kContentBadge / 2));
    card.status->setText(allowed ? QStringLiteral("Whole category ON")
                                 : QStringLiteral("%1 subcategories · tap to pick").arg(card.subcategories));
}

// Picks the fewest columns that keep cards within kMaxCardWidth, then shares out the width. For
// instance, with a gap of 10, a maximum of 200 and a width of 600, ceil(610 / 210) gives 3 columns
// and (600 - 20) / 3 gives cards of 193.
void AgencyContentScreen::layoutCards()
{
    const int width = std::max(1, scroll_->viewport()->width() - 2 * 12);
    const int columns = std::max(1, int(std::ceil(double(width + kCardGap) / (kMaxCardWidth + kCardGap))));
    const int cardWidth = std::min(kMaxCardWidth, (width - (columns - 1) * kCardGap) / columns);
    const int cardHeight = int(std::round(cardWidth / kCardAspect));
    for (size_t i = 0; i < cards_.size(); ++i) {
        const int row = int(i) / columns, col = int(i) % columns;
        QWidget* frame = cards_[i].frame;
        frame->setGeometry(12 + col * (cardWidth + kCardGap), row * (cardHeight + kCardGap), cardWidth, cardHeight);
        cards_[i].badge->move(cardWidth - kContentBadge - 8, 8);
        cards_[i].badge->raise();
        auto* name = frame->findChild<QLabel*>(QStringLiteral("contentName"));
        // The 20 px are the label's own margins, 8 on each side, plus the column's 2 on each side.
        name->setText(name->fontMetrics().elidedText(name->property("fullText").toString(), Qt::ElideRight, cardWidth - 20));
        frame->show();
    }
    // Rounds up so that a part-filled last row counts: 7 cards in 3 columns give (7 + 2) / 3 = 3
    // rows. With no rows the height is set to 0 outright, since the gap term would be negative.
    const int rows = (int(cards_.size()) + columns - 1) / columns;
    canvas_->setFixedHeight(rows == 0 ? 0 : rows * cardHeight + (rows - 1) * kCardGap);
}

bool AgencyContentScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        layoutCards();
    // The resize is only observed; it still goes on to the viewport.
    return QWidget::eventFilter(watched, event);
}

// Opens the detail screen for the first record with this id; an id that is no longer in the list
// does nothing.
void AgencyContentScreen::openCategory(qint64 id)
{
    for (const Json& record : categories_) {
        if (catId(record) != id)
            continue;
        CategoryScreenArgs args;
        args.categoryId = id;
        args.categoryName = AdminReply::text(record, "name");
        if (const auto it = record.find("subcategories"); it != record.end() && it->is_array())
            for (const Json& sub : *it)
                args.subcategories.push_back(std::make_shared<const Json>(sub));
        args.pickMode = false;
        // The detail screen works on this screen's controller, so a change it makes there repaints
        // the cards here through the changed signal. Ownership stays with this screen.
        args.assign = controller_;
        if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
            nav->push(new CategoryDetailScreen(std::move(args)));
        return;
    }
}
