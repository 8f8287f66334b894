/*
 * Builds the home page of the user panel from one "home_data" reply and keeps it current. A
 * stacked layout holds a skeleton, a failure view and a scroll area. reload() shows the skeleton
 * and starts a coroutine that ends in install() or showFailure(), both of which emit loaded().
 * install() stores the reply's lists in members, and rebuild() makes the whole widget tree afresh
 * from them, so later changes such as a toggled heart or a new column count need no new request.
 * The contact section has its own refresh, driven by the reseller configuration. Coroutines hold
 * the page through a QPointer and test it after each wait, since the page may be gone by then.
 */
#include "app/screens/home_tab_page.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/config/responsive.h"
#include "app/screens/category_detail_screen.h"
#include "app/screens/free_templates_screen.h"
#include "app/screens/how_to_use_screen.h"
#include "app/widgets/navigator.h"
#include "app/screens/subcategory_templates_screen.h"
#include "app/screens/template_use.h"
#include "app/services/api_cache_service.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_helpers.h"
#include "app/services/favourite_service.h"
#include "app/services/network_error_handler.h"
#include "app/services/reseller_config_service.h"
#include "app/services/reseller_server_config.h"
#include "app/services/user_roles.h"
#include "app/models/browse_records.h"
#include "app/models/size_classifier.h"
#include "app/models/template_gate.h"
#include "app/widgets/browse_state_views.h"
#include "app/widgets/cached_image.h"
#include "app/widgets/glass_category_chip.h"
#include "app/widgets/glass_mold_card.h"
#include "app/widgets/h_scroll_strip.h"
#include "app/widgets/pull_refresh.h"
#include "app/widgets/reseller_support_card.h"
#include "app/screens/search_box.h"
#include "app/widgets/skeleton_shapes.h"
#include "app/widgets/spinner.h"
#include "app/widgets/tap_area.h"
#include "app/widgets/template_card.h"
#include "app/widgets/themed_style.h"

using Json = nlohmann::ordered_json;

namespace {
// Caps the width of the content column and the width from which the category columns are counted,
// so rebuild() and resizeEvent() must both apply it.
constexpr int kHomeMaxWidth = 1400;

QWidget* homeStrip(std::vector<QWidget*> items, int height)
{
    const ThemeColors& c = AppTheme::current().colors;
    auto* strip = new HScrollStrip(std::move(items), -1, c.onSurface, c.surfaceContainerHigh);
    strip->setFixedHeight(height);
    return strip;
}

// The name and short date of an event on a dark gradient along the bottom, drawn over
// the event picture.
class HomeEventCaption : public QWidget {
public:
    HomeEventCaption(QString name, QString date, QWidget* parent)
        : QWidget(parent), name_(std::move(name)), date_(std::move(date))
    {
        // The caption covers the whole card, so without this it would take the mouse events meant
        // for what lies beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The gradient starts at 45% of the height, which is 58.5 px down a card of 130 px. Above
        // that point the start colour continues, fully transparent, and leaves the picture
        // untouched.
        QLinearGradient g(0, height() * 0.45, 0, height());
        g.setColorAt(0, QColor(0, 0, 0, 0));
        g.setColorAt(1, QColor(0, 0, 0, 210));
        p.fillRect(rect(), g);
        QFont f = font();
        f.setPixelSize(13);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        // Both lines are placed from the bottom edge. On a card 130 px high the name takes 86 to
        // 106 and the date 106 to 124. A name wider than the card less 10 px on each side is cut
        // with an ellipsis.
        p.drawText(QRect(10, height() - 44, width() - 20, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(f).elidedText(name_, Qt::ElideRight, width() - 20));
        f.setPixelSize(11);
        f.setBold(false);
        p.setFont(f);
        p.drawText(QRect(10, height() - 24, width() - 20, 18), Qt::AlignLeft | Qt::AlignVCenter, date_);
    }

private:
    QString name_;
    QString date_;
};

// The picture and the caption are positioned by hand, without a layout, which works because the
// card has a fixed size. An event without a picture address shows its caption on the plain card
// background.
QWidget* homeEventCard(const std::optional<QString>& url, const QString& name, const QString& date)
{
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("eventCard"));
    card->setFixedSize(200, 130);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#eventCard { background: %1; border-radius: 12px; }")
                            .arg(AppTheme::current().colors.surfaceContainerHigh.name()));
    if (url) {
        auto* image = new CachedImage(*url, CachedImage::Fit::cover, card);
        image->setGeometry(card->rect());
    }
    auto* caption = new HomeEventCaption(name, date, card);
    caption->setGeometry(card->rect());
    // The caption must lie above the picture, or the image would cover its text.
    caption->raise();
    return card;
}
} // namespace

// Both loaders are started without anyone awaiting the returned task, so each catches its own
// exceptions; nobody else would see them. As a friend of HomeTabPage the struct writes the page's
// private state directly.
struct HomeLoads {
    // Runs independently of the home request, and either may finish first. If the content is
    // already up, it is rebuilt with the new hearts; otherwise the ids wait in favouriteIds_ for
    // the rebuild() that install() makes.
    static QCoro::Task<void> favourites(QPointer<HomeTabPage> page)
    {
        try {
            auto task = FavouriteService::getAll();
            const TemplateRecords all = co_await std::move(task);
            if (Navigator::holderShown(page)) {
                page->favouriteIds_ = BrowseRecords::idTexts(all);
                if (page->view_ == HomeTabPage::View::content)
                    page->rebuild();
            }
        } catch (const std::exception&) {
            // unreadable favourites leave the hearts as they were
        }
    }

    // The generation is the value reload() had when it started this request, and it tells a
    // current reply from an outdated one.
    static QCoro::Task<void> home(QPointer<HomeTabPage> page, quint64 generation)
    {
        try {
            auto request = AuthService::instance().roles().isReporter() ? AuthService::instance().getHomeData()
                                                                        : ApiCacheService::instance().getHomeData();
            const Json reply = co_await std::move(request);
            // Drops a reply that a later reload() has overtaken. If requests 1 and 2 are both
            // running, generation_ is 2, so the reply to request 1 is ignored even when it arrives
            // last.
            if (!Navigator::holderShown(page) || generation != page->generation_)
                co_return;
            if (!endpoint::statusTrue(reply)) {
                page->showFailure(BrowseRecords::messageOr(reply, QObject::tr("Failed to load")));
                co_return;
            }
            // install() runs inside the try block, so an std::exception thrown while the reply is
            // being read also ends in the failure view.
            page->install(reply);
        } catch (const std::exception& e) {
            // The same test as for a reply: an error from an overtaken request must not replace
            // the result of the newer one.
            if (Navigator::holderShown(page) && generation == page->generation_)
                page->showFailure(NetworkErrorHandler::friendly(e));
        }
    }
};

HomeTabPage::HomeTabPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HomeTabPage"));
    // The order of the pages matters: reload() selects the skeleton by index 0. The failure slot
    // comes second and the scroll area third.
    stack_ = new QStackedLayout(this);
    stack_->addWidget(SkeletonShapes::homeTab(1000));
    failureSlot_ = new QWidget;
    stack_->addWidget(failureSlot_);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("homeScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stack_->addWidget(scroll_);
    PullRefresh::attach(scroll_, this, [this] { refresh(); });
    // This signal can arrive before any content exists; rebuildContact() then returns at once
    // because contactSlot_ is still null.
    connect(&ResellerConfigService::instance(), &ResellerConfigService::changed, this, [this] { rebuildContact(); });
    // Loading begins from the event loop, after the constructor has returned, so the creator can
    // connect to loaded() first. With this as the timer's context, nothing runs if the page is
    // destroyed before then.
    QTimer::singleShot(0, this, [this] {
        reload();
        HomeLoads::favourites(QPointer<HomeTabPage>(this));
    });
}

namespace {
// Holds the test override. While it is empty, homeIsBrand() takes the answer from the reseller
// configuration.
std::optional<bool>& homeBrandSeam()
{
    static std::optional<bool> brand;
    return brand;
}

bool homeIsBrand()
{
    return homeBrandSeam().value_or(ResellerConfigService::instance().isBrisquel());
}
} // namespace

// Only stores the value. Content that is already built stays as it is until the next rebuild(),
// and std::nullopt hands the decision back to the configuration. The value is static, so it
// applies to all pages until it is reset.
void HomeTabPage::setBrandEditionForTesting(std::optional<bool> brand)
{
    homeBrandSeam() = brand;
}

// The day is the one written in the text; no conversion to local time takes place, so an event
// late in the evening keeps its date. Text that cannot be parsed comes back exactly as given,
// without trimming.
QString HomeTabPage::shortDate(const QString& text)
{
    if (text.isEmpty())
        return {};
    QString iso = text.trimmed();
    // Turns "YYYY-MM-DD hh:mm:ss" into the ISO form with a T. Index 10 is the character right
    // after the ten characters of the date.
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    QDate date = QDateTime::fromString(iso, Qt::ISODate).date();
    if (!date.isValid())
        date = QDate::fromString(iso, Qt::ISODate);
    if (!date.isValid())
        return text;
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Months count from 1 and the array from 0, so month 3 reads months[2], "Mar". The names are
    // fixed English text and do not follow the locale.
    return QStringLiteral("%1 %2").arg(date.day()).arg(QLatin1String(months[date.month() - 1]));
}

int HomeTabPage::categoryColumnsFor(int width)
{
    return Responsive::categoryColumns(width);
}

// Raising generation_ first makes every earlier request outdated. The stored lists and
// favouriteIds_ are kept, so hearts known from before are still there when the new content is
// built.
void HomeTabPage::reload()
{
    const quint64 generation = ++generation_;
    view_ = View::loading;
    message_.clear();
    stack_->setCurrentIndex(0);
    HomeLoads::home(QPointer<HomeTabPage>(this), generation);
}

// Empties the cache before reloading, and the order matters: a reload started earlier could be
// answered from the old entries.
void HomeTabPage::refresh()
{
    // The page goes in as a parameter and not as a capture. Parameters are copied into the
    // coroutine's frame, whereas captures belong to the temporary lambda, which is gone once this
    // statement ends while the coroutine may still be waiting.
    [](QPointer<HomeTabPage> self) -> QCoro::Task<void> {
        auto invalidate = ApiCacheService::instance().invalidateAll();
        co_await std::move(invalidate);
        if (!Navigator::holderShown(self))
            co_return;
        self->reload();
        HomeLoads::favourites(self);
    }(QPointer<HomeTabPage>(this));
}

// Also emits loaded(), so that signal means the load has ended, not that it succeeded; a listener
// has to look at view(). The view's action starts a full reload().
void HomeTabPage::showFailure(const QString& message)
{
    view_ = View::failure;
    message_ = message;
    auto* view = BrowseStateViews::failure(message, [this] { reload(); });
    BrowseStateViews::swapPage(stack_, failureSlot_, view);
    emit loaded();
}

// Replaces all six lists, so nothing from an earlier reply stays. Featured subcategories are
// stored as they come, because their templates are nested inside each record and are filtered in
// rebuild(). loaded() comes last, when the sections can already be looked up.
void HomeTabPage::install(const Json& reply)
{
    today_ = BrowseRecords::listOf(reply, "events_today");
    upcoming_ = BrowseRecords::listOf(reply, "events_upcoming");
    recent_ = TemplateGate::playableTemplates(BrowseRecords::listOf(reply, "recent_templates"));
    categories_ = BrowseRecords::listOf(reply, "categories");
    featured_ = BrowseRecords::listOf(reply, "featured_subcategories");
    // The free strips pass the same gate as the free screens: an unplayable template
    // would make a project without its graphics.
    free_ = TemplateGate::playableTemplates(BrowseRecords::listOf(reply, "free_templates"));
    view_ = View::content;
    rebuild();
    emit loaded();
}

void HomeTabPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rebuilds only if the number of category columns would change; other resizes keep the chips
    // at the size of the last rebuild. The work is put off to the event loop because rebuild()
    // deletes the scroll area's content, which should not happen in the middle of a resize.
    if (view_ == View::content && categoryColumnsFor(std::min(width(), kHomeMaxWidth)) != categoryColumnsFor(builtWidth_))
        QTimer::singleShot(0, this, [this] { rebuild(); });
}

// The name replaces any object name the widget had, and sectionNames() and section() rely on it. A
// widget whose own style sheet selects it by object name would lose that style here, so such a
// widget has to be wrapped in another one, as trainingEntry() does.
void HomeTabPage::addSection(const QString& name, QWidget* widget)
{
    widget->setObjectName(name);
    column_->addWidget(widget);
}

QStringList HomeTabPage::sectionNames() const
{
    QStringList names;
    if (!column_)
        return names;
    // isHidden() is true only for widgets hidden explicitly, so the sections are listed even while
    // the page itself is not on screen. The closing stretch has no widget and is skipped.
    for (int i = 0; i < column_->count(); ++i)
        if (QWidget* w = column_->itemAt(i)->widget(); w && !w->isHidden())
            names << w->objectName();
    return names;
}

// Searches the whole content at any depth, so it also finds hidden sections and named widgets
// inside a section. Returns null before the first rebuild().
QWidget* HomeTabPage::section(const QString& name) const
{
    return scroll_->widget() ? scroll_->widget()->findChild<QWidget*>(name) : nullptr;
}

// Builds a complete new tree beside the old one and swaps them near the end. Pointers into the old
// content become invalid here, so column_ and contactSlot_ are set anew on each run.
void HomeTabPage::rebuild()
{
    // The stacked layout sizes only its current page, so before the scroll area is first shown its
    // viewport width may be meaningless; the page's own width then counts. A page 1600 px wide
    // gives 1400.
    const int width = std::min(std::max(scroll_->viewport()->width(), this->width()), kHomeMaxWidth);
    builtWidth_ = width;
    // New content starts at the top, so the scroll position is remembered here. Without it,
    // tapping a heart far down the page would throw the user back to the start.
    const int keep = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
    auto* content = new QWidget;
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget;
    inner->setMaximumWidth(kHomeMaxWidth);
    outer->addWidget(inner);
    column_ = new QVBoxLayout(inner);
    column_->setContentsMargins(24, 8, 24, 24);
    column_->setSpacing(10);
    addSection(QStringLiteral("search"), new SearchBox(tr("Search templates, categories..."), QMargins(0, 0, 0, 0)));
    // An empty placeholder that fixes the section's position in the column. rebuildContact() fills
    // it below and can later refill it alone, leaving the other sections untouched.
    contactSlot_ = new QWidget;
    addSection(QStringLiteral("contact"), contactSlot_);
    const bool brand = homeIsBrand();
    if (!brand)
        addSection(QStringLiteral("training"), trainingEntry());
    if (!AuthService::instance().roles().isReporter()) {
        TemplateRecords wide, others;
        // Splits the free templates by shape: those classed "16:9" go to the first strip,
        // everything else to the second. Each keeps the order of the reply.
        for (const TemplateRecord& r : free_)
            (SizeClassifier::homeClass(SizeClassifier::aspectOfRecord(*r)) == QLatin1String("16:9") ? wide : others)
                .push_back(r);
        // Takes the list by value, so shortening it leaves the caller's list whole. A list of 14
        // yields its first 10, one of 6 stays as it is.
        const auto firstTen = [](TemplateRecords list) {
            if (list.size() > 10)
                list.resize(10);
            return list;
        };
        if (!wide.empty()) {
            addSection(QStringLiteral("freeWideHeader"),
                       BrowseStateViews::sectionHeader(BrowseIcons::Line::gift, tr("Free 16:9"), std::nullopt, [this] {
                           TemplateUse::openAndForward(this, new FreeTemplatesScreen(FreeTemplatesScreen::Variant::wideOnly),
                                                       false);
                       }));
            addSection(QStringLiteral("freeWide"), templateStrip(firstTen(wide), true));
        }
        if (!others.empty()) {
            addSection(QStringLiteral("freeOthersHeader"),
                       BrowseStateViews::sectionHeader(BrowseIcons::Line::giftOutline, tr("More Free Templates"),
                                                       std::nullopt, [this] {
                                                           TemplateUse::openAndForward(
                                                               this,
                                                               new FreeTemplatesScreen(
                                                                   FreeTemplatesScreen::Variant::othersOnly),
                                                               false);
                                                       }));
            addSection(QStringLiteral("freeOthers"), templateStrip(firstTen(others), true));
        }
    }
    const ThemeColors& c = AppTheme::current().colors;
    // One header serves both event groups and appears if either has entries; each group then adds
    // its own label and strip.
    if (!today_.empty() || !upcoming_.empty()) {
        addSection(QStringLiteral("eventsHeader"), BrowseStateViews::sectionHeader(BrowseIcons::Line::bolt, tr("Events")));
        if (!today_.empty()) {
            auto* label = BrowseStateViews::centredText(tr("TODAY"), 11, 1.0, true);
            label->setAlignment(Qt::AlignLeft);
            // A deeper red than the event accents: small bold text needs 4.5:1 on the page.
            ThemedStyle::set(label, QStringLiteral("color: #c62828;"));
            addSection(QStringLiteral("todayLabel"), label);
            addSection(QStringLiteral("eventsToday"), eventStrip(today_));
        }
        if (!upcoming_.empty()) {
            auto* label = BrowseStateViews::centredText(tr("UPCOMING"), 11, 1.0, true);
            label->setAlignment(Qt::AlignLeft);
            label->setStyleSheet(QStringLiteral("color: %1;").arg(c.primary.name()));
            addSection(QStringLiteral("upcomingLabel"), label);
            addSection(QStringLiteral("eventsUpcoming"), eventStrip(upcoming_));
        }
    }
    if (!recent_.empty()) {
        addSection(QStringLiteral("recentHeader"), BrowseStateViews::sectionHeader(BrowseIcons::Line::clock, tr("Recent")));
        addSection(QStringLiteral("recent"), templateStrip(recent_, false));
    }
    if (!categories_.empty()) {
        addSection(QStringLiteral("categoriesHeader"),
                   BrowseStateViews::sectionHeader(BrowseIcons::Line::folder, tr("Categories")));
        addSection(QStringLiteral("categories"), categoryGrid(width - 48));
    }
    for (size_t i = 0; i < featured_.size(); ++i) {
        const TemplateRecord& f = featured_[i];
        const qint64 id = BrowseRecords::idOf(*f);
        const QString name = BrowseRecords::text(*f, "name");
        // The index makes the names unique ("featuredHeader0", "featured0"), which section() needs
        // in order to find the right one. id and name are captured by value because the tap comes
        // long after this loop, when featured_ may hold another reply.
        addSection(QStringLiteral("featuredHeader%1").arg(i),
                   BrowseStateViews::sectionHeader(BrowseIcons::Line::sparkle, name, std::nullopt, [this, id, name] {
                       SubcategoryScreenArgs args;
                       args.id = id;
                       args.name = name;
                       TemplateUse::openAndForward(this, new SubcategoryTemplatesScreen(args), false);
                   }));
        // The gate can remove every template of a subcategory. Its header then stays and can still
        // be tapped, with a short note in place of the strip.
        const TemplateRecords playable = TemplateGate::playableTemplates(BrowseRecords::listOf(*f, "templates"));
        if (playable.empty())
            addSection(QStringLiteral("featured%1").arg(i), BrowseStateViews::centredText(tr("No templates yet"), 13, 0.6));
        else
            addSection(QStringLiteral("featured%1").arg(i), templateStrip(playable, false));
    }
    if (today_.empty() && upcoming_.empty() && recent_.empty() && categories_.empty() && featured_.empty())
        addSection(QStringLiteral("nothing"), BrowseStateViews::empty(BrowseIcons::Line::folder, tr("Nothing here yet"), 64));
    column_->addStretch(1);
    // takeWidget() hands ownership of the old content to the caller, so deleting it frees all old
    // sections and cards. On the first run it returns null, and deleting null does nothing.
    delete scroll_->takeWidget();
    scroll_->setWidget(content);
    rebuildContact();
    stack_->setCurrentWidget(scroll_);
    // The scroll range is known only after the new content has been laid out; setting the value
    // right now could clamp it to a shorter range. If the new content is shorter, the scroll bar
    // limits the value itself.
    QTimer::singleShot(0, this, [this, keep] { scroll_->verticalScrollBar()->setValue(keep); });
}

// Picks one of four outcomes in this order: hidden for the brand edition, the support card if it
// has something to show, the error card if the last load failed, otherwise hidden. Contacts that
// can be shown therefore win over a recorded error. A hidden slot also drops out of
// sectionNames().
void HomeTabPage::rebuildContact()
{
    if (!contactSlot_)
        return;
    // The old layout has to go first, because a widget that still has one does not accept another.
    // Deleting a layout does not delete the widgets it arranged, hence the loop that follows.
    delete contactSlot_->layout();
    for (QWidget* child : contactSlot_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
    auto* l = new QVBoxLayout(contactSlot_);
    l->setContentsMargins(0, 0, 0, 0);
    ResellerConfigService& config = ResellerConfigService::instance();
    if (homeIsBrand()) {
        contactSlot_->hide();
        return;
    }
    ResellerSupportCard::Options options;
    options.title = tr("Need help? Contact support");
    auto* card = new ResellerSupportCard(options);
    if (!card->isEmpty()) {
        l->addWidget(card);
        contactSlot_->show();
        return;
    }
    // The card was created only to ask whether it is empty. It never got a parent, so it must be
    // deleted by hand.
    delete card;
    if (config.lastError()) {
        l->addWidget(contactErrorCard());
        contactSlot_->show();
        return;
    }
    contactSlot_->hide();
}

// Shows the state of the service at the moment the card is built. It does not update itself;
// rebuildContact() has to replace it when that state changes.
QWidget* HomeTabPage::contactErrorCard()
{
    const ThemeColors& c = AppTheme::current().colors;
    ResellerConfigService& config = ResellerConfigService::instance();
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("contactErrorCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#contactErrorCard { background: %1; border-radius: 14px; }")
                            .arg(c.errorContainer.name()));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 14, 10);
    auto* icon = new QLabel;
    icon->setPixmap(BrowseIcons::line(BrowseIcons::Line::support, 28, c.onErrorContainer));
    row->addWidget(icon);
    auto* lines = new QVBoxLayout;
    // Falls back to the present time if the service has no time for the error, so the last line
    // always carries a date.
    const QDateTime at = config.lastErrorAt().value_or(QDateTime::currentDateTime()).toLocalTime();
    const QString texts[] = {tr("Support details could not load"), config.lastError().value_or(QString()),
                             QStringLiteral("App %1 · %2").arg(ApiService::appVersion(),
                                                               at.toString(QStringLiteral("dd-MM-yyyy HH:mm")))};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(texts[i]);
        label->setObjectName(QStringLiteral("contactErrorLine%1").arg(i));
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color: %1; %2").arg(c.onErrorContainer.name(),
                                                                 i == 0 ? QStringLiteral("font-weight: 600;") : QString()));
        lines->addWidget(label);
    }
    row->addLayout(lines, 1);
    // During a running attempt the button has no text, is disabled and carries a spinner, so a
    // second attempt cannot be started from it.
    auto* retry = BrowseStateViews::pillButton(config.isLoading() ? QString() : tr("Retry"));
    retry->setObjectName(QStringLiteral("contactRetry"));
    retry->setEnabled(!config.isLoading());
    if (config.isLoading()) {
        auto* spin = new Spinner(16, 2, retry);
        spin->move(12, 8);
        retry->setMinimumWidth(40);
    }
    // The handler captures nothing from the page, so the attempt can go on after the page or this
    // button is gone. It does not touch the card either; that is left to the configuration's
    // changed signal or the next rebuild().
    connect(retry, &QPushButton::clicked, this, [] {
        [] () -> QCoro::Task<void> {
            auto attempt = ResellerConfigService::instance().retryNow();
            co_await std::move(attempt); // failures are recorded by the service
        }();
    });
    row->addWidget(retry);
    return card;
}

QWidget* HomeTabPage::trainingEntry()
{
    const ThemeColors& c = AppTheme::current().colors;
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("trainingRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(QStringLiteral("#trainingRow { background: %1; border-radius: 12px; }")
                           .arg(c.surfaceContainerHigh.name()));
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(14, 8, 14, 8);
    auto* icon = new QLabel;
    icon->setPixmap(BrowseIcons::line(BrowseIcons::Line::play, 24, c.primary));
    l->addWidget(icon);
    // The caption carries both languages in one literal and does not pass through tr(), so it
    // reads the same in every interface language.
    auto* text = new QLabel(QStringLiteral("Training Video / ट्रेनिंग वीडियो"));
    text->setObjectName(QStringLiteral("trainingText"));
    QFont f = text->font();
    f.setPixelSize(15);
    text->setFont(f);
    l->addWidget(text, 1);
    auto* chevron = new QLabel;
    chevron->setPixmap(BrowseIcons::chevron(18, c.onSurfaceVariant, true));
    l->addWidget(chevron);
    // The TapArea around the row receives the section name from addSection(), so the row keeps the
    // object name its style sheet selects.
    return new TapArea(row, [this] { TemplateUse::openAndForward(this, new HowToUseScreen, false); });
}

// Used for the free, recent and featured strips; the free flag only adds the badge to each card.
QWidget* HomeTabPage::templateStrip(const TemplateRecords& templates, bool free)
{
    std::vector<QWidget*> cards;
    for (const TemplateRecord& r : templates) {
        TemplateCard::Options o;
        o.imageUrl = Env::fileUrl(BrowseRecords::text(*r, "image_path"));
        o.onTap = [this, r] {
            TemplateUsePolicy policy;
            policy.open = TemplateUsePolicy::OpenEditor::pushOnTop;
            policy.progressDialog = true;
            TemplateUse::useTemplate(this, r, policy);
        };
        // The heart is fixed when the card is created, which is why a change in favouriteIds_
        // becomes visible only through rebuild().
        o.isFavourite = favouriteIds_.count(BrowseRecords::text(*r, "id")) > 0;
        o.onFavouriteTap = [this, r] { toggleFavourite(r); };
        o.subcategoryId = BrowseRecords::optText(*r, "subcategory_id");
        o.subcategoryName = BrowseRecords::optText(*r, "subcategory_name");
        o.showFreeBadge = free;
        // The width follows the template's aspect ratio at a height of 176, within limits. A
        // square gives 176, a 16:9 template would need about 313 and is held to 280, and a 9:16
        // one would need 99 and is widened to 120.
        const double w = std::clamp(SizeClassifier::aspectOfRecord(*r) * 176, 120.0, 280.0);
        cards.push_back(new GlassMoldCard(w, 176, new TemplateCard(o)));
    }
    return homeStrip(std::move(cards), 214);
}

QWidget* HomeTabPage::eventStrip(const TemplateRecords& events)
{
    std::vector<QWidget*> cards;
    for (const TemplateRecord& e : events)
        cards.push_back(homeEventCard(Env::fileUrl(BrowseRecords::text(*e, "image_path")),
                                      BrowseRecords::text(*e, "name"), shortDate(BrowseRecords::text(*e, "event_date"))));
    return homeStrip(std::move(cards), 130 + 16);
}

QWidget* HomeTabPage::categoryGrid(int width)
{
    const int columns = categoryColumnsFor(width);
    const int gap = Responsive::gridSpacing(width);
    // The gaps between the columns are taken off before dividing: 4 columns have 3 gaps. The floor
    // of 60 keeps the chips usable, and the width positive, on a very narrow page.
    const double chipW = std::max(60.0, (width - 48.0 - (columns - 1) * gap) / columns);
    auto* grid = new QWidget;
    auto* g = new QGridLayout(grid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(gap);
    int i = 0;
    for (const TemplateRecord& category : categories_) {
        auto* chip = new GlassCategoryChip(chipW, 64, Env::fileUrl(BrowseRecords::text(*category, "image_path")),
                                           BrowseRecords::text(*category, "name"));
        // Chips fill the grid row by row. With 4 columns, chip 5 lands in row 1, column 1,
        // counting from 0.
        g->addWidget(new TapArea(chip, [this, category] {
                         CategoryScreenArgs args;
                         args.categoryId = BrowseRecords::idOf(*category);
                         args.categoryName = BrowseRecords::text(*category, "name");
                         args.subcategories = BrowseRecords::listOf(*category, "subcategories");
                         TemplateUse::openAndForward(this, new CategoryDetailScreen(args), false);
                     }),
                     i / columns, i % columns, Qt::AlignLeft);
        ++i;
    }
    return grid;
}

// The callback receives the id and its new state, updates the set and rebuilds everything, because
// the same template can appear in several strips and each of its hearts must agree. The scroll
// position survives, as rebuild() restores it.
void HomeTabPage::toggleFavourite(TemplateRecord record)
{
    TemplateUse::toggleFavourite(this, std::move(record), [this](const QString& id, bool now) {
        if (now)
            favouriteIds_.insert(id);
        else
            favouriteIds_.erase(id);
        rebuild();
    });
}
