/*
 * Shows one edition's list of videos or apps and lets it be reordered, added to, edited and
 * deleted, with an OrderedListKind supplying the paths, keys and texts that differ. The
 * constructor builds the page and runs start(), which settles the edition and then calls
 * loadItems(); a finished load fills items_ and render() makes rows from it. Edits and deletions
 * load the list again, while a move changes items_ at once and queues a save of the whole order.
 * items_ belongs to the edition in itemsKey_, which is compared with the chooser before a move is
 * accepted. Coroutines watch the screen through a QPointer, since it can close during an await.
 */
#include "app/screens/admin_content/ordered_list_screen.h"

#include "app/config/env.h"
#include "app/screens/admin_content/admin_confirm.h"
#include "app/screens/admin_content/useful_app_edit_dialog.h"
#include "app/screens/admin_content/video_edit_dialog.h"
#include "app/services/admin_reply.h"
#include "app/services/api_service.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/utils/app_logger.h"
#include "app/utils/query_string.h"
#include "app/widgets/cached_image.h"
#include "app/widgets/dialog_card.h"
#include "app/widgets/edition_scope.h"
#include "app/widgets/info_line.h"
#include "app/widgets/list_state.h"
#include "app/widgets/notice.h"
#include "app/widgets/reorder_list.h"

#include <qcoro/qcorotask.h>

#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

namespace {

// The edition a reseller falls back to when its role carries no key of its own.
const QString kMasterEdition = QStringLiteral("MASTER");

QLabel* orderedText(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Titles and links come from the backend; as plain text, a name such as "<b>News</b>" is shown
    // literally instead of being read as markup.
    label->setTextFormat(Qt::PlainText);
    ThemedStyle::set(label, style);
    return label;
}

// The picture box of a row: the picture at `url` filling it, or a plain box with a glyph.
QWidget* orderedPicture(const QString& url, const QString& glyph, QSize size, QWidget* parent)
{
    auto* box = new QLabel(glyph, parent);
    box->setObjectName(QStringLiteral("rowPicture"));
    box->setFixedSize(size);
    box->setAlignment(Qt::AlignCenter);
    ThemedStyle::set(box, QStringLiteral("background:#eceff1;border-radius:6px;font-size:20px;color:#90a4ae;"));
    if (!url.isEmpty()) {
        // The picture stands in for the glyph; its own face shows while it loads or fails.
        box->clear();
        auto* image = new CachedImage(url, CachedImage::Fit::cover, box);
        // The box has no layout, so the image is sized by hand to cover it exactly.
        image->setGeometry(QRect(QPoint(0, 0), size));
    }
    return box;
}

} // namespace

const OrderedListKind& OrderedListKind::tutorialVideos()
{
    // Built on the first call and kept until the program ends. Screens and their coroutines hold a
    // reference to it, so it has to outlive them.
    static const OrderedListKind kind = [] {
        OrderedListKind k;
        k.apps = false;
        k.logTag = QStringLiteral("AdminTutorialVideosScreen");
        k.chooserCaption = QStringLiteral("Editing videos for");
        k.infoForReseller = QStringLiteral("These videos appear on the Home tab for your users. Drag to reorder.");
        k.infoForOthers = QStringLiteral("Drag to reorder. Each reseller's users see only that reseller's list on the Home tab.");
        k.emptyIcon = QStringLiteral("🎬");
        k.emptyText = QStringLiteral("No videos yet");
        k.emptyHint = QStringLiteral("Tap \"Add Video\" to create one");
        k.addLabel = QStringLiteral("Add Video");
        k.listPath = QStringLiteral("tutorial_videos/list_admin");
        // The list is read from reply["videos"]; a reply without that key counts as an empty list.
        k.listKey = QStringLiteral("videos");
        k.reorderPath = QStringLiteral("tutorial_videos/reorder");
        k.deletePath = QStringLiteral("tutorial_videos/delete");
        k.deleteTitle = QStringLiteral("Delete video?");
        k.nameKey = QStringLiteral("title");
        k.deletedText = QStringLiteral("Video deleted");
        return k;
    }();
    return kind;
}

const OrderedListKind& OrderedListKind::usefulApps()
{
    static const OrderedListKind kind = [] {
        OrderedListKind k;
        // This flag picks the app form of a row, the app edit dialog and the object name of the
        // screen.
        k.apps = true;
        k.logTag = QStringLiteral("AdminUsefulAppsScreen");
        k.chooserCaption = QStringLiteral("Editing apps for");
        k.infoForReseller = QStringLiteral("These apps appear in the \"Useful Apps\" row on your users' Home tab. Drag to reorder.");
        k.infoForOthers = QStringLiteral("Drag to reorder. Each reseller's users see only that reseller's apps on the Home tab.");
        k.emptyIcon = QStringLiteral("▦");
        k.emptyText = QStringLiteral("No apps yet");
        k.emptyHint = QStringLiteral("Tap \"Add App\" to create one");
        k.addLabel = QStringLiteral("Add App");
        k.listPath = QStringLiteral("reseller_apps/list_admin");
        k.listKey = QStringLiteral("apps");
        k.reorderPath = QStringLiteral("reseller_apps/reorder");
        k.deletePath = QStringLiteral("reseller_apps/delete");
        k.deleteTitle = QStringLiteral("Delete app?");
        k.nameKey = QStringLiteral("name");
        k.deletedText = QStringLiteral("App deleted");
        return k;
    }();
    return kind;
}

bool AdminOrderedListScreen::isHidden(const Json& app)
{
    const auto it = app.find("status");
    if (it == app.end() || it->is_null())
        return false;
    // Booleans, arrays and objects are not read as a status, so an app with "status": false stays
    // shown.
    if (!it->is_number() && !it->is_string())
        return false;
    bool parsed = false;
    const qint64 value = AdminReply::text(*it).toLongLong(&parsed);
    // Text that is no whole number counts as shown: "0" hides the app, while "1", "abc" and "" do
    // not.
    return parsed && value == 0;
}

AdminOrderedListScreen::AdminOrderedListScreen(const OrderedListKind& kind, QWidget* parent)
    : QWidget(parent)
    , kind_(kind)
{
    setObjectName(kind.apps ? QStringLiteral("adminUsefulApps") : QStringLiteral("adminTutorialVideos"));
    // The page and the add button share the grid's single cell, which lets the button float over
    // the list.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 0);
    scope_ = new EditionScope(kind.chooserCaption, kind.logTag, page);
    column->addWidget(scope_);
    auto* info = new InfoLine(QString(), page);
    info_ = info->label();
    column->addWidget(info);
    auto* line = new QFrame(page);
    line->setFrameShape(QFrame::HLine);
    ThemedStyle::set(line, QStringLiteral("color:#e0e0e0;"));
    column->addWidget(line);
    state_ = new ListState(kind.emptyIcon, kind.emptyText, kind.emptyHint, page);
    scroll_ = new QScrollArea(state_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Created without a parent; setWidget below gives it to the scroll area, which then owns it.
    auto* holder = new QWidget();
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 4, 0, 72); // room under the last row for the add button
    rows_ = new ReorderList(holder);
    holderColumn->addWidget(rows_);
    holderColumn->addStretch();
    scroll_->setWidget(holder);
    state_->setContent(scroll_);
    column->addWidget(state_, 1);
    grid->addWidget(page, 0, 0);

    // The floating add button, kept clear of the page's edges.
    auto* fab = new QWidget(this);
    auto* fabRow = new QHBoxLayout(fab);
    fabRow->setContentsMargins(0, 0, 24, 20);
    auto* add = new QPushButton(QStringLiteral("＋  ") + kind.addLabel, fab);
    add->setObjectName(QStringLiteral("addButton"));
    add->setMinimumHeight(44);
    ThemedStyle::set(add, QStringLiteral("QPushButton{background:palette(highlight);color:palette(highlighted-text);border-radius:22px;"
                                      "padding:0 22px;font-weight:700;}"));
    fabRow->addWidget(add);
    // The alignment keeps this widget at its own size in the corner. Without it, it would fill the
    // cell and take the clicks meant for the rows.
    grid->addWidget(fab, 0, 0, Qt::AlignRight | Qt::AlignBottom);

    connect(add, &QPushButton::clicked, this, [this] { openEditor(); });
    // Choosing another edition and pressing retry both take the same path as the first load.
    connect(scope_, &EditionScope::changed, this, [this] { AppErrorHooks::runGuarded(loadItems()); });
    connect(state_, &ListState::retryClicked, this, [this] { AppErrorHooks::runGuarded(loadItems()); });
    // The drag has already moved the row widget, so the rows are not built again.
    connect(rows_, &ReorderList::moved, this, [this](int from, int to) { moveItems(from, to, false); });
    // Comes last because a QCoro task runs at once up to its first suspension, and start() already
    // uses info_ and scope_, then state_ and rows_ through loadItems().
    AppErrorHooks::runGuarded(start());
}

AdminOrderedListScreen::~AdminOrderedListScreen() = default;

QDialog* AdminOrderedListScreen::editDialog() const
{
    // A QPointer, so this turns null once the dialog has been destroyed.
    return dialog_;
}

QString AdminOrderedListScreen::infoText() const
{
    return info_->text();
}

QCoro::Task<void> AdminOrderedListScreen::start()
{
    QPointer<AdminOrderedListScreen> self = this;
    const UserRoles roles = AuthService::instance().roles();
    const bool reseller = roles.isReseller();
    // The roles are read once here; they decide both the info text and whether the chooser is
    // visible.
    info_->setText(reseller ? kind_.infoForReseller : kind_.infoForOthers);
    scope_->setVisible(!reseller);
    if (reseller) {
        // A reseller works on its own edition only: there is nothing to choose.
        const std::optional<QString> own = roles.userResellerKey();
        // A missing key and an empty one are treated alike: both select the master edition.
        scope_->setCurrent(own && !own->isEmpty() ? *own : kMasterEdition);
    } else {
        auto editions = scope_->loadResellers();
        // The chooser is filled before the first load, because loadItems() takes the edition from
        // it.
        co_await editions;
        if (!self)
            co_return;
    }
    auto loading = loadItems();
    co_await loading;
}

QCoro::Task<void> AdminOrderedListScreen::loadItems()
{
    QPointer<AdminOrderedListScreen> self = this;
    // The kind is a static of its own: a failure that arrives after the screen closed is
    // still logged under its tag without touching the screen.
    const OrderedListKind& kind = kind_;
    // Each load takes a ticket, so a slow earlier reply can be told from the newest one when it
    // finally arrives.
    const int ticket = latest_.start();
    // Kept for the whole load: it names the edition asked for even if the chooser changes during
    // the request.
    const QString key = scope_->current();
    loading_ = true;
    if (key != itemsKey_) {
        // The rows of another edition must not be dragged while this one loads.
        items_.clear();
        loaded_ = false;
    }
    // A reload of the edition already shown leaves its rows in place while it runs; the loading
    // state appears only when there is nothing valid to show.
    if (!loaded_)
        state_->showLoading();
    Json reply;
    QString failure;
    try {
        QueryString path(kind.listPath);
        path.component("reseller_key", key);
        auto fetching = ApiService::instance().get(path);
        reply = co_await fetching;
        // A refused reply and an exception both end up as text in failure, and an empty failure
        // means success from here on.
        if (!AdminReply::ok(reply))
            failure = AdminReply::message(reply, QStringLiteral("Could not load the list"));
    } catch (...) {
        failure = AdminReply::failureText(std::current_exception());
        AppLogger::info(kind.logTag,
                        QStringLiteral("%1 load%2 error: %3").arg(kind.logTag, kind.apps ? QStringLiteral("Apps") : QStringLiteral("Videos"), failure));
    }
    // The reply is dropped if the screen is gone, a newer load has started or the edition has
    // changed. For example, if A is requested and then B, A's late reply leaves B's rows and
    // loading_ alone. self is tested first, since the other two checks read members.
    if (!self || !latest_.isLatest(ticket) || key != scope_->current())
        co_return;
    loading_ = false;
    if (failure.isEmpty()) {
        // Cleared before the reply is read, so a reply with no array under the list key gives an
        // empty list rather than the old rows.
        items_.clear();
        const auto list = reply.find(kind.listKey.toStdString());
        if (list != reply.end() && list->is_array())
            items_.assign(list->begin(), list->end());
        // From here on moveItems() accepts moves, as the rows match the edition in the chooser.
        itemsKey_ = key;
        loaded_ = true;
        render();
    } else if (loaded_) {
        // With good rows on screen a failed reload is only a notice. A first load, or one after a
        // change of edition, has no rows to keep and gets the failed state, which offers the
        // retry.
        Notice::show(this, failure);
    } else {
        state_->showFailed(failure);
    }
}

void AdminOrderedListScreen::render()
{
    if (items_.empty()) {
        // The old rows are taken out too, so none of them remain behind the empty state.
        rows_->setRows({});
        state_->showEmpty();
        return;
    }
    std::vector<QWidget*> rows;
    for (const Json& item : items_)
        rows.push_back(makeRow(item));
    // The rows were made without a parent; they are handed to the ReorderList here, in the order
    // of items_.
    rows_->setRows(std::move(rows));
    state_->showContent();
}

QWidget* AdminOrderedListScreen::makeRow(const Json& item)
{
    auto* card = new QFrame();
    card->setObjectName(QStringLiteral("orderedRow"));
    // The second rule applies while the card's "dragging" property is true and marks the row being
    // moved.
    ThemedStyle::set(card, QStringLiteral("#orderedRow{border:1px solid #d0d0d0;border-radius:10px;background:palette(base);}"
                                       "#orderedRow[dragging=\"true\"]{border:2px solid palette(highlight);background:#e3edfb;}"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(8, 8, 8, 8);
    QString title;
    QString link;
    if (kind_.apps) {
        const QString icon = AdminReply::text(item, "icon_path");
        // An icon path has to be turned into a URL first. With no path or no URL the row shows its
        // glyph; a video's thumbnail_url is used as it stands.
        const std::optional<QString> url = icon.isEmpty() ? std::nullopt : Env::fileUrl(icon);
        row->addWidget(orderedPicture(url.value_or(QString()), QStringLiteral("▦"), QSize(54, 54), card));
        title = AdminReply::text(item, "name");
        link = AdminReply::text(item, "play_store_url");
    } else {
        row->addWidget(orderedPicture(AdminReply::text(item, "thumbnail_url"), QStringLiteral("▶"), QSize(96, 54), card));
        title = AdminReply::text(item, "title");
        link = AdminReply::text(item, "youtube_url");
    }
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* titleRow = new QHBoxLayout();
    QLabel* name = orderedText(title, QStringLiteral("font-weight:700;"), card);
    name->setObjectName(QStringLiteral("rowTitle"));
    // A video title may wrap and takes the spare width through its stretch of 1; an app name stays
    // on one line with stretch 0.
    name->setWordWrap(!kind_.apps);
    if (kind_.apps) {
        // The name keeps its own width, so a "Hidden" badge stands right after it; a long
        // name gives way to the buttons instead of pushing them out.
        name->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        // An explicit minimum overrides the label's own, which for unwrapped text is the full text
        // width and would keep the name from shrinking.
        name->setMinimumWidth(1);
    }
    titleRow->addWidget(name, kind_.apps ? 0 : 1);
    if (kind_.apps && isHidden(item)) {
        QLabel* hidden = orderedText(QStringLiteral("Hidden"), QStringLiteral("background:#fdecea;color:#b71c1c;border-radius:6px;"
                                                                              "padding:1px 6px;font-size:11px;font-weight:700;"), card);
        hidden->setObjectName(QStringLiteral("hiddenBadge"));
        titleRow->addWidget(hidden);
    }
    titleRow->addStretch();
    texts->addLayout(titleRow);
    QLabel* sub = orderedText(link, QStringLiteral("font-size:11px;color:#757575;"), card);
    sub->setMaximumWidth(520);
    texts->addWidget(sub);
    row->addLayout(texts, 1);

    auto* edit = new QToolButton(card);
    edit->setText(QStringLiteral("✎"));
    edit->setToolTip(QStringLiteral("Edit"));
    edit->setAutoRaise(true);
    auto* remove = new QToolButton(card);
    remove->setText(QStringLiteral("🗑"));
    remove->setToolTip(QStringLiteral("Delete"));
    remove->setAutoRaise(true);
    ThemedStyle::set(remove, QStringLiteral("color:#d32f2f;"));
    auto* handle = new QLabel(QStringLiteral("≡"), card);
    handle->setObjectName(QStringLiteral("dragHandle"));
    handle->setToolTip(QStringLiteral("Drag to reorder"));
    ThemedStyle::set(handle, QStringLiteral("font-size:22px;color:#9e9e9e;padding:0 6px;"));
    row->addWidget(edit);
    row->addWidget(remove);
    row->addWidget(handle);
    // The buttons keep a copy of the entry, not its index: after a drag the same row widgets stay,
    // while their positions in items_ have changed.
    connect(edit, &QToolButton::clicked, this, [this, item] { openEditor(item); });
    connect(remove, &QToolButton::clicked, this, [this, item] { AppErrorHooks::runGuarded(deleteItem(item)); });
    return card;
}

void AdminOrderedListScreen::onReorder(int from, int to)
{
    // Called with no drag behind it, so the rows must be drawn again to show the new order.
    moveItems(from, to, true);
}

void AdminOrderedListScreen::moveItems(int from, int to, bool redraw)
{
    // Only a list of the edition in force is reordered, never one left from before.
    if (!loaded_ || itemsKey_ != scope_->current()) {
        // Drawing from items_ again undoes what the drag did to the widgets, so screen and list
        // agree.
        render();
        return;
    }
    // The drop position counts the moving row itself, while the index wanted is the one after it
    // has been taken out. A negative result means there is nothing to move, and no save is queued.
    const int index = ReorderList::finalIndex(from, to, int(items_.size()));
    if (index < 0)
        return;
    // Copied before the erase, which destroys the entry. With A, B, C, from 0 and index 1, the
    // erase leaves B, C and the insert gives B, A, C.
    Json moving = items_[size_t(from)];
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + index, std::move(moving));
    if (redraw)
        render();
    // The complete order is sent, not just the move, so each save stands by itself. An entry
    // without an id holds its place as null.
    Json ids = Json::array();
    for (const Json& item : items_)
        ids.push_back(item.contains("id") ? item["id"] : Json());
    QPointer<AdminOrderedListScreen> self = this;
    // Fixed at the time of the move: a save that waits behind another still goes to the edition
    // the ids came from, whatever the chooser shows by then.
    const QString key = itemsKey_;
    saver_.save([self, key, ids]() -> QCoro::Task<void> {
        // The job may start after the screen has closed, so the pointer is checked before
        // saveOrder is called on it.
        if (!self)
            co_return;
        auto saving = self->saveOrder(key, ids);
        co_await saving;
    });
}

QCoro::Task<void> AdminOrderedListScreen::saveOrder(QString key, Json ids)
{
    QPointer<AdminOrderedListScreen> self = this;
    // Taken before the await, so the catch below can log under the tag even when the screen no
    // longer exists.
    const OrderedListKind& kind = kind_;
    bool ok = false;
    try {
        auto sending = ApiService::instance().post(kind.reorderPath, Json{{"reseller_key", key.toStdString()}, {"ordered_ids", ids}});
        const Json reply = co_await sending;
        // An exception skips this line and leaves ok false, so both kinds of failure meet in the
        // notice below.
        ok = AdminReply::ok(reply);
    } catch (...) {
        AppLogger::info(kind.logTag, QStringLiteral("reorder error: ") + AdminReply::failureText(std::current_exception()));
    }
    // A refused order is told like a failed one: the list shown is not what is stored.
    if (self && !ok)
        Notice::show(self, QStringLiteral("Could not save new order"), 4000);
}

QCoro::Task<void> AdminOrderedListScreen::deleteItem(Json item)
{
    // The question and the request each give the screen time to close, so self is checked after
    // both. The entry is a parameter by value for the same reason: it must outlast the row whose
    // button was clicked.
    QPointer<AdminOrderedListScreen> self = this;
    // The kind names the key to quote: "title" for a video, "name" for an app.
    const QString name = AdminReply::text(item, kind_.nameKey.toStdString().c_str());
    auto asking = AdminConfirm::ask(this, kind_.deleteTitle,
                                    QStringLiteral("\"%1\" will be removed from this reseller's list.").arg(name),
                                    QStringLiteral("Delete"), true);
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return;
    try {
        auto sending = ApiService::instance().post(kind_.deletePath, Json{{"id", item.contains("id") ? item["id"] : Json()}});
        const Json reply = co_await sending;
        if (!self)
            co_return;
        if (!AdminReply::ok(reply)) {
            Notice::show(this, AdminReply::message(reply, QStringLiteral("Failed to delete")));
            // A refusal leaves the list as it is, with no reload.
            co_return;
        }
        Notice::show(this, kind_.deletedText, 2000);
        // The row goes by loading the list again rather than by editing items_, so the screen
        // shows what the backend now holds.
        auto reloading = loadItems();
        co_await reloading;
    } catch (...) {
        if (self)
            Notice::show(self, AdminReply::failureText(std::current_exception()));
    }
}

QDialog* AdminOrderedListScreen::openEditor(std::optional<Json> existing)
{
    // The dialog gets the edition as it is now and keeps it, so a later change in the chooser does
    // not redirect its save.
    const QString key = scope_->current();
    const QString label = scope_->resellerLabel(key);
    QDialog* dialog = nullptr;
    // The screen is passed twice: as the host of the success snack and as the parent that owns the
    // dialog. With no existing entry the dialog adds a new one.
    if (kind_.apps)
        dialog = new UsefulAppEditDialog(key, label, std::move(existing), this, this);
    else
        dialog = new VideoEditDialog(key, label, std::move(existing), this, this);
    // The accepted signal follows a successful save, so cancelling causes no reload.
    connect(dialog, &QDialog::accepted, this, [this] { AppErrorHooks::runGuarded(loadItems()); });
    dialog_ = dialog;
    // A click outside closes it, reporting no change.
    DialogCard::open(dialog);
    return dialog;
}

AdminTutorialVideosScreen::AdminTutorialVideosScreen(QWidget* parent)
    : AdminOrderedListScreen(OrderedListKind::tutorialVideos(), parent)
{
}

AdminUsefulAppsScreen::AdminUsefulAppsScreen(QWidget* parent)
    : AdminOrderedListScreen(OrderedListKind::usefulApps(), parent)
{
}
