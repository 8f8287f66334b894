/*
 * Shows the templates for one canvas size: a search field, quick actions, a row for the last used
 * subcategory and a grid of categories. reload() takes a new generation number and starts
 * PickerLoads::load(), which ends in install() or showFailure(); install() draws the page while
 * the recent row still shows placeholders, and a second request fills that row. redraw() rebuilds
 * the list from the stored fields when these, the search text or the width change. Replies
 * carrying an older generation number, or arriving when the screen is no longer shown, are
 * dropped. Pages opened from here receive the size and pickMode_.
 */
#include "app/screens/template_picker_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/config/responsive.h"
#include "app/models/project_model.h"
#include "app/screens/category_detail_screen.h"
#include "app/screens/favourite_templates_page.h"
#include "app/screens/my_templates_page.h"
#include "app/widgets/navigator.h"
#include "app/screens/subcategory_templates_screen.h"
#include "app/screens/template_use.h"
#include "app/services/api_cache_service.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_helpers.h"
#include "app/services/network_error_handler.h"
#include "app/services/project_service.h"
#include "app/services/template_converter.h"
#include "app/services/user_roles.h"
#include "app/models/browse_records.h"
#include "app/widgets/reported_task.h"
#include "app/models/size_classifier.h"
#include "app/models/template_gate.h"
#include "app/widgets/browse_state_views.h"
#include "app/widgets/cached_image.h"
#include "app/widgets/glass_mold_card.h"
#include "app/widgets/h_scroll_strip.h"
#include "app/widgets/pull_refresh.h"
#include "app/widgets/skeleton_loader.h"
#include "app/widgets/skeleton_shapes.h"
#include "app/widgets/tap_area.h"
#include "app/widgets/template_card.h"

using Json = nlohmann::ordered_json;

namespace {
using PickerRecentSub = std::optional<std::pair<qint64, QString>>;

// A category is listed when one of its subcategories has templates (an integer count
// above zero; a count sent as text does not count).
bool pickerCategoryHasTemplates(const Json& category)
{
    for (const TemplateRecord& sub : BrowseRecords::listOf(category, "subcategories")) {
        const auto it = sub->find("template_count");
        if (it != sub->end() && it->is_number_integer() && it->get<qint64>() > 0)
            return true;
    }
    return false;
}

// Walks the projects and their steps in the order given and returns the first template source with
// both a subcategory id and a name. A source without a name is passed over, because the row needs
// it for its heading.
PickerRecentSub pickerRecentFromProjects(const std::vector<ProjectModel>& projects)
{
    for (const ProjectModel& project : projects)
        for (const StepData& step : project.steps) {
            const Json& source = step.templateSource;
            if (!source.is_object() || !source.contains("subcategory_id"))
                continue;
            const QString name = BrowseRecords::text(source, "subcategory_name");
            if (!name.isEmpty())
                return std::make_pair(BrowseRecords::idOf(source, "subcategory_id"), name);
        }
    return std::nullopt;
}

// A quick action box: a gradient, a white icon and a one-line white label. Each end of
// the gradient is deepened (hue and chroma kept) as far as the white words need to read
// at 4.5:1 on it; the blend between two such ends reads at least as well.
class PickerQuickAction : public QWidget {
public:
    PickerQuickAction(QString label, QPixmap icon, QColor from, QColor to)
        : label_(std::move(label)), icon_(std::move(icon)), from_(AppTheme::readableOn(from, Qt::white, 4.5)),
          to_(AppTheme::readableOn(to, Qt::white, 4.5))
    {
        setFixedHeight(44);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().topRight());
        g.setColorAt(0, from_);
        g.setColorAt(1, to_);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()), 12, 12);
        QFont f = font();
        f.setPixelSize(13);
        f.setBold(true);
        p.setFont(f);
        const int textW = QFontMetrics(f).horizontalAdvance(label_);
        // The icon (20) and the gap (6) make up the 26, and the group is centred: at width 200
        // with a text of 80 it starts at (200 - 80 - 26) / 2 = 47 and the words at 73.
        const int x = (width() - textW - 26) / 2;
        p.drawPixmap(QPoint(x, (height() - 20) / 2), icon_);
        p.setPen(Qt::white);
        p.drawText(QRect(x + 26, 0, width() - x - 26, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(label_, Qt::ElideRight, width() - x - 30));
    }

private:
    QString label_;
    QPixmap icon_;
    QColor from_, to_;
};
} // namespace

// The coroutines are static and take the screen as a QPointer, since it can be destroyed while
// they wait. They set its fields directly, after checking that it is still shown and that the
// generation is current.
struct PickerLoads {
    // Prefers the stored record of the last subcategory and reads through the projects only
    // without one. A std::exception on the way counts as no recent subcategory, so it cannot turn
    // the whole page into a failure.
    static QCoro::Task<PickerRecentSub> findLastUsed()
    {
        try {
            if (const std::optional<Json> record = TemplateConverter::loadRecentSubcategory())
                co_return std::make_pair(BrowseRecords::idOf(*record), BrowseRecords::text(*record, "name"));
            auto projects = ProjectService::loadAllProjects();
            const std::vector<ProjectModel> all = co_await std::move(projects);
            co_return pickerRecentFromProjects(all);
        } catch (const std::exception&) {
            co_return std::nullopt;
        }
    }

    static QCoro::Task<void> load(QPointer<TemplatePickerScreen> screen, quint64 generation)
    {
        try {
            const bool reporter = AuthService::instance().roles().isReporter();
            auto categories = reporter ? AuthService::instance().getPublicCategories()
                                       : ApiCacheService::instance().getCategories();
            // Started before the first co_await so that both lookups are under way together; the
            // list appears only once both have finished.
            auto last = findLastUsed();
            const Json reply = co_await std::move(categories);
            const PickerRecentSub recent = co_await std::move(last);
            // Both waits are over, and the screen may have been closed or reloaded meanwhile.
            // holderShown() is asked first, so generation_ is read only from a screen it has
            // accepted.
            if (!Navigator::holderShown(screen) || generation != screen->generation_)
                co_return;
            if (!endpoint::statusTrue(reply)) {
                screen->showFailure(QObject::tr("Failed to load data"));
                co_return;
            }
            TemplateRecords kept;
            for (const TemplateRecord& c : BrowseRecords::listOf(reply, "categories"))
                if (pickerCategoryHasTemplates(*c))
                    kept.push_back(c);
            // install() has to come first: it sets recentLoading_, which recentTemplates() clears
            // when it ends, and that request is not awaited here. The other way round, a quick
            // reply could leave the placeholders standing.
            screen->install(std::move(kept), recent);
            if (recent)
                recentTemplates(screen, generation, recent->first);
        } catch (const std::exception& e) {
            if (Navigator::holderShown(screen) && generation == screen->generation_)
                screen->showFailure(NetworkErrorHandler::friendly(e));
        }
    }

    // Keeps only playable templates of exactly the screen's size. A failed request, a reply
    // without success and a reply with no matching size all end alike: an empty list, which takes
    // the row away.
    static QCoro::Task<void> recentTemplates(QPointer<TemplatePickerScreen> screen, quint64 generation, qint64 id)
    {
        TemplateRecords kept;
        try {
            auto request = AuthService::instance().roles().isReporter()
                               ? AuthService::instance().getTemplatesBySubcategoryPublic(id)
                               : ApiCacheService::instance().getTemplatesBySubcategory(id);
            const Json reply = co_await std::move(request);
            if (endpoint::statusTrue(reply)) {
                // The screen may be gone after the wait; the zeros then only fill the comparison,
                // since the check below discards the result.
                const SizeClassifier::SizeRecord wanted{QString::number(screen ? screen->size_.width : 0),
                                                        QString::number(screen ? screen->size_.height : 0)};
                for (const TemplateRecord& r : TemplateGate::playableTemplates(BrowseRecords::listOf(reply, "templates")))
                    if (SizeClassifier::extractSize(*r) == wanted)
                        kept.push_back(r);
            }
        } catch (const std::exception&) {
            kept.clear(); // the row goes away without a message
        }
        // Checked after a failure too, so an old request cannot hide the row of a newer load.
        if (!Navigator::holderShown(screen) || generation != screen->generation_)
            co_return;
        screen->recentTemplates_ = kept;
        screen->recentLoading_ = false;
        // install() set this to true for the placeholders; with nothing found it drops to false
        // and redraw() leaves the row out.
        screen->showRecent_ = !kept.empty();
        screen->redraw();
        emit screen->recentLoaded();
    }
};

TemplatePickerScreen::TemplatePickerScreen(const ProjectTypeConfig& size, bool pickMode, std::optional<QString> title,
                                           QWidget* parent)
    : QWidget(parent), size_(size), pickMode_(pickMode)
{
    setObjectName(QStringLiteral("templatePickerScreen"));
    const QString ratio = ratioLabel(size.width, size.height);
    title_ = title ? *title + QStringLiteral("  ") + ratio
                   : (pickMode ? tr("Add Step") : tr("Templates")) + QStringLiteral("  ") + ratio;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(BrowseStateViews::topBar(this, title_));
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("categorySearch"));
    search_->setPlaceholderText(tr("Search categories..."));
    search_->setClearButtonEnabled(true);
    search_->setFixedHeight(38);
    search_->setProperty("compact", true);
    search_->setMaximumWidth(700);
    search_->addAction(QIcon(BrowseIcons::line(BrowseIcons::Line::search, 18,
                                               AppTheme::current().colors.onSurfaceVariant)),
                       QLineEdit::LeadingPosition);
    connect(search_, &QLineEdit::textChanged, this, [this] { redraw(); });
    for (QWidget* w : {static_cast<QWidget*>(search_), quickActions()}) {
        // At most 700 wide, centred.
        auto* row = new QHBoxLayout;
        row->setContentsMargins(14, 0, 14, 0);
        row->addStretch(1);
        row->addWidget(w, 100);
        row->addStretch(1);
        layout->addLayout(row);
    }
    stack_ = new QStackedLayout;
    layout->addLayout(stack_, 1);
    // The skeleton must be the first page added: reload() brings it up by index 0.
    stack_->addWidget(SkeletonShapes::templateList());
    // Blank until showFailure() and redraw() swap a real view into these two slots.
    failureSlot_ = new QWidget;
    stack_->addWidget(failureSlot_);
    emptySlot_ = new QWidget;
    stack_->addWidget(emptySlot_);
    list_ = new QScrollArea;
    list_->setObjectName(QStringLiteral("pickerList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list waits behind the loading page at a stale width; its first real width lays
    // the cards out again.
    list_->viewport()->installEventFilter(this);
    stack_->addWidget(list_);
    PullRefresh::attach(list_, this, [this] { refresh(); });
    // Deferred to the event loop, so the caller can connect to loaded() and place the screen
    // before the first request starts.
    QTimer::singleShot(0, this, &TemplatePickerScreen::reload);
}

// A size without a class is shown by its numbers: if 1000 by 700 has none, the label is
// "1000x700".
QString TemplatePickerScreen::ratioLabel(int width, int height)
{
    const QString cls = sizeFilterLabel(width, height);
    return cls.isEmpty() ? QStringLiteral("%1x%2").arg(width).arg(height) : cls;
}

QString TemplatePickerScreen::sizeFilterLabel(int width, int height)
{
    return SizeClassifier::classOfSize({QString::number(width), QString::number(height)});
}

int TemplatePickerScreen::categoryColumnsFor(int width)
{
    return Responsive::categoryColumns(width);
}

// The raised number makes every load still running outdated. The recent fields are reset here
// because install() sets them only when there is a recent subcategory; the search text and the old
// categories stay.
void TemplatePickerScreen::reload()
{
    const quint64 generation = ++generation_;
    view_ = View::loading;
    message_.clear();
    recentTemplates_.clear();
    recentLoading_ = false;
    showRecent_ = false;
    stack_->setCurrentIndex(0);
    PickerLoads::load(QPointer<TemplatePickerScreen>(this), generation);
}

void TemplatePickerScreen::refresh()
{
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // while the lambda object is gone at the end of the statement, with the coroutine possibly
    // still waiting. The cache is emptied before reload(), or the old reply could come back.
    [](QPointer<TemplatePickerScreen> self) -> QCoro::Task<void> {
        auto invalidate = ApiCacheService::instance().invalidateAll();
        co_await std::move(invalidate);
        if (Navigator::holderShown(self))
            self->reload();
    }(QPointer<TemplatePickerScreen>(this));
}

void TemplatePickerScreen::showFailure(const QString& message)
{
    // Set first, so that redraw() leaves the failure page alone when the user types or the window
    // is resized. loaded() is emitted below as well: it means that the load has ended, not that it
    // worked.
    view_ = View::failure;
    message_ = message;
    auto* view = BrowseStateViews::failure(message, [this] { reload(); });
    BrowseStateViews::swapPage(stack_, failureSlot_, view);
    emit loaded();
}

void TemplatePickerScreen::install(TemplateRecords categories, std::optional<std::pair<qint64, QString>> recent)
{
    categories_ = std::move(categories);
    // Without a recent subcategory the flags keep the values reload() gave them, and the row stays
    // away.
    if (recent) {
        recentId_ = recent->first;
        recentName_ = recent->second;
        showRecent_ = true;
        recentLoading_ = true;
    }
    view_ = View::list;
    redraw();
    emit loaded();
}

// Matches any part of the name, ignoring case and outer blanks: " NEWS " finds "Sports news". The
// order of the reply is kept.
TemplateRecords TemplatePickerScreen::filteredCategories() const
{
    const QString needle = search_->text().trimmed().toLower();
    if (needle.isEmpty())
        return categories_;
    TemplateRecords out;
    for (const TemplateRecord& c : categories_)
        if (BrowseRecords::text(*c, "name").toLower().contains(needle))
            out.push_back(c);
    return out;
}

bool TemplatePickerScreen::recentRowShown() const
{
    return search_->text().trimmed().isEmpty() && (showRecent_ || !recentTemplates_.empty());
}

void TemplatePickerScreen::redraw()
{
    // View::empty is let through, so clearing the search brings the list back from the empty page.
    if (view_ == View::loading || view_ == View::failure)
        return;
    const TemplateRecords shown = filteredCategories();
    if (shown.empty() && !recentRowShown()) {
        view_ = View::empty;
        auto* blank = BrowseStateViews::pillButton(tr("Start Blank"));
        blank->setObjectName(QStringLiteral("startBlank"));
        connect(blank, &QPushButton::clicked, this, &TemplatePickerScreen::startBlank);
        QWidget* view = BrowseStateViews::empty(BrowseIcons::Line::folder,
                                                search_->text().trimmed().isEmpty()
                                                    ? tr("No templates available")
                                                    : tr("No categories match your search"),
                                                44, QString(), blank);
        BrowseStateViews::swapPage(stack_, emptySlot_, view);
        return;
    }
    view_ = View::list;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(8);
    if (recentRowShown())
        column->addWidget(recentRow());
    if (!shown.empty()) {
        column->addWidget(BrowseStateViews::sectionHeader(BrowseIcons::Line::folder, tr("All Categories")));
        // Remembered so that eventFilter() can tell a real change of width from a resize that ends
        // at the same one. It is at least 1, so the grid is never laid out for a width of zero.
        gridWidth_ = std::max(1, list_->viewport()->width());
        column->addWidget(categoryGrid(gridWidth_));
    }
    column->addStretch(1);
    // takeWidget() hands the old content over instead of deleting it, and gives null on the first
    // run, which delete accepts.
    delete list_->takeWidget();
    list_->setWidget(content);
    stack_->setCurrentWidget(list_);
}

bool TemplatePickerScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Redrawing at once would replace the content in the midst of the scroll area's own resize, so
    // it waits for the event loop. The event is passed on, not consumed.
    if (list_ && watched == list_->viewport() && event->type() == QEvent::Resize && view_ == View::list
        && list_->viewport()->width() != gridWidth_)
        QTimer::singleShot(0, this, [this] { redraw(); });
    return QWidget::eventFilter(watched, event);
}

void TemplatePickerScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The category cards follow the width of the list.
    QTimer::singleShot(0, this, [this] { redraw(); });
}

QWidget* TemplatePickerScreen::quickActions()
{
    auto* row = new QWidget;
    row->setMaximumWidth(700);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    const auto add = [&](const QString& name, const QString& label, BrowseIcons::Line icon, QColor a, QColor b,
                         std::function<void()> action) {
        auto* box = new PickerQuickAction(label, BrowseIcons::line(icon, 20, Qt::white), a, b);
        auto* tap = new TapArea(box, std::move(action));
        tap->setObjectName(name);
        l->addWidget(tap, 1);
    };
    add(QStringLiteral("quickBlank"), tr("Intro / Outro"), BrowseIcons::Line::play, QColor(0x5b, 0x6c, 0xf0),
        QColor(0x8a, 0x5c, 0xf6), [this] { startBlank(); });
    add(QStringLiteral("quickFavourites"), tr("Favourites"), BrowseIcons::Line::sparkle, QColor(0xf0, 0x4e, 0x7c),
        QColor(0xf5, 0x8a, 0x5c), [this] { openFavourites(); });
    add(QStringLiteral("quickMyFrames"), tr("My Frames"), BrowseIcons::Line::folder, QColor(0x14, 0x9c, 0x8c),
        QColor(0x3c, 0xb8, 0x5c), [this] { openMyFrames(); });
    return row;
}

QWidget* TemplatePickerScreen::recentRow()
{
    const ThemeColors& c = AppTheme::current().colors;
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("recentRow"));
    auto* l = new QVBoxLayout(row);
    l->setContentsMargins(14, 0, 14, 0);
    l->addWidget(BrowseStateViews::sectionHeader(BrowseIcons::Line::history,
                                                 tr("Recent") + QStringLiteral("  ·  ") + recentName_, std::nullopt,
                                                 [this] { openRecentSubcategory(); }));
    std::vector<QWidget*> cards;
    if (recentLoading_) {
        for (int i = 0; i < 5; ++i)
            cards.push_back(new SkeletonLoader(new SkeletonBox(84, 162, 12)));
    } else {
        for (const TemplateRecord& r : recentTemplates_) {
            TemplateCard::Options o;
            o.imageUrl = Env::fileUrl(BrowseRecords::text(*r, "image_path"));
            o.subcategoryId = QString::number(recentId_);
            o.subcategoryName = recentName_;
            TemplateUsePolicy policy;
            policy.pickMode = pickMode_;
            // The record is captured by value: reload() clears recentTemplates_ while the old
            // cards still exist behind the loading page.
            o.onTap = [this, r, policy] { TemplateUse::useTemplate(this, r, policy); };
            // The width follows from the aspect at height 162, kept between 120 and 280: a square
            // gives 162, 16:9 gives 288 and is cut to 280, 9:16 gives about 91 and is raised to
            // 120.
            const double w = std::clamp(SizeClassifier::aspectOfRecord(*r) * 162, 120.0, 280.0);
            cards.push_back(new GlassMoldCard(w, 162, new TemplateCard(o)));
        }
    }
    auto* strip = new HScrollStrip(std::move(cards), -1, c.onSurface, c.surfaceContainerHigh);
    // The height is the same for placeholders and cards, so the grid below does not move when the
    // templates arrive.
    strip->setFixedHeight(204);
    l->addWidget(strip);
    return row;
}

QWidget* TemplatePickerScreen::categoryGrid(int width)
{
    const int columns = categoryColumnsFor(width);
    const int gap = Responsive::gridSpacing(width);
    // 28 is the two side margins of 14. With width 360, two columns and a gap of 12, each card
    // gets (360 - 28 - 12) / 2 = 160. The division rounds down, so the cards fit the row.
    const int cardW = std::max(1, (width - 28 - (columns - 1) * gap) / columns);
    const ThemeColors& c = AppTheme::current().colors;
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("categoryGrid"));
    grid->setProperty("columns", columns);
    grid->setProperty("gap", gap);
    auto* g = new QGridLayout(grid);
    g->setContentsMargins(14, 0, 14, 0);
    g->setSpacing(gap);
    int i = 0;
    for (const TemplateRecord& category : filteredCategories()) {
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("categoryCard"));
        card->setAttribute(Qt::WA_StyledBackground);
        // The id selector keeps the background and the rounding off the labels inside the card.
        card->setStyleSheet(QStringLiteral("#categoryCard { background: %1; border-radius: 12px; }")
                                .arg(c.surfaceContainerHigh.name()));
        card->setFixedSize(cardW, 64);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(0, 0, 10, 0);
        // Both branches fill the same 64x64 square, so the names line up whether or not a category
        // has a picture.
        if (const std::optional<QString> url = Env::fileUrl(BrowseRecords::text(*category, "image_path"))) {
            auto* image = new CachedImage(*url, CachedImage::Fit::cover);
            image->setFixedSize(64, 64);
            row->addWidget(image);
        } else {
            auto* icon = new QLabel;
            icon->setFixedSize(64, 64);
            icon->setAlignment(Qt::AlignCenter);
            icon->setPixmap(BrowseIcons::category(28, c.primary));
            row->addWidget(icon);
        }
        auto* name = new QLabel(BrowseRecords::text(*category, "name"));
        name->setWordWrap(true);
        name->setMaximumHeight(40);
        row->addWidget(name, 1);
        auto* chevron = new QLabel;
        chevron->setPixmap(BrowseIcons::chevron(16, c.onSurfaceVariant, true));
        row->addWidget(chevron);
        // Cards fill the grid row by row: with three columns, card 5 goes to row 1, column 2. The
        // record is copied into the action, which runs long after this loop.
        g->addWidget(new TapArea(card, [this, category] { openCategory(category); }), i / columns, i % columns);
        ++i;
    }
    g->setColumnStretch(columns, 1); // fewer cards than columns stay on the left
    return grid;
}

// Puts a top bar above content that is opened as a page of its own, as My Frames and Favourites
// are. The size label is added only when the size has a class.
QWidget* TemplatePickerScreen::wrapperPage(const QString& title, QWidget* content)
{
    const QString label = sizeFilterLabel(size_.width, size_.height);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pickerWrapperPage"));
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(BrowseStateViews::topBar(page, label.isEmpty() ? title : title + QStringLiteral("  ") + label));
    l->addWidget(content, 1);
    return page;
}

void TemplatePickerScreen::startBlank()
{
    TemplateUsePolicy policy;
    policy.pickMode = pickMode_;
    // The progress dialog is asked for only when the screen is used on its own, not in pick mode.
    policy.progressDialog = !pickMode_;
    runReported(TemplateUse::startBlank(this, size_, policy), this, "TemplatePicker");
}

void TemplatePickerScreen::openCategory(const TemplateRecord& category)
{
    CategoryScreenArgs args;
    args.categoryId = BrowseRecords::idOf(*category);
    args.categoryName = BrowseRecords::text(*category, "name");
    // The subcategories come from the record already loaded and go over unfiltered, including
    // those without templates.
    args.subcategories = BrowseRecords::listOf(*category, "subcategories");
    args.lockWidth = size_.width;
    args.lockHeight = size_.height;
    args.pickMode = pickMode_;
    TemplateUse::openAndForward(this, new CategoryDetailScreen(args), pickMode_);
}

void TemplatePickerScreen::openRecentSubcategory()
{
    SubcategoryScreenArgs args;
    // Set by install(); the row that leads here is drawn only after that.
    args.id = recentId_;
    args.name = recentName_;
    args.width = size_.width;
    args.height = size_.height;
    args.pickMode = pickMode_;
    TemplateUse::openAndForward(this, new SubcategoryTemplatesScreen(args), pickMode_);
}

void TemplatePickerScreen::openMyFrames()
{
    MyTemplatesPageOptions options;
    options.sizeLabel = sizeFilterLabel(size_.width, size_.height);
    options.pickMode = pickMode_;
    // The label may be empty for a size without a class; the lock carries the exact size in either
    // case.
    options.sizeLock = QSize(size_.width, size_.height);
    TemplateUse::openAndForward(this, wrapperPage(tr("My Frames"), new MyTemplatesPage(options)), pickMode_);
}

void TemplatePickerScreen::openFavourites()
{
    FavouritesPageOptions options;
    options.sizeLabel = sizeFilterLabel(size_.width, size_.height);
    options.pickMode = pickMode_;
    options.sizeLock = QSize(size_.width, size_.height);
    TemplateUse::openAndForward(this, wrapperPage(tr("Favourites"), new FavouriteTemplatesPage(options)), pickMode_);
}
