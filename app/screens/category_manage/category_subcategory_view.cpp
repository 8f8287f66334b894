// The category manager's subcategory view: the selected category's subcategories, one
// of them open on its templates, and their dialog.
#include "app/screens/category_manage/category_manage_screen.h"

#include "app/screens/admin_content/admin_confirm.h"
#include "app/screens/category_manage/category_edit_dialog.h"
#include "app/screens/category_manage/category_rules.h"
#include "app/screens/category_manage/category_view_kit.h"
#include "app/screens/import_old_templates_dialog.h"
#include "app/services/admin_reply.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_forms.h"
#include "app/services/user_roles.h"
#include "app/widgets/list_state.h"
#include "app/widgets/turning_chevron.h"

#include <qcoro/qcorotask.h>

#include <QLineEdit>
#include <QMenu>

#include "app/widgets/danger_menu_entry.h"
#include <QWidgetAction>
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

using namespace CategoryViewKit;

// Creates the widgets once and stores those that renderSubcategoryList updates later, so this has
// to run before the first render. The handlers look up the selected category when clicked instead
// of capturing it, because the same view serves whichever category is selected.
void CategoryManageScreen::buildSubcategoryView()
{
    auto* view = new QWidget(views_);
    view->setObjectName(QStringLiteral("subcategoryView"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(16, 12, 16, 0);
    auto* header = new QHBoxLayout();
    QToolButton* back = catalogueIconButton(QStringLiteral("arrow_back"), QStringLiteral("Back to Categories"), view);
    back->setObjectName(QStringLiteral("backToCategories"));
    connect(back, &QToolButton::clicked, this, [this] { deselectCategory(); });
    header->addWidget(back);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    subcategoryTitle_ = catalogueText(QString(), QStringLiteral("font-size:16px;font-weight:700;"), view);
    subcategoryTitle_->setObjectName(QStringLiteral("subcategoryTitle"));
    // An explicit minimum replaces the one the label derives from its text, so a long category
    // name can be squeezed instead of widening the whole window.
    subcategoryTitle_->setMinimumWidth(1);
    titles->addWidget(subcategoryTitle_);
    titles->addWidget(catalogueText(QStringLiteral("Subcategories"), QStringLiteral("font-size:11px;color:#757575;"), view));
    header->addLayout(titles, 1);
    subcategoryPager_ = cataloguePager(&subcategoryBack_, &subcategoryForward_, &subcategoryPageText_, view);
    header->addWidget(subcategoryPager_);
    // The page in state_ moves only when a reply arrives. Two quick clicks on page 3 therefore
    // both ask for page 2, and loadSubcategories drops the earlier reply. renderSubcategoryList
    // disables the arrows at both ends, which keeps the requested page within range.
    connect(subcategoryBack_, &QToolButton::clicked, this, [this] {
        if (state_.selectedCategory)
            wireTask(loadSubcategories(AdminReply::intByText(*state_.selectedCategory, "id"), state_.subcategoryPage - 1));
    });
    connect(subcategoryForward_, &QToolButton::clicked, this, [this] {
        if (state_.selectedCategory)
            wireTask(loadSubcategories(AdminReply::intByText(*state_.selectedCategory, "id"), state_.subcategoryPage + 1));
    });
    auto* add = new QPushButton(QStringLiteral("+  Add Subcategory"), view);
    add->setObjectName(QStringLiteral("addSubcategory"));
    connect(add, &QPushButton::clicked, this, [this] { showSubcategoryDialog(); });
    header->addWidget(add);
    column->addLayout(header);
    column->addWidget(catalogueDivider(view));
    subcategoryState_ = new ListState(QStringLiteral("📂"), QStringLiteral("No subcategories yet"), QString(), view);
    subcategoryScroll_ = new QScrollArea(subcategoryState_);
    subcategoryScroll_->setWidgetResizable(true);
    subcategoryScroll_->setFrameShape(QFrame::NoFrame);
    subcategoryState_->setContent(subcategoryScroll_);
    // A failed load leaves subcategoryPage as it was, so Retry asks for the page that state_ still
    // holds.
    connect(subcategoryState_, &ListState::retryClicked, this, [this] {
        if (state_.selectedCategory)
            wireTask(loadSubcategories(AdminReply::intByText(*state_.selectedCategory, "id"), state_.subcategoryPage));
    });
    column->addWidget(subcategoryState_, 1);
    views_->addWidget(view);
}

// Redraws the view from state_ alone. The header is updated before the early returns, so title and
// pager are right while loading too. After that the order of the checks matters: loading, then not
// loaded, then empty. An empty vector means "no subcategories" only once a load has succeeded.
void CategoryManageScreen::renderSubcategoryList()
{
    subcategoryTitle_->setText(QStringLiteral("Category: ") + selectedCategoryName());
    subcategoryPager_->setVisible(state_.subcategoryPages > 1);
    subcategoryBack_->setEnabled(state_.subcategoryPage > 1);
    subcategoryForward_->setEnabled(state_.subcategoryPage < state_.subcategoryPages);
    subcategoryPageText_->setText(QStringLiteral("%1 / %2").arg(state_.subcategoryPage).arg(state_.subcategoryPages));
    if (state_.loadingSubcategories) {
        subcategoryState_->showLoading();
        return;
    }
    if (!state_.subcategoriesLoaded) {
        if (!state_.subcategoryFailure.isEmpty())
            subcategoryState_->showFailed(state_.subcategoryFailure);
        else
            subcategoryState_->showLoading();
        return;
    }
    if (state_.subcategories.empty()) {
        subcategoryState_->showEmpty();
        return;
    }
    // The offset is read before the swap because setWidget starts new content at the top. Without
    // it, opening a card far down the list would throw the user back to the first one. The scroll
    // bar limits the value to its range if the new content is shorter.
    const int scrolled = subcategoryScroll_->verticalScrollBar()->value();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("subcategoryCards"));
    auto* cards = new QVBoxLayout(content);
    cards->setContentsMargins(0, 6, 0, 6);
    cards->setSpacing(4);
    for (const Json& subcategory : state_.subcategories)
        cards->addWidget(subcategoryCard(subcategory, content));
    cards->addStretch();
    // This redraw may have been started by a click inside one of the old cards, whose handler is
    // still running. Taking the old content out first stops setWidget from deleting it on the
    // spot, and deleteLater postpones that until control is back in the event loop.
    if (QWidget* old = subcategoryScroll_->takeWidget())
        old->deleteLater();
    subcategoryScroll_->setWidget(content);
    subcategoryScroll_->verticalScrollBar()->setValue(scrolled);
    subcategoryState_->showContent();
    // Cleared only after the cards are built, since subcategoryCard reads it. A later redraw for
    // another reason then shows the chevrons at rest instead of turning one again.
    turning_.reset();
}

// Builds one card from a record. The template area is added only when the card's id is the
// expanded one, so closed cards cost no template widgets. The menu depends on canChange, and its
// entries hand the record on to the dialog, import and delete methods.
QWidget* CategoryManageScreen::subcategoryCard(const Json& subcategory, QWidget* parent)
{
    // The handlers below each keep a copy of the record, because a reload reassigns
    // state_.subcategories and would leave a reference to the vector's element dangling.
    const Json record = subcategory;
    const qint64 id = AdminReply::intByText(record, "id");
    const bool expanded = state_.expandedSubcategory && *state_.expandedSubcategory == id;
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("subcategoryCard"));
    card->setProperty("subcategoryId", id);
    ThemedStyle::set(card, QStringLiteral("#subcategoryCard{border:1px solid %1;border-radius:10px;background:palette(base);}")
                            .arg(expanded ? QStringLiteral("#1565c0") : QStringLiteral("#e6e6e6")));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = catalogueTapRow([this, record] { toggleSubcategory(record); }, card);
    top->setObjectName(QStringLiteral("subcategoryRow"));
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(8, 6, 6, 6);
    // The picture of the first template is preferred; the subcategory's own image is used only
    // when that one is empty.
    QString picture = AdminReply::text(record, "first_template_image");
    if (picture.isEmpty())
        picture = AdminReply::text(record, "image_path");
    row->addWidget(placeholderThumb(picture, QStringLiteral("folder"), 44, top));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    QLabel* name = catalogueText(AdminReply::text(record, "name"), QStringLiteral("font-weight:600;"), top);
    name->setObjectName(QStringLiteral("cardName"));
    name->setMinimumWidth(1);
    texts->addWidget(name);
    const QString count = record.contains("template_count") ? AdminReply::text(record, "template_count") : QStringLiteral("0");
    const QString sort = record.contains("sort_order") ? AdminReply::text(record, "sort_order") : QStringLiteral("0");
    texts->addWidget(catalogueText(QStringLiteral("%1 templates  ·  Sort: %2").arg(count, sort), QStringLiteral("font-size:11px;color:#757575;"), top));
    // Shown as stored, without parsing, so a date that CategoryRules::eventDate cannot read still
    // appears on the card.
    const QString eventDate = AdminReply::text(record, "event_date");
    if (!eventDate.isEmpty()) {
        QLabel* date = catalogueText(QStringLiteral("📅 ") + eventDate, QStringLiteral("font-size:11px;color:#1565c0;"), top);
        date->setObjectName(QStringLiteral("eventDate"));
        texts->addWidget(date);
    }
    if (CategoryRules::showOnHome(record)) {
        QLabel* home = catalogueText(QStringLiteral("★ Featured on Home"), QStringLiteral("font-size:11px;color:#ef6c00;"), top);
        home->setObjectName(QStringLiteral("featuredOnHome"));
        texts->addWidget(home);
    }
    row->addLayout(texts, 1);
    row->addWidget(statusBadge(CategoryRules::isActive(record), top));
    const bool mayChange = canChange(record);
    const bool reseller = AuthService::instance().roles().isReseller();
    // The tag is for resellers, who see records of other editions beside their own; other users
    // get the menu without it.
    if (mayChange && reseller)
        row->addWidget(mineTag(top));
    // The card just toggled starts its chevron in the opposite position and then turns it to the
    // real one. When card 7 opens, expanded is true, so the chevron is created closed and
    // turnTo(true) moves it. The other cards are created in their final position.
    auto* chevron = new TurningChevron(turning_ && *turning_ == id ? !expanded : expanded, top);
    chevron->setObjectName(QStringLiteral("chevron"));
    if (turning_ && *turning_ == id)
        chevron->turnTo(expanded);
    row->addWidget(chevron);
    if (!mayChange) {
        row->addWidget(sharedTag(top));
    } else {
        QToolButton* more = catalogueIconButton(QStringLiteral("more_vert"), QStringLiteral("More"), top);
        more->setObjectName(QStringLiteral("cardMenu"));
        // QToolButton::setMenu does not take ownership, so the button is made the menu's parent
        // and the menu is deleted together with the card.
        auto* menu = new QMenu(more);
        menu->addAction(QStringLiteral("Edit"), this, [this, record] { showSubcategoryDialog(record); })->setObjectName(QStringLiteral("edit"));
        if (!reseller)
            tintedMenuEntry(QStringLiteral("⤓  Import from Old App"), QStringLiteral("primary"), menu,
                            [this, record] { showImportDialog(record); })
                ->setObjectName(QStringLiteral("import"));
        tintedMenuEntry(QStringLiteral("Delete"), QStringLiteral("error"), menu, [this, record] { wireTask(deleteSubcategory(record)); })
            ->setObjectName(QStringLiteral("delete"));
        more->setMenu(menu);
        more->setPopupMode(QToolButton::InstantPopup);
        row->addWidget(more);
    }
    column->addWidget(top);
    if (expanded) {
        column->addWidget(catalogueDivider(card));
        column->addWidget(templateArea(record, card));
    }
    return card;
}

// Fetches one page and shows it if it is still wanted. The loading state is drawn before the wait,
// and the outcome is collected in `reply` or `failure`. State is written after the wait only if
// the screen exists, no newer load has started and the category is still selected.
QCoro::Task<void> CategoryManageScreen::loadSubcategories(qint64 categoryId, int page)
{
    QPointer<CategoryManageScreen> self = this;
    const int ticket = subcategoryLoads_.start();
    state_.loadingSubcategories = true;
    render();
    Json reply;
    QString failure;
    try {
        auto fetching = AuthService::instance().getSubcategories(categoryId, page);
        reply = co_await fetching;
        // A refusal by the backend and a thrown error both end up as text in `failure`, so the
        // code after the wait has a single case to check.
        if (!AdminReply::ok(reply))
            failure = AdminReply::message(reply, QStringLiteral("Could not load subcategories"));
    } catch (...) {
        failure = AdminReply::failureText(std::current_exception());
    }
    // The screen may be destroyed during the wait, so `self` is tested before a member is touched.
    // An outdated load leaves without clearing loadingSubcategories, because the flag now belongs
    // to the newer load.
    if (!self || !subcategoryLoads_.isLatest(ticket))
        co_return;
    state_.loadingSubcategories = false;
    // The ticket alone does not show whether the user has left the category meanwhile. The ids are
    // compared so that the list of one category is not stored under another.
    const bool stillSelected = state_.selectedCategory && AdminReply::intByText(*state_.selectedCategory, "id") == categoryId;
    if (!stillSelected) {
        render();
        co_return;
    }
    if (failure.isEmpty()) {
        const Json list = AdminReply::objectsIn(reply, "subcategories");
        state_.subcategories.assign(list.begin(), list.end());
        // The page number comes from the reply, not from the request. A missing value counts as 1
        // and 0 is raised to 1, so the pager never shows "0 / 0".
        state_.subcategoryPage = qMax(1, reply.contains("page") ? int(AdminReply::intByText(reply, "page")) : 1);
        state_.subcategoryPages = qMax(1, reply.contains("pages") ? int(AdminReply::intByText(reply, "pages")) : 1);
        state_.subcategoriesLoaded = true;
        state_.subcategoryFailure.clear();
    } else if (!state_.subcategoriesLoaded) {
        state_.subcategoryFailure = failure;
    }
    render();
}

QCoro::Task<void> CategoryManageScreen::reloadSubcategoriesAtPage()
{
    if (!state_.selectedCategory)
        co_return;
    auto reloading = loadSubcategories(AdminReply::intByText(*state_.selectedCategory, "id"), state_.subcategoryPage);
    co_await reloading;
}

// Reloads the subcategories and then the page of categories, one after the other, each at its
// current page. The first reload also ends normally when the screen has been destroyed, hence the
// check before loadCategories.
QCoro::Task<void> CategoryManageScreen::reloadAfterSubcategoryChange()
{
    QPointer<CategoryManageScreen> self = this;
    auto subs = reloadSubcategoriesAtPage();
    co_await subs;
    if (!self)
        co_return;
    auto categories = loadCategories(state_.categoryPage);
    co_await categories;
}

void CategoryManageScreen::toggleSubcategory(const Json& subcategory)
{
    const qint64 id = AdminReply::intByText(subcategory, "id");
    // Set before either render() below, because the redraw both uses and clears it.
    turning_ = id;
    if (state_.expandedSubcategory && *state_.expandedSubcategory == id) {
        state_.expandedSubcategory.reset();
        render();
        return;
    }
    // Only one card is open; the one open before turns back too.
    state_.expandedSubcategory = id;
    // The card opens first and its templates follow. An existing entry is enough to skip the
    // request, even an empty one, so reopening a subcategory without templates does not ask again.
    render();
    if (!state_.templatesBySubcategory.count(id))
        wireTask(loadSubTemplates(id));
}

// Without a record the dialog adds a subcategory, with one it edits that record; saveSubcategory
// handles both and tells them apart by dialog->record().
CategoryEditDialog* CategoryManageScreen::showSubcategoryDialog(std::optional<Json> subcategory)
{
    return openEditDialog(CategoryEditDialog::Kind::subcategory, std::move(subcategory), selectedCategoryName(),
                          &CategoryManageScreen::saveSubcategory);
}

// Collects the dialog's fields into a form, sends it through runSave and reloads the lists after a
// confirmed save. The saving() check ignores a second request while the first is still on its way.
QCoro::Task<void> CategoryManageScreen::saveSubcategory(QPointer<CategoryEditDialog> dialog)
{
    if (!dialog || dialog->saving())
        co_return;
    const QString name = nameToSave(*dialog);
    if (name.isEmpty())
        co_return;
    SubcategoryForm form;
    form.name = name;
    // Text that is not a whole number gives no value, so "abc" sends no sort order instead of 0.
    form.sortOrder = CategoryRules::sortOrder(dialog->sortField()->text());
    form.showOnHome = dialog->showOnHomeSwitch()->isChecked();
    form.keywords = dialog->keywordsField()->toPlainText().trimmed();
    if (dialog->picked())
        form.image = MultipartFileData{dialog->picked()->fileName, dialog->picked()->bytes};
    const QString date = dialog->eventDateToSend();
    const std::optional<Json> record = dialog->record();
    // A new subcategory without a date leaves the field unset. An edit sets it even when empty, so
    // that removing a date reaches the backend.
    if (!date.isEmpty() || record)
        form.eventDate = date;
    // Record and form are captured by value, so the call does not depend on the dialog's fields
    // once they have been read.
    auto saving = runSave(dialog, [this, record, form] {
        if (record)
            return AuthService::instance().updateSubcategory(AdminReply::intByText(*record, "id"), form);
        const qint64 categoryId = state_.selectedCategory ? AdminReply::intByText(*state_.selectedCategory, "id") : 0;
        return AuthService::instance().createSubcategory(categoryId, form);
    });
    const bool saved = co_await saving;
    // runSave returns true only while the screen is still shown, so members may be used below
    // without a check of their own.
    if (!saved)
        co_return;
    auto reloading = reloadAfterSubcategoryChange();
    co_await reloading;
}

// The record is taken by value because the coroutine outlives the menu handler that starts it, and
// the card holding that handler may be replaced while the question is open.
QCoro::Task<void> CategoryManageScreen::deleteSubcategory(Json subcategory)
{
    QPointer<CategoryManageScreen> self = this;
    const qint64 id = AdminReply::intByText(subcategory, "id");
    auto deleting = askAndDelete(QStringLiteral("Delete Subcategory"),
                                 QStringLiteral("Delete \"%1\"? Templates will be uncategorized.").arg(AdminReply::text(subcategory, "name")),
                                 [id] { return AuthService::instance().deleteSubcategory(id); });
    const bool deleted = co_await deleting;
    // The user may have gone back to the categories during the question or the request; without a
    // selected category there is no subcategory page to reload.
    if (!self || !deleted || !state_.selectedCategory)
        co_return;
    auto reloading = reloadAfterSubcategoryChange();
    co_await reloading;
}

ImportOldTemplatesDialog* CategoryManageScreen::showImportDialog(const Json& subcategory)
{
    QPointer<CategoryManageScreen> self = this;
    const qint64 target = AdminReply::intByText(subcategory, "id");
    ImportOldTemplatesDialog::Target into{ImportOldTemplatesDialog::Variant::subcategory, target, AdminReply::text(subcategory, "name")};
    // The dialog calls back later, when the screen may be gone, so both callbacks hold a QPointer
    // and test it first.
    return ImportOldTemplatesDialog::open(
        this, into,
        [self](const QString& text) {
            if (self)
                self->snack(text, false);
        },
        [self, target] {
            if (!self)
                return;
            // Called directly, without the check in toggleSubcategory for an existing entry, since
            // a list loaded before the import lacks the new templates. The second load refreshes
            // the cards, whose template counts come from the subcategory records.
            self->wireTask(self->loadSubTemplates(target));
            self->wireTask(self->reloadSubcategoriesAtPage());
        });
}
