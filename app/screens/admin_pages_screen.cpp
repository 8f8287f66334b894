/*
 * Shows which of the fixed information pages have a text in the edition chosen in the scope
 * selector, and opens an editor for one of them. start loads the resellers and then the pages; a
 * scope change, a retry, a pull or the editor's callback runs loadPages again. loadPages fills
 * pages_ and sets loaded_, render matches pages_ against the catalogue by slug, and a row's button
 * calls editPage. loaded_ is the gate for both rows and editor: it is true only while pages_ holds
 * the list of the edition in force.
 */
#include "app/screens/admin_pages_screen.h"

#include "app/screens/page_edit_screen.h"
#include "app/services/admin_reply.h"
#include "app/services/api_service.h"
#include "app/services/app_error_hooks.h"
#include "app/utils/app_logger.h"
#include "app/utils/query_string.h"
#include "app/widgets/edition_scope.h"
#include "app/widgets/info_line.h"
#include "app/widgets/list_state.h"
#include "app/widgets/navigator.h"
#include "app/widgets/pull_refresh.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

namespace {

const QString kPagesTag = QStringLiteral("AdminPagesScreen");

// Holds the test opener for all instances; while it is empty, editPage places the editor itself.
AdminPagesScreen::Opener& pagesOpener()
{
    static AdminPagesScreen::Opener seam;
    return seam;
}

} // namespace

// The order here is the order of the rows. The slugs must equal those in the server's list, since
// findPage compares them exactly; a slug that matches nothing shows as not set.
const std::vector<AdminPagesScreen::CatalogueEntry>& AdminPagesScreen::catalogue()
{
    static const std::vector<CatalogueEntry> entries = {{"about_us", "About Us"},
                                                        {"privacy_policy", "Privacy Policy"},
                                                        {"copyright", "Copyright & IP"},
                                                        {"refund_policy", "Refund Policy"},
                                                        {"terms", "Terms & Conditions"}};
    return entries;
}

void AdminPagesScreen::setOpenerForTesting(Opener opener)
{
    pagesOpener() = std::move(opener);
}

AdminPagesScreen::AdminPagesScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("adminPages"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    scope_ = new EditionScope(QStringLiteral("Editing pages for"), kPagesTag, this);
    column->addWidget(scope_);
    column->addWidget(new InfoLine(QStringLiteral("Each reseller has its own set of pages. Only master admin can edit these."), this));
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    ThemedStyle::set(line, QStringLiteral("color:#e0e0e0;"));
    column->addWidget(line);
    // The state widget switches between loading, failure and content, and the scroll area is its
    // content, so rows are on view only after showContent.
    state_ = new ListState(QStringLiteral("📄"), QString(), QString(), this);
    column->addWidget(state_, 1);
    scroll_ = new QScrollArea(state_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    state_->setContent(scroll_);
    // Pulling the rows down past their top, or F5, reads the edition's pages again.
    PullRefresh::attach(scroll_, this, [this] { AppErrorHooks::runGuarded(loadPages()); });
    connect(scope_, &EditionScope::changed, this, [this] { AppErrorHooks::runGuarded(loadPages()); });
    connect(state_, &ListState::retryClicked, this, [this] { AppErrorHooks::runGuarded(loadPages()); });
    AppErrorHooks::runGuarded(start());
}

// Unlike the later reloads, the first one waits for the resellers, so the scope selector has its
// editions before its current key is read.
QCoro::Task<void> AdminPagesScreen::start()
{
    QPointer<AdminPagesScreen> self = this;
    auto editions = scope_->loadResellers();
    co_await editions;
    if (!self)
        co_return;
    auto loading = loadPages();
    co_await loading;
}

// Reads the pages of one edition. The outcome is gathered in two locals and applied only after the
// checks at the end, so nothing in the try block touches the screen once the wait begins.
QCoro::Task<void> AdminPagesScreen::loadPages()
{
    QPointer<AdminPagesScreen> self = this;
    // Ticket and key are both taken before the wait, to be compared after it. If edition A is
    // still loading when B is chosen, A's reply finds its ticket outdated and returns, leaving
    // loading_ to B's load.
    const int ticket = latest_.start();
    const QString key = scope_->current();
    // What was shown belongs to the edition before; nothing of it may be edited now.
    loading_ = true;
    loaded_ = false;
    pages_.clear();
    render();
    Json reply;
    QString failure;
    try {
        QueryString path(QStringLiteral("pages/list"));
        path.component("reseller_key", key);
        auto fetching = ApiService::instance().get(path);
        reply = co_await fetching;
        if (!AdminReply::ok(reply))
            failure = AdminReply::message(reply, QStringLiteral("Could not load the pages"));
    } catch (...) {
        // Logged even if the screen has gone or the load is outdated, as this needs only the local
        // text and the file's tag.
        failure = AdminReply::failureText(std::current_exception());
        AppLogger::info(kPagesTag, QStringLiteral("AdminPagesScreen loadPages error: ") + failure);
    }
    // A late list of another edition is dropped: the editor would open its text here.
    if (!self || !latest_.isLatest(ticket) || key != scope_->current())
        co_return;
    loading_ = false;
    if (failure.isEmpty()) {
        const auto list = reply.find("pages");
        if (list != reply.end() && list->is_array())
            pages_.assign(list->begin(), list->end());
        loaded_ = true;
        render();
    } else {
        // render is not called here: loaded_ is still false, so it would show the loading state
        // over the error. With loaded_ false, editPage refuses as well until a retry succeeds.
        state_->showFailed(failure);
    }
}

// Returns a copy of the first entry with this slug, so the result stays valid when a reload clears
// pages_. Entries that are not objects are skipped.
std::optional<AdminPagesScreen::Json> AdminPagesScreen::findPage(const QString& slug) const
{
    for (const Json& page : pages_)
        if (page.is_object() && AdminReply::text(page, "slug") == slug)
            return page;
    return std::nullopt;
}

bool AdminPagesScreen::editPage(const QString& slug, const QString& title)
{
    if (!loaded_)
        return false;
    const std::optional<Json> stored = findPage(slug);
    PageEditScreen::Page page;
    // The edition is fixed in the page here, so the editor keeps it even if the scope selector
    // moves on while it is open.
    page.editionKey = scope_->current();
    page.editionLabel = scope_->resellerLabel(page.editionKey);
    page.slug = slug;
    page.title = title;
    // A page that was never stored opens with an empty text.
    page.content = stored ? AdminReply::text(*stored, "content") : QString();
    QPointer<AdminPagesScreen> self = this;
    // The editor may call this after the screen has gone, hence the QPointer. The reload brings
    // the row's state up to date.
    auto* editor = new PageEditScreen(page, [self] {
        if (self)
            AppErrorHooks::runGuarded(self->loadPages());
    }, this);
    editor_ = editor;
    // The test opener comes first, then the navigator that holds this page. With neither, the
    // editor is shown directly and deletes itself on closing; editor_ is a QPointer and turns null
    // then.
    if (pagesOpener()) {
        pagesOpener()(this, editor);
    } else if (Navigator* nav = Navigator::of(Navigator::pageOf(this))) {
        nav->push(editor);
    } else {
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->resize(760, 620);
        editor->show();
    }
    return true;
}

// Builds all rows afresh from the catalogue, so a page the server does not list still gets a row.
void AdminPagesScreen::render()
{
    if (loading_ || !loaded_) {
        state_->showLoading();
        return;
    }
    // Has no parent until the scroll area takes it over at the end.
    rows_ = new QWidget();
    rows_->setObjectName(QStringLiteral("pageRows"));
    auto* column = new QVBoxLayout(rows_);
    column->setSpacing(8);
    for (const CatalogueEntry& entry : catalogue()) {
        const QString slug = QString::fromLatin1(entry.slug);
        const QString title = QString::fromUtf8(entry.title);
        const std::optional<Json> stored = findPage(slug);
        // A stored page with an empty text counts as not set, and its button reads Upload like
        // that of a missing page.
        const bool set = stored && !AdminReply::text(*stored, "content").isEmpty();
        auto* card = new QFrame(rows_);
        card->setObjectName(QStringLiteral("pageRow_") + slug);
        // The slug in the selector, as in #pageRow_terms, ties the border to this one card and
        // keeps it off the labels inside.
        ThemedStyle::set(card, QStringLiteral("#pageRow_%1{border:1px solid #d0d0d0;border-radius:10px;background:palette(base);}").arg(slug));
        auto* row = new QHBoxLayout(card);
        auto* badge = new QLabel(set ? QStringLiteral("✔") : QStringLiteral("✎"), card);
        badge->setAlignment(Qt::AlignCenter);
        // A square of 34 with the radius of 17 set below makes a circle.
        badge->setFixedSize(34, 34);
        ThemedStyle::set(badge, set ? QStringLiteral("background:#e8f5e9;color:#2e7d32;border-radius:17px;font-size:16px;")
                                 : QStringLiteral("background:#fff3e0;color:#ef6c00;border-radius:17px;font-size:16px;"));
        row->addWidget(badge);
        auto* texts = new QVBoxLayout();
        auto* name = new QLabel(title, card);
        name->setTextFormat(Qt::PlainText);
        ThemedStyle::set(name, QStringLiteral("font-weight:700;"));
        // A missing or null date shows as a dash. The value is used only when the page has a text.
        const QString updated = stored && stored->contains("updated_at") && !(*stored)["updated_at"].is_null()
                                    ? AdminReply::text(*stored, "updated_at")
                                    : QStringLiteral("-");
        auto* sub = new QLabel(set ? QStringLiteral("Updated: ") + updated : QStringLiteral("Not set for this reseller"), card);
        sub->setObjectName(QStringLiteral("pageState"));
        sub->setTextFormat(Qt::PlainText);
        ThemedStyle::set(sub, QStringLiteral("font-size:12px;color:#757575;"));
        texts->addWidget(name);
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        auto* edit = new QPushButton(set ? QStringLiteral("Edit") : QStringLiteral("Upload"), card);
        edit->setObjectName(QStringLiteral("pageEdit"));
        edit->setFlat(true);
        // Slug and title are copied into the handler, but the edition is read by editPage at the
        // click.
        connect(edit, &QPushButton::clicked, this, [this, slug, title] { editPage(slug, title); });
        row->addWidget(edit);
        column->addWidget(card);
    }
    column->addStretch();
    // The rows shown before go with it.
    scroll_->setWidget(rows_);
    state_->showContent();
}
