/*
 * Draws the template browser, either by category, with one row of cards per subcategory, or by
 * uploading user. Choosing a category loads its subcategories, and a row asks for its templates
 * when it scrolls into view. Categories, subcategories and templates can appear from a disk cache
 * first and are then replaced by the backend's answer. Loaders and handlers change the members and
 * call render(), which redraws from them. A load can outlast the screen, the chosen category or a
 * newer search, so its result is checked before it is used.
 */
#include "app/screens/admin_all_templates_screen.h"

#include "app/config/env.h"
#include "app/screens/admin_screen_openers.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/user_roles.h"
#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"
#include "app/widgets/cached_image.h"
#include "app/widgets/click_frame.h"
#include "app/widgets/desktop_scroll_wrapper.h"
#include "app/widgets/luma_gfx_thumb.h"
#include "app/widgets/material_icon.h"
#include "app/widgets/notice.h"
#include "app/widgets/pull_refresh.h"

#include <qcoro/qcorotask.h>

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

namespace {

// Makes the labels for text that may come from replies. The plain format keeps QLabel from reading
// tags in a name as markup.
QLabel* allTplText(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    ThemedStyle::set(label, style);
    return label;
}

// A source tab: its icon from the icon font and its words, both taking the selected
// colours when it is checked (a picture emoji keeps its own colours and fades on the
// selected ground).
QPushButton* allTplSourceTab(const QString& icon, const QString& text, QWidget* parent)
{
    auto* tab = new QPushButton(parent);
    tab->setCheckable(true);
    ThemedStyle::set(tab, QStringLiteral("QPushButton{background:transparent;border:1px solid #cfd8dc;border-radius:8px;padding:6px;}"
                                        "QPushButton:checked{background:#e3f2fd;border-color:#1565c0;}"));
    auto* row = new QHBoxLayout(tab);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    QLabel* glyph = MaterialIcon::themedLabel(icon, 18, QStringLiteral("#546e7a"), tab);
    QLabel* words = allTplText(text, QString(), tab);
    row->addStretch(1);
    row->addWidget(glyph);
    row->addWidget(words);
    row->addStretch(1);
    // The labels lie on top of the button, so mouse events must pass through them for the whole
    // tab to press and hover as one.
    for (QLabel* part : {glyph, words})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A push button sizes itself from its own text, which is empty here, and ignores the layout
    // inside it. The height is therefore taken from the words: text 16 pixels high gives a minimum
    // of 30.
    tab->setMinimumHeight(words->sizeHint().height() + 14);
    // Listens to toggled rather than clicked because render() also checks and unchecks the tabs
    // from code, and the colours must follow then too.
    QObject::connect(tab, &QPushButton::toggled, glyph, [glyph, words](bool on) {
        ThemedStyle::set(glyph, on ? QStringLiteral("color:#1565c0;background:transparent;")
                                   : QStringLiteral("color:#546e7a;background:transparent;"));
        ThemedStyle::set(words, on ? QStringLiteral("color:#0d47a1;font-weight:600;background:transparent;")
                                   : QStringLiteral("background:transparent;"));
    });
    return tab;
}

} // namespace

// ---- rules ----

qint64 AdminAllTemplatesScreen::asInt(const Json& value)
{
    // The one way ids and counts are read from replies on this screen. Callers treat a result of 0
    // or less as no usable id.
    return AdminReply::intByText(value);
}

// Tells by the file ending whether a GFX path is a video. Case and a query part do not matter:
// "Clip.MP4?v=2" becomes "clip.mp4" and passes. An empty path fails, and applyTemplates then
// leaves that template out.
bool AdminAllTemplatesScreen::isVideoGfx(const Json& path)
{
    QString text = AdminReply::text(path).trimmed();
    if (text.isEmpty())
        return false;
    text = text.toLower();
    const int query = text.indexOf(QLatin1Char('?'));
    if (query >= 0)
        text.truncate(query);
    return text.endsWith(QLatin1String(".mp4")) || text.endsWith(QLatin1String(".mov")) || text.endsWith(QLatin1String(".webm"));
}

// Just the exact word "chroma" counts. A missing or different value makes the template luma for
// the badge, the filters and the menu.
bool AdminAllTemplatesScreen::isChroma(const Json& templ)
{
    return AdminReply::text(templ, "gfx_key_type") == QLatin1String("chroma");
}

// A missing or null flag means published, so records without the field are not marked as drafts. A
// boolean is taken as it is; other kinds count as published only when their text is "1", so "0" is
// a draft.
bool AdminAllTemplatesScreen::isPublished(const Json& templ)
{
    const auto it = templ.is_object() ? templ.find("is_published") : templ.end();
    if (it == templ.end() || it->is_null())
        return true;
    if (it->is_boolean())
        return it->get<bool>();
    return AdminReply::text(*it) == QLatin1String("1");
}

// Limits resellers to templates with their own key; other roles may change anything. Keys are
// compared in upper case, and a missing one on either side stands for MASTER. A reseller "abc" may
// change a template of "ABC", but not one without a key.
bool AdminAllTemplatesScreen::canChange(const Json& templ, const UserRoles& roles)
{
    if (!roles.isReseller())
        return true;
    const QString mine = roles.userResellerKey().value_or(QStringLiteral("MASTER")).toUpper();
    const auto it = templ.is_object() ? templ.find("reseller_key") : templ.end();
    const QString theirs = it == templ.end() || it->is_null() ? QStringLiteral("MASTER") : AdminReply::text(*it);
    return theirs.toUpper() == mine;
}

// Keeps the order and picks by comparing two yes-or-no values: under the luma filter a chroma
// template gives true == false and is dropped, and a luma one gives false == false and stays.
std::vector<AdminAllTemplatesScreen::Json> AdminAllTemplatesScreen::applyKeyFilter(const std::vector<Json>& templates, KeyFilter filter)
{
    if (filter == KeyFilter::all)
        return templates;
    std::vector<Json> kept;
    for (const Json& t : templates)
        if (isChroma(t) == (filter == KeyFilter::chroma))
            kept.push_back(t);
    return kept;
}

// Builds the cache file's name without folder or ending. Categories share one file and ignore the
// id; other kinds carry it, so "templates" with 7 gives "templates_7". No value means the caller
// neither reads nor writes a cache.
std::optional<QString> AdminAllTemplatesScreen::cacheName(const char* kind, qint64 id)
{
    if (QLatin1String(kind) == QLatin1String("categories"))
        return QStringLiteral("categories");
    // Only whole ids above 0 name a file: nothing from a reply can steer the path.
    if (id <= 0)
        return std::nullopt;
    return QStringLiteral("%1_%2").arg(QLatin1String(kind)).arg(id);
}

QString AdminAllTemplatesScreen::cacheFolder()
{
    return AppDirs::filesSubDirSync(QStringLiteral("admin_tpl_cache"));
}

// Turns a reply's list into records and drops entries that are not objects, because the value()
// lookups used throughout would throw on them. Anything but an array gives an empty list.
std::vector<AdminAllTemplatesScreen::Json> AdminAllTemplatesScreen::mapList(const Json& list)
{
    std::vector<Json> out;
    if (list.is_array())
        for (const Json& item : list)
            if (item.is_object())
                out.push_back(item);
    return out;
}

// Reads a cached list and turns a failure into a null value instead of an exception. Callers test
// is_array() and carry on to the backend if it fails.
QCoro::Task<AdminAllTemplatesScreen::Json> AdminAllTemplatesScreen::readCache(QString name)
{
    try {
        auto reading = AtomicJsonFile::read(cacheFolder() + QLatin1Char('/') + name + QStringLiteral(".json"), AtomicJsonFile::Shape::Array);
        co_return co_await reading;
    } catch (...) {
        co_return Json();
    }
}

// Saves a list without making the caller wait. A failed write is swallowed, since the cache just
// gives a quicker first view and the backend is asked regardless. A value that is not an array is
// refused, so it cannot replace a stored list.
void AdminAllTemplatesScreen::writeCache(QString name, Json list)
{
    if (!list.is_array())
        return;
    // Writes of one file queue behind each other, so two replies never tear it.
    const QString path = cacheFolder() + QLatin1Char('/') + name + QStringLiteral(".json");
    // The path and list are passed as by-value parameters, not captured. Parameters live in the
    // coroutine's frame, while captures would belong to the temporary lambda, which is destroyed
    // as soon as this statement ends.
    AppErrorHooks::runGuarded([](QString target, Json value) -> QCoro::Task<void> {
        try {
            auto writing = AtomicJsonFile::write(target, value);
            co_await writing;
        } catch (...) {
        }
    }(path, std::move(list)));
}

// ---- the screen ----

AdminAllTemplatesScreen::AdminAllTemplatesScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("adminAllTemplates"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The order in which pages are added is their index in render(): 0 is the spinner, 1 the error
    // with Retry, 2 the main content.
    body_ = new QStackedWidget(this);
    column->addWidget(body_);

    auto* spinnerPage = new QWidget(body_);
    auto* spinnerColumn = new QVBoxLayout(spinnerPage);
    auto* spinner = new QProgressBar(spinnerPage);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 6);
    spinnerColumn->addStretch();
    spinnerColumn->addWidget(spinner, 0, Qt::AlignCenter);
    spinnerColumn->addStretch();
    body_->addWidget(spinnerPage);

    auto* errorPage = new QWidget(body_);
    auto* errorColumn = new QVBoxLayout(errorPage);
    errorColumn->addStretch();
    errorColumn->addWidget(MaterialIcon::themedLabel(QStringLiteral("error_outline"), 48, QStringLiteral("#c62828"), errorPage), 0, Qt::AlignCenter);
    errorLabel_ = allTplText(QString(), QStringLiteral("color:#424242;"), errorPage);
    errorLabel_->setObjectName(QStringLiteral("errorText"));
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_->setWordWrap(true);
    errorColumn->addWidget(errorLabel_);
    auto* retry = new QPushButton(QStringLiteral("Retry"), errorPage);
    retry->setObjectName(QStringLiteral("retryButton"));
    connect(retry, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(loadCategories()); });
    errorColumn->addWidget(retry, 0, Qt::AlignCenter);
    errorColumn->addStretch();
    body_->addWidget(errorPage);

    auto* main = new QWidget(body_);
    auto* mainColumn = new QVBoxLayout(main);
    mainColumn->setContentsMargins(16, 12, 16, 0);
    buildHeader(mainColumn);
    // Page 0 holds the sections and page 1 the owners, as render() expects.
    views_ = new QStackedWidget(main);
    // Three faces of the section area, again chosen by index, in renderSections: 0 spinner, 1
    // empty message, 2 the rows.
    sectionFaces_ = new QStackedWidget(views_);
    auto* subSpinnerPage = new QWidget(sectionFaces_);
    auto* subSpinnerColumn = new QVBoxLayout(subSpinnerPage);
    auto* subSpinner = new QProgressBar(subSpinnerPage);
    subSpinner->setRange(0, 0);
    subSpinner->setTextVisible(false);
    subSpinner->setFixedSize(120, 6);
    subSpinnerColumn->addWidget(subSpinner, 0, Qt::AlignCenter);
    sectionFaces_->addWidget(subSpinnerPage);
    auto* emptyPage = new QWidget(sectionFaces_);
    auto* emptyColumn = new QVBoxLayout(emptyPage);
    emptyColumn->addStretch();
    emptyColumn->addWidget(MaterialIcon::themedLabel(QStringLiteral("inbox"), 48, QStringLiteral("#bdbdbd"), emptyPage), 0, Qt::AlignCenter);
    sectionsEmpty_ = allTplText(QString(), QStringLiteral("color:#757575;"), emptyPage);
    sectionsEmpty_->setObjectName(QStringLiteral("emptyText"));
    sectionsEmpty_->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(sectionsEmpty_);
    emptyColumn->addStretch();
    sectionFaces_->addWidget(emptyPage);
    sections_ = new QScrollArea(sectionFaces_);
    sections_->setObjectName(QStringLiteral("sections"));
    sections_->setWidgetResizable(true);
    sections_->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget();
    rowColumn_ = new QVBoxLayout(rows);
    // The 90 pixels at the bottom let the last row scroll clear of the Add button that floats over
    // the corner. renderOwners leaves the same space.
    rowColumn_->setContentsMargins(0, 4, 0, 90);
    rowColumn_->setSpacing(8);
    // The stretch stays last and pushes the rows to the top. renderSections inserts rows by
    // position, ahead of it.
    rowColumn_->addStretch();
    sections_->setWidget(rows);
    sectionFaces_->addWidget(sections_);
    views_->addWidget(sectionFaces_);
    ownersList_ = new QScrollArea(views_);
    ownersList_->setObjectName(QStringLiteral("owners"));
    ownersList_->setWidgetResizable(true);
    ownersList_->setFrameShape(QFrame::NoFrame);
    views_->addWidget(ownersList_);
    mainColumn->addWidget(views_, 1);
    body_->addWidget(main);

    // The Add button belongs to the screen itself and to no layout, which lets it float over the
    // pages. It must therefore size itself with adjustSize(), and render() places it from that
    // size.
    add_ = new QPushButton(QStringLiteral("＋  Add Template"), this);
    add_->setObjectName(QStringLiteral("addTemplate"));
    ThemedStyle::set(add_, QStringLiteral("QPushButton{background:#1565c0;color:white;border-radius:16px;padding:9px 18px;font-weight:600;}"));
    add_->adjustSize();
    connect(add_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(addTemplate()); });

    // Scrolling is what brings further rows into view, so each move checks whether one of them
    // still needs its templates.
    connect(sections_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { askVisibleRows(); });
    // Pulling the rows down past their top, or F5, reads the sections again.
    PullRefresh::attach(sections_, this, [this] {
        // In owners mode the rows are hidden, so the refresh does nothing.
        if (!ownersMode_)
            AppErrorHooks::runGuarded(refreshSections());
    });
    // render() touches nearly all the widgets made above and in buildHeader, so it can run only
    // once they all exist.
    render();
    AppErrorHooks::runGuarded(loadCategories());
}

AdminAllTemplatesScreen::~AdminAllTemplatesScreen() = default;

// Builds the title, the two source tabs and one bar of controls for each mode. Both bars are built
// here and kept; render() shows the one that fits the mode.
void AdminAllTemplatesScreen::buildHeader(QVBoxLayout* column)
{
    auto* title = new QHBoxLayout();
    title->addWidget(MaterialIcon::themedLabel(QStringLiteral("video_library"), 22, QStringLiteral("#1565c0"), this));
    title->addWidget(allTplText(QStringLiteral("Templates — GFX"), QStringLiteral("font-size:17px;font-weight:700;"), this), 1);
    column->addLayout(title);

    auto* source = new QHBoxLayout();
    byCategory_ = allTplSourceTab(QStringLiteral("folder"), QStringLiteral("By category"), this);
    byCategory_->setObjectName(QStringLiteral("byCategory"));
    byUser_ = allTplSourceTab(QStringLiteral("person"), QStringLiteral("By user"), this);
    byUser_->setObjectName(QStringLiteral("byUser"));
    for (QPushButton* tab : {byCategory_, byUser_})
        source->addWidget(tab, 1);
    // Uses clicked, which setChecked() does not emit. With toggled, the setChecked() calls in
    // render() would come back into setOwnersMode.
    connect(byCategory_, &QPushButton::clicked, this, [this] { setOwnersMode(false); });
    connect(byUser_, &QPushButton::clicked, this, [this] { setOwnersMode(true); });
    column->addLayout(source);

    categoryBar_ = new QWidget(this);
    auto* categoryColumn = new QVBoxLayout(categoryBar_);
    categoryColumn->setContentsMargins(0, 0, 0, 0);
    picker_ = new QComboBox(categoryBar_);
    picker_->setObjectName(QStringLiteral("categoryPicker"));
    picker_->setPlaceholderText(QStringLiteral("Select category"));
    connect(picker_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // render() clears and refills the picker on each pass, which emits this signal as well.
        // picking_ is set during that time so that just a user's choice counts, and an index of -1
        // means nothing is selected.
        if (!picking_ && index >= 0)
            onCategoryChanged(picker_->itemData(index).toLongLong());
    });
    categoryColumn->addWidget(picker_);
    auto* chips = new QHBoxLayout();
    const std::pair<KeyFilter, QString> chipTexts[] = {{KeyFilter::all, QStringLiteral("All")},
                                                      {KeyFilter::luma, QStringLiteral("⚡ Chroma pending")},
                                                      {KeyFilter::chroma, QStringLiteral("✔ Chroma done")}};
    for (const auto& [filter, text] : chipTexts) {
        auto* chip = new QPushButton(text, categoryBar_);
        chip->setCheckable(true);
        chip->setProperty("variant", "chip");
        const KeyFilter value = filter;
        connect(chip, &QPushButton::clicked, this, [this, value] { setKeyFilter(value); });
        chips->addWidget(chip);
        // Kept by filter so that render() can check the chip that matches keyFilter_ and uncheck
        // the others.
        chips_[filter] = chip;
    }
    chips_[KeyFilter::all]->setObjectName(QStringLiteral("chipAll"));
    chips_[KeyFilter::luma]->setObjectName(QStringLiteral("chipLuma"));
    chips_[KeyFilter::chroma]->setObjectName(QStringLiteral("chipChroma"));
    chips->addStretch();
    categoryColumn->addLayout(chips);
    column->addWidget(categoryBar_);

    ownerBar_ = new QWidget(this);
    auto* ownerColumn = new QVBoxLayout(ownerBar_);
    ownerColumn->setContentsMargins(0, 0, 0, 0);
    auto* searchRow = new QHBoxLayout();
    search_ = new QLineEdit(ownerBar_);
    search_->setObjectName(QStringLiteral("ownerSearch"));
    search_->setPlaceholderText(QStringLiteral("Search by user ID, name, phone or email"));
    // Typing alone sends nothing; a search starts on Enter or with the button beside the field.
    connect(search_, &QLineEdit::returnPressed, this, [this] { AppErrorHooks::runGuarded(loadOwners()); });
    searchRow->addWidget(search_, 1);
    searchButton_ = new QToolButton(ownerBar_);
    searchButton_->setObjectName(QStringLiteral("ownerSearchButton"));
    MaterialIcon::apply(searchButton_, QStringLiteral("search"), 20);
    searchButton_->setToolTip(QStringLiteral("Search"));
    connect(searchButton_, &QToolButton::clicked, this, [this] { AppErrorHooks::runGuarded(loadOwners()); });
    searchRow->addWidget(searchButton_);
    ownerColumn->addLayout(searchRow);
    ownerColumn->addWidget(allTplText(QStringLiteral("Not ready = the video clip is missing, so the user cannot see that template."),
                                      QStringLiteral("font-size:11px;color:#757575;"), ownerBar_));
    column->addWidget(ownerBar_);
}

QWidget* AdminAllTemplatesScreen::sectionsContent() const
{
    return sections_->widget();
}

QWidget* AdminAllTemplatesScreen::ownersContent() const
{
    // renderOwners puts in a new widget on each draw, so this pointer should not be kept. It is
    // null until the owners view has been drawn once.
    return ownersList_->widget();
}

QString AdminAllTemplatesScreen::emptyText() const
{
    return sectionsEmpty_->text();
}

void AdminAllTemplatesScreen::snack(const QString& text, bool success)
{
    if (success)
        Notice::showPrimary(this, text);
    else
        Notice::showError(this, text);
}

// ---- loading ----

QCoro::Task<void> AdminAllTemplatesScreen::loadCategories()
{
    // Shows the cached categories if there are any, then asks the backend in either case. Success
    // returns from inside the try block; the lines at the end serve refusals and failures.
    QPointer<AdminAllTemplatesScreen> self = this;
    // Puts the whole screen back on the spinner and clears an earlier error, so that Retry shows
    // that something is happening.
    loading_ = true;
    errorText_.clear();
    render();
    auto cached = readCache(QStringLiteral("categories"));
    const Json fromDisk = co_await cached;
    if (!self)
        co_return;
    // An empty cached list is passed over, so the spinner stays until the backend has answered.
    if (fromDisk.is_array() && !fromDisk.empty()) {
        categories_ = mapList(fromDisk);
        loading_ = false;
        render();
        // Choosing the first cached category here starts loading its subcategories before the
        // fresh category list has arrived.
        if (!selectedCategory_ && !categories_.empty())
            onCategoryChanged(asInt(categories_.front().value("id", Json())));
    }
    try {
        auto fetching = AuthService::instance().getCategories(1);
        const Json reply = co_await fetching;
        if (!self)
            co_return;
        if (AdminReply::ok(reply)) {
            // A successful reply without the key counts as an empty list, and that is also what
            // gets cached.
            const Json list = reply.contains("categories") ? reply["categories"] : Json::array();
            categories_ = mapList(list);
            writeCache(QStringLiteral("categories"), list);
            loading_ = false;
            render();
            // A chosen category the fresh list no longer holds gives way to the first.
            const bool stillThere = selectedCategory_ && std::any_of(categories_.begin(), categories_.end(), [this](const Json& c) {
                return asInt(c.value("id", Json())) == *selectedCategory_;
            });
            // With 5 selected and a fresh list of 3 and 8, the selection moves to 3. If 5 is still
            // listed, nothing is reloaded.
            if (!stillThere && !categories_.empty())
                onCategoryChanged(asInt(categories_.front().value("id", Json())));
            co_return;
        }
        // The error page is for a screen with nothing to show. When categories are already there,
        // from the cache or an earlier load, a failure leaves them in place without a message.
        if (categories_.empty())
            errorText_ = AdminReply::message(reply, QStringLiteral("Failed to load categories"));
    } catch (...) {
        if (!self)
            co_return;
        if (categories_.empty())
            errorText_ = AdminReply::failureText(std::current_exception());
    }
    loading_ = false;
    render();
}

// Switches category: forgets everything loaded for the old one and loads the new subcategories.
// Ids below 1 and the category already selected are ignored, so callers may pass the current one
// without causing a reload.
void AdminAllTemplatesScreen::onCategoryChanged(qint64 categoryId)
{
    if (categoryId <= 0 || (selectedCategory_ && *selectedCategory_ == categoryId))
        return;
    // Must be set before the load starts, because the loaders compare their results with it. Loads
    // still running for the old category then find a mismatch and drop their lists.
    selectedCategory_ = categoryId;
    subcategories_.clear();
    templates_.clear();
    inFlight_.clear();
    failedRows_.clear();
    render();
    AppErrorHooks::runGuarded(loadSubcategories(categoryId));
}

QCoro::Task<void> AdminAllTemplatesScreen::loadSubcategories(qint64 categoryId)
{
    QPointer<AdminAllTemplatesScreen> self = this;
    // Shows the spinner in the section area alone; the header stays usable.
    subcategoriesLoading_ = true;
    render();
    // An id below 1 has no cache name. The cache is then skipped, but the backend is still asked.
    const std::optional<QString> name = cacheName("subcats", categoryId);
    // Reads a member through this, so self has to be tested before each call that follows a wait.
    const auto stillSelected = [this, categoryId] { return selectedCategory_ && *selectedCategory_ == categoryId; };
    try {
        if (name) {
            auto cached = readCache(*name);
            const Json fromDisk = co_await cached;
            // The cached list is used only if the same category is still selected after the wait.
            // Any array will do, even an empty one, and ends the spinner before the backend has
            // answered.
            if (self && stillSelected() && fromDisk.is_array()) {
                subcategories_ = mapList(fromDisk);
                subcategoriesLoading_ = false;
                render();
            }
        }
        if (!self)
            co_return;
        auto fetching = AuthService::instance().getSubcategories(categoryId, 1);
        const Json reply = co_await fetching;
        // A late list of a category left meanwhile is dropped.
        if (self && stillSelected() && AdminReply::ok(reply)) {
            const Json list = reply.contains("subcategories") ? reply["subcategories"] : Json::array();
            if (name)
                writeCache(*name, list);
            subcategories_ = mapList(list);
        }
    } catch (...) {
    }
    if (!self)
        co_return;
    // Reached after success, refusal and exception alike; on failure the list shown so far stays.
    // The spinner is switched off only for the selected category, because otherwise an old load
    // would end the spinner of a newer one.
    if (stillSelected())
        subcategoriesLoading_ = false;
    render();
}

// Stores a subcategory's templates, from cache or backend, and replaces what was there. An entry
// with an empty list still counts as loaded: the row then reads "No templates", while a missing
// entry means not loaded yet.
void AdminAllTemplatesScreen::applyTemplates(qint64 subcategoryId, const Json& list)
{
    std::vector<Json> kept;
    for (Json t : mapList(list)) {
        // Templates whose gfx_path is missing or not a video are left out here, so they reach
        // neither the cards nor the counts.
        if (!isVideoGfx(t.value("gfx_path", Json())))
            continue;
        // Stamps the id this list was asked for onto each record. record() and the reloads after
        // an edit, conversion or deletion find the list through this field.
        t["subcategory_id"] = subcategoryId;
        kept.push_back(std::move(t));
    }
    templates_[subcategoryId] = std::move(kept);
}

QCoro::Task<void> AdminAllTemplatesScreen::loadSubTemplates(qint64 subcategoryId, bool force)
{
    // An ordinary request ends here if the row is loaded or on its way. Forced reloads pass, since
    // they follow a change that the stored list does not show yet.
    if (!force && (inFlight_.count(subcategoryId) || templates_.count(subcategoryId)))
        co_return;
    QPointer<AdminAllTemplatesScreen> self = this;
    // Remembers the category at the start. If another one is selected when an answer comes, the
    // answer belongs to rows that are gone and is dropped.
    const std::optional<qint64> category = selectedCategory_;
    const auto sameCategory = [this, category] { return selectedCategory_ == category; };
    // The bookkeeping comes before fillRow so that a failed row turns from its Retry message back
    // to the spinner straight away. The entry in inFlight_ also stops askVisibleRows from asking
    // twice.
    inFlight_.insert(subcategoryId);
    failedRows_.erase(subcategoryId);
    fillRow(subcategoryId);
    bool answered = false;
    const std::optional<QString> name = cacheName("templates", subcategoryId);
    try {
        // The cache is read only when memory holds nothing. A forced reload after a change would
        // otherwise put an older list back on screen.
        if (name && !templates_.count(subcategoryId)) {
            auto cached = readCache(*name);
            const Json fromDisk = co_await cached;
            // Memory is checked again after the wait, because another load of this row may have
            // answered meanwhile and its list must not be overwritten by the cached one.
            if (self && sameCategory() && fromDisk.is_array() && !templates_.count(subcategoryId)) {
                applyTemplates(subcategoryId, fromDisk);
                render();
            }
        }
        if (!self)
            co_return;
        auto fetching = AuthService::instance().getTemplatesBySubcategory(subcategoryId);
        const Json reply = co_await fetching;
        if (self && sameCategory() && AdminReply::ok(reply)) {
            // Set even when the list is empty: the backend has answered, so the row has not
            // failed.
            answered = true;
            const Json list = reply.contains("templates") ? reply["templates"] : Json::array();
            applyTemplates(subcategoryId, list);
            if (name)
                writeCache(*name, list);
        }
    } catch (...) {
    }
    if (!self)
        co_return;
    inFlight_.erase(subcategoryId);
    // A row with nothing to show says so, rather than spinning until it is built again.
    if (!answered && sameCategory() && !templates_.count(subcategoryId))
        failedRows_.insert(subcategoryId);
    // Redraws the whole screen rather than this row alone, because under a filter the new list can
    // make the row disappear.
    if (sameCategory())
        render();
}

// Empties the loaded templates and the failure marks, then reloads the subcategories. The rows
// count as not loaded again, so those in view ask anew once they are drawn, failed ones included.
QCoro::Task<void> AdminAllTemplatesScreen::refreshSections()
{
    if (!selectedCategory_)
        co_return;
    templates_.clear();
    failedRows_.clear();
    auto reloading = loadSubcategories(*selectedCategory_);
    co_await reloading;
}

QCoro::Task<void> AdminAllTemplatesScreen::loadOwners()
{
    QPointer<AdminAllTemplatesScreen> self = this;
    // Each search takes a ticket, and just the newest one counts. If "an" is followed by "anna",
    // the reply for "an" is dropped even if it comes last.
    const int ticket = ownerLoads_.start();
    ownersAsked_ = true;
    ownersLoading_ = true;
    ownersError_.clear();
    render();
    try {
        auto fetching = AuthService::instance().getTemplateOwners(search_->text().trimmed());
        const Json reply = co_await fetching;
        // An outdated search leaves without touching ownersLoading_, because the spinner now
        // belongs to the newer one.
        if (!self || !ownerLoads_.isLatest(ticket))
            co_return;
        // A refusal is told, never shown as "nobody uploaded anything".
        if (!AdminReply::ok(reply)) {
            owners_.clear();
            ownersError_ = AdminReply::message(reply, QStringLiteral("Could not load users"));
        } else {
            owners_ = mapList(reply.contains("owners") ? reply["owners"] : Json::array());
        }
    } catch (...) {
        if (!self || !ownerLoads_.isLatest(ticket))
            co_return;
        // The earlier owners stay in memory here, but renderOwners looks at the error first and
        // shows that instead.
        ownersError_ = AdminReply::failureText(std::current_exception());
    }
    ownersLoading_ = false;
    render();
}

// The filter works on templates already in memory, so loaded rows are redrawn without asking the
// backend again.
void AdminAllTemplatesScreen::setKeyFilter(KeyFilter filter)
{
    keyFilter_ = filter;
    // Rows are keyed by subcategory and filter: a new filter builds every row anew.
    for (auto& [id, row] : rows_)
        row->deleteLater();
    // The widgets are already marked for deletion, so their pointers must leave the map before
    // render() looks for rows to reuse.
    rows_.clear();
    render();
}

void AdminAllTemplatesScreen::setOwnersMode(bool owners)
{
    // Clicking the tab that is already active unchecks it, as it is a plain checkable button. The
    // redraw checks it again.
    if (owners == ownersMode_) {
        render();
        return;
    }
    ownersMode_ = owners;
    render();
    // Owners load on the first visit and are kept afterwards. An empty list, say after a refusal,
    // is asked for again on the next switch unless a load is running.
    if (owners && owners_.empty() && !ownersLoading_)
        AppErrorHooks::runGuarded(loadOwners());
}

// Under a filter, a subcategory whose templates are not loaded stays visible. Templates load only
// for rows in view, so hiding it would mean it is never asked for. Once loaded, a row with no
// match disappears: with the chroma filter, one holding just luma templates goes.
std::vector<AdminAllTemplatesScreen::Json> AdminAllTemplatesScreen::visibleSubcategories() const
{
    if (keyFilter_ == KeyFilter::all)
        return subcategories_;
    std::vector<Json> shown;
    for (const Json& sub : subcategories_) {
        const auto found = templates_.find(asInt(sub.value("id", Json())));
        if (found == templates_.end() || !applyKeyFilter(found->second, keyFilter_).empty())
            shown.push_back(sub);
    }
    return shown;
}

QCoro::Task<void> AdminAllTemplatesScreen::addTemplate()
{
    QPointer<AdminAllTemplatesScreen> self = this;
    auto opening = AdminScreenOpeners::openTemplateEditor(this, TemplateEditorArgs{});
    const bool saved = co_await opening;
    // Without a save or a selected category there is nothing to reload.
    if (!self || !saved || !selectedCategory_)
        co_return;
    auto reloading = loadSubcategories(*selectedCategory_);
    co_await reloading;
}

QCoro::Task<void> AdminAllTemplatesScreen::openOwner(Json owner)
{
    const qint64 id = asInt(owner.value("user_id", Json()));
    const QString name = AdminReply::text(owner, "name").trimmed();
    // A user without a name is introduced by number, such as "User 12", as on the owner's tile.
    auto opening = AdminScreenOpeners::openUserTemplates(this, id, name.isEmpty() ? QStringLiteral("User %1").arg(id) : name);
    co_await opening;
}

// ---- drawing ----

void AdminAllTemplatesScreen::render()
{
    // Keeps the button 20 pixels from the right and bottom edges: on an 800 by 600 screen a button
    // of 150 by 40 goes to (630, 540). raise() keeps it above the pages.
    add_->move(width() - add_->width() - 20, height() - add_->height() - 20);
    add_->raise();
    // The order matters: loading hides an error, and an error hides the content. The header and
    // rows are refreshed only when neither applies.
    if (loading_) {
        body_->setCurrentIndex(0);
        return;
    }
    if (!errorText_.isEmpty()) {
        errorLabel_->setText(errorText_);
        body_->setCurrentIndex(1);
        return;
    }
    body_->setCurrentIndex(2);
    byCategory_->setChecked(!ownersMode_);
    byUser_->setChecked(ownersMode_);
    categoryBar_->setVisible(!ownersMode_);
    ownerBar_->setVisible(ownersMode_);
    searchButton_->setEnabled(!ownersLoading_);
    // Clearing and refilling emits index changes. The flag must cover everything up to the final
    // setCurrentIndex, or a redraw would be taken for a user's choice and could change the
    // category.
    picking_ = true;
    picker_->clear();
    for (const Json& c : categories_) {
        const qint64 id = asInt(c.value("id", Json()));
        const QString name = AdminReply::text(c, "name");
        picker_->addItem(name.isEmpty() ? QStringLiteral("Category %1").arg(id) : name, id);
    }
    // The ids are stored as item data. If the selected one is not in the list, findData gives -1
    // and the picker shows its placeholder.
    picker_->setCurrentIndex(selectedCategory_ ? picker_->findData(*selectedCategory_) : -1);
    picking_ = false;
    for (auto& [filter, chip] : chips_)
        chip->setChecked(filter == keyFilter_);
    views_->setCurrentIndex(ownersMode_ ? 1 : 0);
    if (ownersMode_)
        renderOwners();
    else
        renderSections();
}

// Shows the spinner, a message or the rows. Rows are kept in rows_ by subcategory id and reused
// between draws, so a redraw does not rebuild what has not changed.
void AdminAllTemplatesScreen::renderSections()
{
    if (subcategoriesLoading_) {
        sectionFaces_->setCurrentIndex(0);
        return;
    }
    const std::vector<Json> visible = visibleSubcategories();
    // With subcategories present, nothing visible can happen only under a filter, so the message
    // needs to tell just luma from chroma.
    if (subcategories_.empty() || visible.empty()) {
        sectionsEmpty_->setText(subcategories_.empty() ? QStringLiteral("No subcategories in this category")
                                : keyFilter_ == KeyFilter::luma ? QStringLiteral("Every template here already has chroma")
                                                                : QStringLiteral("No chroma templates in this category yet"));
        sectionFaces_->setCurrentIndex(1);
        return;
    }
    std::set<qint64> keep;
    for (const Json& sub : visible)
        keep.insert(asInt(sub.value("id", Json())));
    // erase() returns the next entry, so the iterator is advanced by hand only when a row stays.
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (!keep.count(it->first)) {
            it->second->deleteLater();
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
    int position = 0;
    for (const Json& sub : visible) {
        const qint64 id = asInt(sub.value("id", Json()));
        // A reference into the map: a new id creates a null entry, and the assignment below stores
        // the new row there.
        QWidget*& row = rows_[id];
        if (!row) {
            row = new QFrame(sections_->widget());
            row->setObjectName(QStringLiteral("subcatSection"));
            row->setProperty("subcategoryId", id);
            auto* column = new QVBoxLayout(row);
            column->setContentsMargins(0, 0, 0, 0);
            const QString name = AdminReply::text(sub, "name");
            auto* head = new QHBoxLayout();
            head->addWidget(MaterialIcon::themedLabel(QStringLiteral("folder"), 18, QStringLiteral("#78909c"), row));
            QLabel* title = allTplText(name.isEmpty() ? QStringLiteral("Subcategory %1").arg(id) : name, QStringLiteral("font-weight:600;"), row);
            // A label normally refuses to be narrower than its text. This lets a long name be cut
            // off rather than widen the row.
            title->setMinimumWidth(1);
            head->addWidget(title, 1);
            QLabel* count = allTplText(QString(), QStringLiteral("color:#424242;font-size:12px;"), row);
            count->setObjectName(QStringLiteral("sectionCount"));
            head->addWidget(count);
            column->addLayout(head);
            auto* band = new QWidget(row);
            band->setObjectName(QStringLiteral("band"));
            // The fixed height keeps a row equally tall while loading, failed or filled, so rows
            // below do not jump and the check for visible rows works on steady positions.
            band->setFixedHeight(176);
            // The layout attaches itself to the band. fillRow finds it again through the band,
            // which it looks up by object name, as it does the count label.
            new QVBoxLayout(band);
            column->addWidget(band);
        }
        // A row that is already in the layout is moved to this position, so the order follows the
        // list and the stretch stays at the end.
        rowColumn_->insertWidget(position++, row);
        fillRow(id);
    }
    sectionFaces_->setCurrentIndex(2);
    // Rows that came into view ask for their templates once the layout has settled.
    QTimer::singleShot(0, this, [self = QPointer<AdminAllTemplatesScreen>(this)] {
        if (self)
            self->askVisibleRows();
    });
}

// Updates a row's count and band for one of four states: failed, loading, empty or cards.
// loadSubTemplates may call it for a subcategory that has no row, in which case it does nothing.
void AdminAllTemplatesScreen::fillRow(qint64 subcategoryId)
{
    const auto row = rows_.find(subcategoryId);
    if (row == rows_.end())
        return;
    QWidget* band = row->second->findChild<QWidget*>(QStringLiteral("band"));
    QLabel* count = row->second->findChild<QLabel*>(QStringLiteral("sectionCount"));
    const auto found = templates_.find(subcategoryId);
    const bool known = found != templates_.end();
    const std::vector<Json> shown = known ? applyKeyFilter(found->second, keyFilter_) : std::vector<Json>{};
    // The number counts what the filter lets through, not all templates. It stays blank until the
    // list is known.
    count->setText(known ? QString::number(shown.size()) : QString());
    // The band is replaced only when what it shows changes kind or content.
    const bool failed = !known && failedRows_.count(subcategoryId) && !inFlight_.count(subcategoryId);
    // Sums up what the band shows. For a loaded list it is the full text of the filtered records,
    // so patching one field, such as is_published, forces a rebuild, while an equal list keeps the
    // cards and their scroll position. A new band has no signature yet and so is always filled.
    const QString signature = failed ? QStringLiteral("failed") : !known ? QStringLiteral("loading") : QString::fromStdString(Json(shown).dump());
    if (band->property("signature").toString() == signature)
        return;
    band->setProperty("signature", signature);
    QLayout* layout = band->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Deletion is deferred because this can run inside a click on the row's own Retry button,
        // which must outlive its handler. The layout item belongs to this code after takeAt and is
        // deleted directly.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (failed) {
        auto* retry = new QWidget(band);
        auto* retryLine = new QHBoxLayout(retry);
        retryLine->addWidget(allTplText(QStringLiteral("Could not load"), QStringLiteral("color:#c62828;"), retry));
        auto* again = new QPushButton(QStringLiteral("Retry"), retry);
        again->setObjectName(QStringLiteral("rowRetry"));
        const qint64 id = subcategoryId;
        // An unforced load is enough, since a failed row is neither loaded nor in flight.
        connect(again, &QPushButton::clicked, this, [this, id] { AppErrorHooks::runGuarded(loadSubTemplates(id)); });
        retryLine->addWidget(again);
        layout->addWidget(retry);
        layout->setAlignment(retry, Qt::AlignCenter);
        return;
    }
    if (!known) {
        auto* spinner = new QProgressBar(band);
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(80, 5);
        layout->addWidget(spinner);
        layout->setAlignment(spinner, Qt::AlignCenter);
        return;
    }
    if (shown.empty()) {
        QLabel* none = allTplText(QStringLiteral("No templates"), QStringLiteral("color:#9e9e9e;"), band);
        layout->addWidget(none);
        layout->setAlignment(none, Qt::AlignCenter);
        return;
    }
    // The cards sit in a strip that scrolls sideways. Its bar is always on, so the room for the
    // cards does not depend on how many there are.
    auto* strip = new QScrollArea(band);
    strip->setObjectName(QStringLiteral("strip"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    strip->setWidgetResizable(true);
    auto* cards = new QWidget();
    auto* line = new QHBoxLayout(cards);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    for (const Json& t : shown)
        line->addWidget(card(t, cards));
    line->addStretch();
    strip->setWidget(cards);
    DesktopScrollWrapper::enableDragScrolling(strip);
    layout->addWidget(strip);
}

// Starts loading for rows that are in view and have nothing yet. It runs after scrolling and after
// rows are drawn, and does nothing while the screen is hidden or shows owners.
void AdminAllTemplatesScreen::askVisibleRows()
{
    if (ownersMode_ || !isVisible())
        return;
    // The visible part in the coordinates of the rows' container, which the rows' geometry uses
    // too. Scrolled to 400 with a view 600 high, it covers 400 to 999, so a row starting at 950 is
    // asked for and one at 1010 is not.
    const QRect viewport(QPoint(0, sections_->verticalScrollBar()->value()), sections_->viewport()->size());
    // Failed rows are left out, or each scroll movement would send their request again. They wait
    // for Retry, a refresh or a change of category.
    for (const auto& [id, row] : rows_)
        if (!templates_.count(id) && !inFlight_.count(id) && !failedRows_.count(id) && row->geometry().intersects(viewport))
            AppErrorHooks::runGuarded(loadSubTemplates(id));
}

QWidget* AdminAllTemplatesScreen::statusBadge(bool chroma, QWidget* parent) const
{
    QLabel* badge = allTplText(chroma ? QStringLiteral("✔ CHROMA") : QStringLiteral("⚡ LUMA"),
                               QStringLiteral("background:%1;color:white;font-size:9px;font-weight:700;border-radius:6px;padding:1px 6px;")
                                   .arg(chroma ? QStringLiteral("#2e7d32") : QStringLiteral("#ef6c00")),
                               parent);
    badge->setObjectName(QStringLiteral("statusBadge"));
    return badge;
}

QWidget* AdminAllTemplatesScreen::card(const Json& templ, QWidget* parent)
{
    // The handlers keep this copy, as the stored list may be replaced while the card exists. It
    // does not go stale for long: fillRow rebuilds the cards when a record's content changes.
    const Json t = templ;
    auto* frame = new ClickFrame([this, t] { cardTapped(t); }, parent);
    frame->setObjectName(QStringLiteral("templateCard"));
    frame->setCursor(Qt::PointingHandCursor);
    frame->setProperty("templateId", asInt(t.value("id", Json())));
    frame->setFixedWidth(132);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* picture = new QWidget(frame);
    picture->setFixedSize(132, 106);
    // Picture, badge and buttons all go into the single cell (0, 0) and so overlap. Those created
    // later lie on top, so the picture has to come first.
    auto* layers = new QGridLayout(picture);
    layers->setContentsMargins(0, 0, 0, 0);
    const QString gfxUrl = Env::fileUrl(AdminReply::text(t, "gfx_path")).value_or(QString());
    const QString imagePath = AdminReply::text(t, "image_path");
    const QString pictureUrl = imagePath.isEmpty() ? QString() : Env::fileUrl(imagePath).value_or(QString());
    // The same choice as in showPreview, except that a chroma template without a picture gets an
    // icon and the picture fills its frame.
    if (!isChroma(t)) {
        layers->addWidget(new LumaGfxThumb(asInt(t.value("id", Json())), gfxUrl, pictureUrl, picture), 0, 0);
    } else if (!pictureUrl.isEmpty()) {
        layers->addWidget(new CachedImage(pictureUrl, CachedImage::Fit::cover, picture), 0, 0);
    } else {
        layers->addWidget(MaterialIcon::themedLabel(QStringLiteral("image"), 32, QStringLiteral("#9e9e9e"), picture), 0, 0);
    }
    layers->addWidget(statusBadge(isChroma(t), picture), 0, 0, Qt::AlignLeft | Qt::AlignTop);
    auto* zoom = new QToolButton(picture);
    zoom->setObjectName(QStringLiteral("zoomButton"));
    MaterialIcon::apply(zoom, QStringLiteral("zoom_in"), 16);
    // White on a dark scrim over the picture in either appearance: the theme's ink
    // would turn the white dark under dark and lose the glyph on its scrim.
    zoom->setStyleSheet(QStringLiteral("QToolButton{background:rgba(0,0,0,150);color:white;border-radius:12px;}"));
    zoom->setFixedSize(24, 24);
    connect(zoom, &QToolButton::clicked, this, [this, t] { showPreview(t); });
    layers->addWidget(zoom, 0, 0, Qt::AlignLeft | Qt::AlignBottom);
    auto* more = new QToolButton(picture);
    more->setObjectName(QStringLiteral("menuButton"));
    MaterialIcon::apply(more, QStringLiteral("more_horiz"), 16);
    more->setStyleSheet(QStringLiteral("QToolButton{background:rgba(0,0,0,150);color:white;border-radius:12px;}"
                                       "QToolButton::menu-indicator{image:none;width:0;}"));
    more->setFixedSize(24, 24);
    auto* menu = new QMenu(more);
    // The menu is filled each time it opens, so the entries follow the user's roles at that
    // moment. clear() removes the previous entries first.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, t] {
        menu->clear();
        for (const auto& [value, text, enabled] : menuEntries(t)) {
            QAction* action = menu->addAction(text);
            action->setObjectName(value);
            action->setEnabled(enabled);
            const QString chosen = value;
            connect(action, &QAction::triggered, this, [this, t, chosen] { runMenuValue(t, chosen); });
        }
    });
    more->setMenu(menu);
    more->setPopupMode(QToolButton::InstantPopup);
    layers->addWidget(more, 0, 0, Qt::AlignRight | Qt::AlignBottom);
    column->addWidget(picture);
    QLabel* name = allTplText(AdminReply::text(t, "name"), QStringLiteral("font-size:11px;font-weight:600;"), frame);
    // Lets a long name be cut off at the card's 132 pixels.
    name->setMinimumWidth(1);
    column->addWidget(name);
    // Drafts carry an extra line. For someone who may change the template it doubles as a publish
    // button, and setPublished still asks before sending; for others it is a disabled label.
    if (!isPublished(t)) {
        const bool may = canChange(t, AuthService::instance().roles());
        auto* draft = new QPushButton(may ? QStringLiteral("DRAFT — tap to publish") : QStringLiteral("DRAFT"), frame);
        draft->setObjectName(QStringLiteral("draftLine"));
        draft->setFlat(true);
        draft->setProperty("variant", "text");
        ThemedStyle::set(draft, QStringLiteral("QPushButton{color:#e65100;font-size:10px;font-weight:700;text-align:left;border:none;}"));
        draft->setEnabled(may);
        if (may)
            connect(draft, &QPushButton::clicked, this, [this, t] { AppErrorHooks::runGuarded(setPublished(t, true)); });
        column->addWidget(draft);
    }
    return frame;
}

// Builds the owners view from scratch on each draw and swaps it in as a whole, unlike the
// sections, which reuse their rows.
void AdminAllTemplatesScreen::renderOwners()
{
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("ownerTiles"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 90);
    const auto centred = [&](const QString& text) {
        QLabel* label = allTplText(text, QStringLiteral("color:#757575;"), content);
        label->setObjectName(QStringLiteral("ownersMessage"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        // This stretch above the message and the one added at the end of the method hold it in the
        // middle of the view.
        column->addStretch();
        column->addWidget(label);
    };
    // The order decides what is seen: a running load hides the old list, and an error hides it
    // too, even if owners from an earlier search are still in memory.
    if (ownersLoading_) {
        auto* spinner = new QProgressBar(content);
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(120, 6);
        column->addWidget(spinner, 0, Qt::AlignCenter);
    } else if (!ownersError_.isEmpty()) {
        centred(ownersError_);
    } else if (!owners_.empty()) {
        for (size_t i = 0; i < owners_.size(); ++i) {
            if (i > 0) {
                auto* divider = new QFrame(content);
                divider->setFrameShape(QFrame::HLine);
                ThemedStyle::set(divider, QStringLiteral("color:#eeeeee;"));
                column->addWidget(divider);
            }
            column->addWidget(ownerTile(owners_[i], content));
        }
    } else {
        // The wording depends on the search field as it stands now: empty means nobody has
        // uploaded, anything else means no match.
        centred(search_->text().trimmed().isEmpty() ? QStringLiteral("No user has uploaded a template yet.")
                                                    : QStringLiteral("No user matches that search."));
    }
    column->addStretch();
    // setWidget alone would delete the old content at once. Taking it out first allows a deferred
    // deletion, in case one of its widgets is still handling an event.
    if (QWidget* old = ownersList_->takeWidget())
        old->deleteLater();
    ownersList_->setWidget(content);
}

// Draws one uploader with name, id, contact details and how many templates are ready. The whole
// tile is clickable and opens that user's templates.
QWidget* AdminAllTemplatesScreen::ownerTile(const Json& owner, QWidget* parent)
{
    const Json o = owner;
    const qint64 id = asInt(o.value("user_id", Json()));
    const QString name = AdminReply::text(o, "name").trimmed();
    auto* tile = new ClickFrame([this, o] { AppErrorHooks::runGuarded(openOwner(o)); }, parent);
    tile->setObjectName(QStringLiteral("ownerTile"));
    tile->setCursor(Qt::PointingHandCursor);
    auto* line = new QHBoxLayout(tile);
    // The avatar shows the first letter of the trimmed name in upper case, or "?" if there is
    // none.
    QLabel* avatar = allTplText(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(),
                                QStringLiteral("background:#e3f2fd;color:#0d47a1;border-radius:18px;font-weight:700;"), tile);
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setFixedSize(36, 36);
    avatar->setAlignment(Qt::AlignCenter);
    line->addWidget(avatar);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    QLabel* title = allTplText(name.isEmpty() ? QStringLiteral("User %1").arg(id) : name, QStringLiteral("font-weight:600;"), tile);
    title->setObjectName(QStringLiteral("ownerTitle"));
    texts->addWidget(title);
    const bool gone = AdminReply::flag(o, "user_missing");
    texts->addWidget(allTplText(QStringLiteral("User ID %1").arg(id) + (gone ? QStringLiteral("  •  account no longer exists") : QString()),
                                gone ? QStringLiteral("font-size:11px;color:#c62828;") : QStringLiteral("font-size:11px;color:#757575;"), tile));
    QStringList contact;
    // Blank details are skipped, so the dot stands only between two real ones, and the line is
    // left out if both are missing.
    for (const char* key : {"phone", "email"})
        if (!AdminReply::text(o, key).trimmed().isEmpty())
            contact << AdminReply::text(o, key).trimmed();
    if (!contact.isEmpty())
        texts->addWidget(allTplText(contact.join(QStringLiteral("  •  ")), QStringLiteral("font-size:11px;color:#757575;"), tile));
    const qint64 missing = asInt(o.value("missing_count", Json()));
    const qint64 count = asInt(o.value("template_count", Json()));
    // With 2 missing of 5 this reads "⚠ 2 of 5 not ready" in orange; with none missing, "✔ All 5
    // ready" in green.
    QLabel* status = allTplText(missing != 0 ? QStringLiteral("⚠ %1 of %2 not ready").arg(missing).arg(count)
                                             : QStringLiteral("✔ All %1 ready").arg(count),
                                missing != 0 ? QStringLiteral("font-size:11px;color:#ef6c00;") : QStringLiteral("font-size:11px;color:#2e7d32;"),
                                tile);
    status->setObjectName(QStringLiteral("ownerStatus"));
    texts->addWidget(status);
    line->addLayout(texts, 1);
    line->addWidget(allTplText(QStringLiteral("%1  ›").arg(count), QStringLiteral("background:#eceff1;border-radius:10px;padding:2px 10px;"), tile));
    return tile;
}
