/*
 * Runs the admin screen for browsing, adding, editing and deleting categories, with a second view
 * for the subcategories of the selected one. Loads write their result into state_, and render
 * rebuilds the visible view from it, with state_.selectedCategory deciding which view that is.
 * Clicks start coroutines through wireTask. After a wait these check that the screen still exists
 * before touching members, and list loads also check a ticket so that an outdated reply is
 * dropped. A successful save or delete reloads the current page instead of patching the list in
 * place.
 */
#include "app/screens/category_manage/category_manage_screen.h"

#include "app/config/env.h"
#include "app/screens/admin_content/admin_confirm.h"
#include "app/screens/category_manage/category_edit_dialog.h"
#include "app/screens/category_manage/category_rules.h"
#include "app/screens/category_manage/category_view_kit.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/user_roles.h"
#include "app/widgets/list_state.h"
#include "app/widgets/material_icon.h"
#include "app/widgets/network_picture.h"
#include "app/widgets/notice.h"
#include "app/widgets/pull_refresh.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include "app/widgets/danger_menu_entry.h"
#include <QWidgetAction>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

using namespace CategoryViewKit;

CategoryManageScreen::CategoryManageScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("categoryManage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    views_ = new QStackedWidget(this);
    column->addWidget(views_);
    // The order fixes the stack indexes that render relies on: the category list is 0 and the
    // subcategory list is 1. Both scroll areas must also exist before pull to refresh is attached
    // to them.
    buildCategoryView();
    buildSubcategoryView();
    // Pulling the shown list down past its top, or F5, reads its page again.
    const auto reloadShown = [this] {
        // The choice is made when the reload is triggered, so one function serves both lists.
        if (state_.selectedCategory)
            wireTask(loadSubcategories(AdminReply::intByText(*state_.selectedCategory, "id"), state_.subcategoryPage));
        else
            wireTask(loadCategories(state_.categoryPage));
    };
    PullRefresh::attach(categoryScroll_, this, reloadShown);
    // No key here: the first attach already covers F5, and reloadShown finds the visible list by
    // itself.
    PullRefresh::attach(subcategoryScroll_, this, reloadShown, PullRefresh::Key::none);
    render();
    // Page numbers start at 1.
    wireTask(loadCategories(1));
}

// Removes an open dialog while the screen's members still exist, rather than leaving it to the
// base class destructor. The pointer is null when the dialog has already gone.
CategoryManageScreen::~CategoryManageScreen()
{
    if (editDialog_)
        delete editDialog_.data();
}

// Starting point for coroutines that nobody awaits, such as those begun by a click. A coroutine
// that needs another one's result awaits it directly instead.
void CategoryManageScreen::wireTask(QCoro::Task<void>&& task)
{
    AppErrorHooks::runGuarded(std::move(task));
}

// Roles are read at each call, so a card reflects the roles held when it was built.
bool CategoryManageScreen::canChange(const Json& record) const
{
    return CategoryRules::canChange(record, AuthService::instance().roles());
}

void CategoryManageScreen::snack(const QString& text, bool success)
{
    if (success)
        Notice::showSuccess(this, text);
    else
        Notice::showError(this, text);
}

void CategoryManageScreen::plainSnack(const QString& text, int ms)
{
    Notice::show(this, text, ms);
}

// Null when no edit dialog exists, since the guarded pointer clears itself on deletion.
CategoryEditDialog* CategoryManageScreen::editDialog() const
{
    return editDialog_;
}

// Null until a list with cards has been drawn. Each later redraw of the cards installs a new
// widget, so callers should fetch it again rather than keep it.
QWidget* CategoryManageScreen::categoryListContent() const
{
    return categoryScroll_->widget();
}

QWidget* CategoryManageScreen::subcategoryListContent() const
{
    return subcategoryScroll_->widget();
}

// Creates the fixed parts once. Counts, pager state and cards are filled in by renderCategoryList,
// so nothing here reads the loaded data.
void CategoryManageScreen::buildCategoryView()
{
    auto* view = new QWidget(views_);
    view->setObjectName(QStringLiteral("categoryListView"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(16, 12, 16, 0);
    auto* header = new QHBoxLayout();
    header->addWidget(catalogueText(QStringLiteral("All Categories"), QStringLiteral("font-size:17px;font-weight:700;"), view));
    categoryCount_ = catalogueText(QString(), QStringLiteral("font-size:12px;color:#757575;"), view);
    categoryCount_->setObjectName(QStringLiteral("categoryCount"));
    header->addWidget(categoryCount_);
    header->addStretch();
    // The call creates the two buttons and the page label through its pointer arguments, so the
    // connections below must follow it.
    categoryPager_ = cataloguePager(&categoryBack_, &categoryForward_, &categoryPageText_, view);
    header->addWidget(categoryPager_);
    // The page is read at click time and not range-checked here. renderCategoryList keeps the step
    // valid by disabling this button on page 1 and the forward button on the last page.
    connect(categoryBack_, &QToolButton::clicked, this, [this] { wireTask(loadCategories(state_.categoryPage - 1)); });
    connect(categoryForward_, &QToolButton::clicked, this, [this] { wireTask(loadCategories(state_.categoryPage + 1)); });
    QToolButton* refresh = catalogueIconButton(QStringLiteral("sync"), QStringLiteral("Refresh app content (force clients to update)"), view);
    refresh->setObjectName(QStringLiteral("refreshAppContent"));
    connect(refresh, &QToolButton::clicked, this, [this] { wireTask(refreshAppContent()); });
    header->addWidget(refresh);
    auto* add = new QPushButton(QStringLiteral("+  Add Category"), view);
    add->setObjectName(QStringLiteral("addCategory"));
    connect(add, &QPushButton::clicked, this, [this] { showCategoryDialog(); });
    header->addWidget(add);
    column->addLayout(header);
    column->addWidget(catalogueDivider(view));
    categoryState_ = new ListState(QStringLiteral("📂"), QStringLiteral("No categories yet"), QString(), view);
    // The scroll area is the content of the state widget, which swaps it with the loading, failed
    // and empty displays.
    categoryScroll_ = new QScrollArea(categoryState_);
    categoryScroll_->setWidgetResizable(true);
    categoryScroll_->setFrameShape(QFrame::NoFrame);
    categoryState_->setContent(categoryScroll_);
    // Retry asks for the page in state_, which a failed load leaves unchanged.
    connect(categoryState_, &ListState::retryClicked, this, [this] { wireTask(loadCategories(state_.categoryPage)); });
    column->addWidget(categoryState_, 1);
    views_->addWidget(view);
}

// Draws the visible view alone. A category load that ends while subcategories are shown just
// updates state_, and its cards appear when deselectCategory renders again.
void CategoryManageScreen::render()
{
    views_->setCurrentIndex(state_.selectedCategory ? 1 : 0);
    if (state_.selectedCategory)
        renderSubcategoryList();
    else
        renderCategoryList();
}

// The header is refreshed in every state, then the first matching case wins: loading, failed,
// empty, cards. With 20 of 45 categories on page 1 of 3 it reads "20 of 45" and "1 / 3", with back
// disabled and forward enabled.
void CategoryManageScreen::renderCategoryList()
{
    categoryCount_->setText(QStringLiteral("%1 of %2").arg(state_.categories.size()).arg(state_.categoryTotal));
    categoryPager_->setVisible(state_.categoryPages > 1);
    categoryBack_->setEnabled(state_.categoryPage > 1);
    categoryForward_->setEnabled(state_.categoryPage < state_.categoryPages);
    categoryPageText_->setText(QStringLiteral("%1 / %2").arg(state_.categoryPage).arg(state_.categoryPages));
    if (state_.loadingCategories) {
        categoryState_->showLoading();
        return;
    }
    // Failure is shown only while no load has ever succeeded. After that, a failed reload falls
    // through to the list already held.
    if (!state_.categoriesLoaded) {
        categoryState_->showFailed(state_.categoryFailure);
        return;
    }
    if (state_.categories.empty()) {
        categoryState_->showEmpty();
        return;
    }
    // Read before the old content is taken out, because replacing the widget can move the scroll
    // bar.
    const int scrolled = categoryScroll_->verticalScrollBar()->value();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("categoryCards"));
    auto* cards = new QVBoxLayout(content);
    cards->setContentsMargins(0, 6, 0, 6);
    cards->setSpacing(4);
    for (const Json& category : state_.categories)
        cards->addWidget(categoryCard(category, content));
    // Keeps a short list at the top instead of spreading the cards over the full height.
    cards->addStretch();
    // takeWidget hands ownership back, whereas setWidget would delete the old content at once.
    // Deferred deletion lets a handler still running on an old card finish first.
    if (QWidget* old = categoryScroll_->takeWidget())
        old->deleteLater();
    categoryScroll_->setWidget(content);
    // The scroll bar limits the value to its range, so a shorter list ends up at its own bottom.
    categoryScroll_->verticalScrollBar()->setValue(scrolled);
    categoryState_->showContent();
}

QWidget* CategoryManageScreen::statusBadge(bool active, QWidget* parent) const
{
    QLabel* badge = catalogueText(active ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE"),
                                  active ? QStringLiteral("color:#1b5e20;background:#e8f5e9;border:1px solid #66bb6a;border-radius:8px;"
                                                          "padding:1px 8px;font-size:10px;font-weight:700;")
                                         : QStringLiteral("color:#b71c1c;background:#ffebee;border:1px solid #e57373;border-radius:8px;"
                                                          "padding:1px 8px;font-size:10px;font-weight:700;"),
                                  parent);
    badge->setObjectName(QStringLiteral("statusBadge"));
    // Keeps the badge at the size of its text instead of letting the row stretch it.
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return badge;
}

QWidget* CategoryManageScreen::mineTag(QWidget* parent) const
{
    QLabel* tag = catalogueText(QStringLiteral("MINE"), QStringLiteral("color:#0d47a1;background:#e3f2fd;border-radius:6px;padding:1px 6px;"
                                                                        "font-size:10px;font-weight:700;"),
                                parent);
    tag->setObjectName(QStringLiteral("mineTag"));
    tag->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return tag;
}

// Takes the place of the edit menu on cards the current roles may not change.
QWidget* CategoryManageScreen::sharedTag(QWidget* parent) const
{
    QLabel* lock = MaterialIcon::themedLabel(QStringLiteral("lock"), 18, QStringLiteral("#9e9e9e"), parent);
    lock->setObjectName(QStringLiteral("sharedTag"));
    lock->setToolTip(QStringLiteral("Shared library — you can add frames, not change this"));
    return lock;
}

// An empty path and a path that gives no file URL both end as an empty URL. The icon is passed
// along with it, so the card keeps a thumbnail of the same size either way.
QWidget* CategoryManageScreen::placeholderThumb(const QString& path, const QString& icon, int side, QWidget* parent) const
{
    const QString url = path.isEmpty() ? QString() : Env::fileUrl(path).value_or(QString());
    auto* picture = new NetworkPicture(url, NetworkPicture::Fit::cover, icon, parent);
    picture->setObjectName(QStringLiteral("thumb"));
    picture->setFixedSize(side, side);
    return picture;
}

QWidget* CategoryManageScreen::categoryCard(const Json& category, QWidget* parent)
{
    // The handlers below capture this copy. The argument refers to an element of
    // state_.categories, which the next successful load replaces.
    const Json record = category;
    auto* card = catalogueTapRow([this, record] { selectCategory(record); }, parent);
    card->setObjectName(QStringLiteral("categoryCard"));
    ThemedStyle::set(card, QStringLiteral("#categoryCard{border:1px solid #e0e0e0;border-radius:10px;background:palette(base);}"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(8, 6, 6, 6);
    row->addWidget(placeholderThumb(AdminReply::text(record, "image_path"), QStringLiteral("category"), 48, card));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    QLabel* name = catalogueText(AdminReply::text(record, "name"), QStringLiteral("font-weight:600;"), card);
    name->setObjectName(QStringLiteral("cardName"));
    // Lets a long name shrink with the row instead of forcing the card wider than the list.
    name->setMinimumWidth(1);
    texts->addWidget(name);
    // A missing key shows as 0, so a record without these fields still gets a complete line.
    const QString subCount = record.contains("sub_count") ? AdminReply::text(record, "sub_count") : QStringLiteral("0");
    const QString sort = record.contains("sort_order") ? AdminReply::text(record, "sort_order") : QStringLiteral("0");
    texts->addWidget(catalogueText(QStringLiteral("%1 subcategories  ·  Sort: %2").arg(subCount, sort),
                                   QStringLiteral("font-size:11px;color:#757575;"), card));
    row->addLayout(texts, 1);
    const bool mayChange = canChange(record);
    // The tag is for resellers, whose list can mix records they may change with shared ones. Other
    // roles get the menu without the tag.
    if (mayChange && AuthService::instance().roles().isReseller())
        row->addWidget(mineTag(card));
    row->addWidget(statusBadge(CategoryRules::isActive(record), card));
    row->addWidget(MaterialIcon::themedLabel(QStringLiteral("chevron_right"), 20, QStringLiteral("#9e9e9e"), card));
    // A locked card still opens its subcategories when tapped; it just gets no menu.
    if (!mayChange) {
        row->addWidget(sharedTag(card));
        return card;
    }
    QToolButton* more = catalogueIconButton(QStringLiteral("more_vert"), QStringLiteral("More"), card);
    more->setObjectName(QStringLiteral("cardMenu"));
    // Owned by the button, so the menu goes away with its card on the next redraw.
    auto* menu = new QMenu(more);
    menu->addAction(QStringLiteral("Edit"), this, [this, record] { showCategoryDialog(record); })->setObjectName(QStringLiteral("edit"));
    tintedMenuEntry(QStringLiteral("Delete"), QStringLiteral("error"), menu, [this, record] { wireTask(deleteCategory(record)); })
        ->setObjectName(QStringLiteral("delete"));
    more->setMenu(menu);
    // Opens the menu on a plain press, as the button has no action of its own.
    more->setPopupMode(QToolButton::InstantPopup);
    row->addWidget(more);
    return card;
}

// Loads one page into state_ and renders twice, first for the loading display and then for the
// outcome. Refusals and exceptions both end up as text in failure, so a single branch after the
// wait handles them.
QCoro::Task<void> CategoryManageScreen::loadCategories(int page)
{
    QPointer<CategoryManageScreen> self = this;
    // Starting a load makes earlier tickets outdated. With quick presses for pages 2 and 3, the
    // reply for page 2 is ignored even if it arrives last.
    const int ticket = categoryLoads_.start();
    state_.loadingCategories = true;
    render();
    Json reply;
    QString failure;
    try {
        auto fetching = AuthService::instance().getCategories(page);
        reply = co_await fetching;
        if (!AdminReply::ok(reply))
            failure = AdminReply::message(reply, QStringLiteral("Could not load categories"));
    } catch (...) {
        failure = AdminReply::failureText(std::current_exception());
    }
    // Only the page asked for last decides what shows, so overlapping pager presses end
    // on the last page pressed.
    if (!self || !categoryLoads_.isLatest(ticket))
        co_return;
    // Reached by the latest load alone. A dropped one leaves the flag set, because the newer
    // request is still running.
    state_.loadingCategories = false;
    if (failure.isEmpty()) {
        const Json list = AdminReply::objectsIn(reply, "categories");
        state_.categories.assign(list.begin(), list.end());
        // The page comes from the reply rather than the request, so the pager shows what the
        // backend really returned. Missing or smaller values become 1: a reply with 0 pages gives
        // "1 / 1", and the pager stays hidden.
        state_.categoryPage = reply.contains("page") ? int(AdminReply::intByText(reply, "page")) : 1;
        state_.categoryPages = reply.contains("pages") ? int(AdminReply::intByText(reply, "pages")) : 1;
        state_.categoryPage = qMax(1, state_.categoryPage);
        state_.categoryPages = qMax(1, state_.categoryPages);
        state_.categoryTotal = AdminReply::intByText(reply, "total");
        state_.categoriesLoaded = true;
        state_.categoryFailure.clear();
    } else if (!state_.categoriesLoaded) {
        // Kept for the failure display, which is used only before the first success. Later
        // failures leave the old list, page and total in place.
        state_.categoryFailure = failure;
    }
    render();
}

// Empties the subcategory state before rendering, so the previous category's list never appears
// under the new name. The view switches at once and page 1 loads behind it.
void CategoryManageScreen::selectCategory(const Json& category)
{
    state_.selectedCategory = category;
    state_.subcategories.clear();
    state_.subcategoriesLoaded = false;
    state_.subcategoryFailure.clear();
    render();
    wireTask(loadSubcategories(AdminReply::intByText(category, "id"), 1));
}

void CategoryManageScreen::deselectCategory()
{
    state_.expandedSubcategory.reset();
    state_.templatesBySubcategory.clear();
    state_.selectedCategory.reset();
    state_.subcategories.clear();
    // A subcategory page still on its way belongs to the category just left.
    subcategoryLoads_.invalidate();
    // Reset here because a load with an outdated ticket stops before it touches state_, as in
    // loadCategories, and would leave the flag set.
    state_.loadingSubcategories = false;
    render();
}

QString CategoryManageScreen::selectedCategoryName() const
{
    return state_.selectedCategory ? AdminReply::text(*state_.selectedCategory, "name") : QString();
}

// Without a record the dialog adds a category; with one it edits that category. The parent name is
// empty because a category has no parent to show.
CategoryEditDialog* CategoryManageScreen::showCategoryDialog(std::optional<Json> category)
{
    return openEditDialog(CategoryEditDialog::Kind::category, std::move(category), QString(), &CategoryManageScreen::saveCategory);
}

// Shared opening step for both kinds of record; the member pointer decides which coroutine runs
// when the dialog asks for a save.
CategoryEditDialog* CategoryManageScreen::openEditDialog(CategoryEditDialog::Kind kind, std::optional<Json> record, const QString& parentName,
                                                         QCoro::Task<void> (CategoryManageScreen::*save)(QPointer<CategoryEditDialog>))
{
    // Keeps one edit dialog at a time, so an older one is closed without saving.
    if (editDialog_)
        editDialog_->dismissQuietly();
    auto* dialog = new CategoryEditDialog(kind, std::move(record), parentName, this);
    editDialog_ = dialog;
    // The handler keeps its own guarded pointer, since editDialog_ may refer to a later dialog by
    // the time it is used.
    QPointer<CategoryEditDialog> guarded = dialog;
    connect(dialog, &CategoryEditDialog::saveRequested, this, [this, guarded, save] { wireTask((this->*save)(guarded)); });
    dialog->present();
    return dialog;
}

// An empty result means refused, and the user has already been told. It cannot be confused with a
// valid name, which has at least 2 characters after trimming: "A " becomes "A" and is refused.
QString CategoryManageScreen::nameToSave(const CategoryEditDialog& dialog)
{
    const QString name = dialog.nameField()->text().trimmed();
    if (name.size() >= 2)
        return name;
    snack(QStringLiteral("Name must be at least 2 characters"), false);
    return QString();
}

// Returns true only if the backend accepted the save and the screen still exists, so the caller
// may go on using members. The dialog must not be null on entry. It and the screen can vanish
// separately during the wait, so each has its own check.
QCoro::Task<bool> CategoryManageScreen::runSave(QPointer<CategoryEditDialog> dialog, std::function<QCoro::Task<Json>()> call)
{
    QPointer<CategoryManageScreen> self = this;
    dialog->setSaving(true);
    Json reply;
    QString failure;
    bool ok = false;
    try {
        auto saving = call();
        reply = co_await saving;
        ok = AdminReply::ok(reply);
        failure = ok ? QString() : AdminReply::message(reply, QStringLiteral("Failed"));
    } catch (...) {
        failure = AdminReply::failureText(std::current_exception());
    }
    // Makes the form usable again before the outcome is handled, so after a refusal the user can
    // correct it and retry.
    if (dialog)
        dialog->setSaving(false);
    // Comes before the notice, which needs a living screen as its parent.
    if (!self)
        co_return false;
    if (!ok) {
        snack(failure, false);
        co_return false;
    }
    if (dialog)
        dialog->dismissQuietly();
    snack(AdminReply::message(reply, QStringLiteral("Success")), true);
    co_return true;
}

QCoro::Task<void> CategoryManageScreen::saveCategory(QPointer<CategoryEditDialog> dialog)
{
    // A save already in progress ends this one, so one dialog cannot send two requests at once.
    if (!dialog || dialog->saving())
        co_return;
    const QString name = nameToSave(*dialog);
    if (name.isEmpty())
        co_return;
    const std::optional<int> sort = CategoryRules::sortOrder(dialog->sortField()->text());
    // Stays empty unless a new file was picked, so the request can tell a new picture from none
    // chosen.
    std::optional<MultipartFileData> image;
    if (dialog->picked())
        image = MultipartFileData{dialog->picked()->fileName, dialog->picked()->bytes};
    // Copied out of the dialog so that the request does not depend on it staying open. Whether a
    // record is present selects update or create.
    const std::optional<Json> record = dialog->record();
    auto saving = runSave(dialog, [record, image, name, sort] {
        if (record)
            return AuthService::instance().updateCategory(AdminReply::intByText(*record, "id"), image, name, sort);
        return AuthService::instance().createCategory(image, name, sort);
    });
    const bool saved = co_await saving;
    if (!saved)
        co_return;
    auto reloading = loadCategories(state_.categoryPage);
    co_await reloading;
}

// Asks first, then runs the given request. It returns true only when the user agreed, the backend
// accepted and the screen is still there. The arguments are taken by value so that they live
// through the waits.
QCoro::Task<bool> CategoryManageScreen::askAndDelete(QString title, QString text, std::function<QCoro::Task<Json>()> call)
{
    QPointer<CategoryManageScreen> self = this;
    auto asking = AdminConfirm::ask(this, title, text, QStringLiteral("Delete"), true);
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return false;
    Json reply;
    try {
        auto deleting = call();
        reply = co_await deleting;
    } catch (...) {
        // The screen may have closed while the request was failing, and then there is nowhere to
        // show the message.
        if (self)
            snack(AdminReply::failureText(std::current_exception()), false);
        co_return false;
    }
    if (!self)
        co_return false;
    // A refusal reads as one: never a red "Deleted". Nothing reloads after it.
    const bool ok = AdminReply::ok(reply);
    snack(AdminReply::message(reply, ok ? QStringLiteral("Deleted") : QStringLiteral("Failed")), ok);
    co_return ok;
}

QCoro::Task<void> CategoryManageScreen::deleteCategory(Json category)
{
    QPointer<CategoryManageScreen> self = this;
    // Read up front so that the request and the later comparison use the same number.
    const qint64 id = AdminReply::intByText(category, "id");
    auto deleting = askAndDelete(QStringLiteral("Delete Category"),
                                 QStringLiteral("Delete \"%1\"?\n\nThis will also delete all subcategories under it. "
                                                "Templates will be uncategorized.")
                                     .arg(AdminReply::text(category, "name")),
                                 [id] { return AuthService::instance().deleteCategory(id); });
    const bool deleted = co_await deleting;
    if (!self || !deleted)
        co_return;
    // If the deleted category is the open one, its subcategory view no longer has a subject, so
    // the screen returns to the category list.
    if (state_.selectedCategory && AdminReply::intByText(*state_.selectedCategory, "id") == id)
        deselectCategory();
    auto reloading = loadCategories(state_.categoryPage);
    co_await reloading;
}

// Asks for confirmation, sends the request and reports the answer in a neutral notice. Nothing is
// reloaded, because this screen's own lists are not affected.
QCoro::Task<void> CategoryManageScreen::refreshAppContent()
{
    QPointer<CategoryManageScreen> self = this;
    auto asking = AdminConfirm::ask(this, QStringLiteral("Refresh app content?"),
                                    QStringLiteral("Saare apps apne next launch par latest template data refetch karenge (jaise chroma "
                                                   "changes uthane ke liye).\n\nSafe hai — koi data delete/change nahi hota, aur refetch "
                                                   "app-opens par spread hota hai (server pe spike nahi)."),
                                    QStringLiteral("Refresh"), false);
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return;
    try {
        auto asked = AuthService::instance().refreshAppContent();
        const Json reply = co_await asked;
        if (!self)
            co_return;
        // Accepts either the usual success form or a status of "success". The string test must
        // come before the read, since getting a string from another JSON type throws.
        const auto status = reply.find("status");
        const bool ok = AdminReply::ok(reply) || (status != reply.end() && status->is_string() && status->get<std::string>() == "success");
        const QString said = AdminReply::text(reply, "message");
        // The backend's own message is preferred. A failure without one shows the raw reply, so
        // the admin still sees what came back.
        if (ok)
            plainSnack(said.isEmpty() ? QStringLiteral("Done — clients will refetch on next launch.") : said);
        else
            plainSnack(QStringLiteral("Failed: ") + (said.isEmpty() ? QString::fromStdString(reply.dump()) : said));
    } catch (...) {
        if (self)
            plainSnack(AdminReply::failureText(std::current_exception()));
    }
}
