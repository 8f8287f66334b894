/*
 * Shows the subcategories of the home page as draggable cards and stores the order after a drop.
 * load() fetches the rows into rows_, and render() chooses the loading, empty or list view from
 * loading_, loaded_ and rows_, while load() itself shows a failure. A drop comes in through the
 * list's moved signal to moveRow(), which changes rows_ first and then hands saver_ a save() with
 * the ids of that moment. loads_ lets only the newest load's reply land. Both coroutines test a
 * QPointer after their wait, because the page may be destroyed meanwhile.
 */
#include "app/screens/admin_home_order_screen.h"

#include "app/config/env.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/utils/app_logger.h"
#include "app/widgets/cached_image.h"
#include "app/widgets/list_state.h"
#include "app/widgets/material_icon.h"
#include "app/widgets/notice.h"
#include "app/widgets/reorder_list.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

namespace {
QLabel* homeOrderText(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text format shows names as typed: a category called "<b>A</b>" keeps its brackets
    // instead of turning bold.
    label->setTextFormat(Qt::PlainText);
    ThemedStyle::set(label, style);
    return label;
}
} // namespace

std::vector<qint64> AdminHomeOrderScreen::orderedIds(const std::vector<Json>& rows)
{
    std::vector<qint64> ids;
    for (const Json& row : rows) {
        // A row without a usable id is left out of the request but stays on the page: ids 7, 0 and
        // 12 are sent as 7 and 12.
        const qint64 id = AdminReply::intByText(row, "id");
        if (id > 0)
            ids.push_back(id);
    }
    return ids;
}

AdminHomeOrderScreen::AdminHomeOrderScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("adminHomeOrder"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 0);
    auto* header = new QHBoxLayout();
    header->addWidget(MaterialIcon::themedLabel(QStringLiteral("reorder"), 22, QStringLiteral("#1565c0"), this));
    header->addWidget(homeOrderText(QStringLiteral("Home Page Order"), QStringLiteral("font-size:17px;font-weight:700;"), this), 1);
    ring_ = new QProgressBar(this);
    ring_->setObjectName(QStringLiteral("savingRing"));
    // A range of 0 to 0 turns the bar into a moving busy indicator, as a save reports no progress.
    ring_->setRange(0, 0);
    ring_->setTextVisible(false);
    ring_->setFixedSize(40, 6);
    ring_->hide();
    header->addWidget(ring_);
    refresh_ = new QToolButton(this);
    refresh_->setObjectName(QStringLiteral("refreshButton"));
    MaterialIcon::apply(refresh_, QStringLiteral("refresh"), 20);
    refresh_->setToolTip(QStringLiteral("Refresh"));
    refresh_->setAutoRaise(true);
    header->addWidget(refresh_);
    column->addLayout(header);
    QLabel* hint = homeOrderText(QStringLiteral("Drag a row to change the order shown on the Home page. Only the categories marked "
                                                "\"Show on Home\" appear here."),
                                 QStringLiteral("font-size:12px;color:#757575;"), this);
    hint->setWordWrap(true);
    column->addWidget(hint);
    state_ = new ListState(QStringLiteral("🏠"), QStringLiteral("Nothing on the home page yet"),
                           QStringLiteral("Turn on \"Show on Home\" for a category to list it here"), this);
    scroll_ = new QScrollArea(state_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Made without a parent, because setWidget() below makes the scroll area its owner.
    list_ = new ReorderList();
    list_->setObjectName(QStringLiteral("homeRows"));
    scroll_->setWidget(list_);
    state_->setContent(scroll_);
    column->addWidget(state_, 1);

    connect(refresh_, &QToolButton::clicked, this, [this] { AppErrorHooks::runGuarded(load()); });
    connect(state_, &ListState::retryClicked, this, [this] { AppErrorHooks::runGuarded(load()); });
    connect(new QShortcut(QKeySequence::Refresh, this), &QShortcut::activated, this, [this] { AppErrorHooks::runGuarded(load()); });
    // With redraw false the cards are not built again after a drag; only rows_ and the stored
    // order follow.
    connect(list_, &ReorderList::moved, this, [this](int from, int to) { moveRow(from, to, false); });
    render();
    AppErrorHooks::runGuarded(load());
}

QCoro::Task<void> AdminHomeOrderScreen::load()
{
    QPointer<AdminHomeOrderScreen> self = this;
    // Taken before the wait: the button, the retry and the shortcut can start overlapping loads,
    // and an older one then fails the isLatest() test below.
    const int ticket = loads_.start();
    loading_ = true;
    render();
    Json reply;
    QString failure;
    try {
        auto fetching = AuthService::instance().getHomeSubcategories();
        reply = co_await fetching;
        if (!AdminReply::ok(reply))
            failure = AdminReply::message(reply, QStringLiteral("Could not load the home order"));
    } catch (...) {
        failure = AdminReply::failureText(std::current_exception());
        AppLogger::info(QStringLiteral("AdminHomeOrder"), QStringLiteral("AdminHomeOrderScreen load error: ") + failure);
    }
    // The page is tested first, since loads_ is a member and goes with it. A superseded load
    // returns without touching loading_ or rows_, which are then the newer load's to set.
    if (!self || !loads_.isLatest(ticket))
        co_return;
    loading_ = false;
    if (failure.isEmpty()) {
        const Json list = AdminReply::objectsIn(reply, "subcategories");
        rows_.assign(list.begin(), list.end());
        loaded_ = true;
        render();
        co_return;
    }
    // A failed load is told, never shown as an empty home page: an order saved from
    // an empty list would say nothing, but an admin reading "Nothing on the home page"
    // would turn subcategories on again.
    rows_.clear();
    // With loaded_ false, render() updates only the header and leaves the view to showFailed().
    // Were it still true, the cleared rows_ would bring up the empty view.
    loaded_ = false;
    render();
    state_->showFailed(failure);
}

// The order of the tests matters: loading comes before rows left from an earlier load, and a
// failed load before the empty check, so that "nothing here" is shown only after a good reply with
// no rows.
void AdminHomeOrderScreen::render()
{
    showSaving();
    if (loading_) {
        state_->showLoading();
        return;
    }
    if (!loaded_)
        return;
    if (rows_.empty()) {
        state_->showEmpty();
        return;
    }
    std::vector<QWidget*> widgets;
    for (const Json& row : rows_)
        widgets.push_back(homeRow(row, list_));
    list_->setRows(std::move(widgets));
    state_->showContent();
}

void AdminHomeOrderScreen::showSaving()
{
    // The ring and the refresh button take turns, so the button cannot start a reload while a save
    // is under way.
    ring_->setVisible(saving_);
    refresh_->setVisible(!saving_);
}

QWidget* AdminHomeOrderScreen::homeRow(const Json& row, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("homeRow"));
    ThemedStyle::set(card, QStringLiteral("#homeRow{border:1px solid #e0e0e0;border-radius:10px;background:palette(base);}"));
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(8, 6, 8, 6);
    // The row's own image comes first, then that of its first template. With neither, or when no
    // URL can be made from the path, an icon tile of the same 54 by 54 size keeps the texts
    // aligned.
    QString path = AdminReply::text(row, "image_path");
    if (path.isEmpty())
        path = AdminReply::text(row, "first_template_image");
    const QString url = path.isEmpty() ? QString() : Env::fileUrl(path).value_or(QString());
    if (url.isEmpty()) {
        QLabel* tile = MaterialIcon::themedLabel(QStringLiteral("category"), 24, QStringLiteral("#78909c"), card);
        tile->setObjectName(QStringLiteral("thumbTile"));
        ThemedStyle::set(tile, tile->styleSheet() + QStringLiteral("background:#e3eaf2;border-radius:8px;"));
        tile->setFixedSize(54, 54);
        line->addWidget(tile);
    } else {
        auto* picture = new CachedImage(url, CachedImage::Fit::cover, card);
        picture->setObjectName(QStringLiteral("thumbPicture"));
        picture->setFixedSize(54, 54);
        line->addWidget(picture);
    }
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    QLabel* name = homeOrderText(AdminReply::text(row, "name"), QStringLiteral("font-weight:700;"), card);
    name->setObjectName(QStringLiteral("rowName"));
    // An explicit minimum of 1 lets the layout squeeze a long name; otherwise the label's full
    // text width would be the least width of the card.
    name->setMinimumWidth(1);
    texts->addWidget(name);
    const QString category = AdminReply::text(row, "category_name");
    if (!category.isEmpty()) {
        QLabel* under = homeOrderText(category, QStringLiteral("font-size:11px;color:#757575;"), card);
        under->setObjectName(QStringLiteral("rowCategory"));
        under->setMinimumWidth(1);
        texts->addWidget(under);
    }
    line->addLayout(texts, 1);
    QLabel* handle = MaterialIcon::themedLabel(QStringLiteral("drag_handle"), 24, QStringLiteral("#757575"), card);
    handle->setObjectName(QStringLiteral("dragHandle"));
    handle->setCursor(Qt::OpenHandCursor);
    line->addWidget(handle);
    return card;
}

void AdminHomeOrderScreen::onReorder(int from, int to)
{
    // rows_ is not changed here: that is left to moveRow(), reached through the moved signal. A
    // negative index means there is no move to make.
    if (ReorderList::finalIndex(from, to, int(rows_.size())) < 0)
        return;
    list_->move(from, to);
}

void AdminHomeOrderScreen::moveRow(int from, int to, bool redraw)
{
    // The index counts positions after the row has been taken out. With rows A B C D, from 0 and
    // index 2, the erase leaves B C D and the insert gives B C A D.
    const int index = ReorderList::finalIndex(from, to, int(rows_.size()));
    if (index < 0)
        return;
    Json moving = rows_[size_t(from)];
    rows_.erase(rows_.begin() + from);
    rows_.insert(rows_.begin() + index, std::move(moving));
    if (redraw)
        render();
    // The ids are copied at this moment, so a later drop cannot alter a save already handed over.
    // Without a single usable id nothing is sent.
    std::vector<qint64> ids = orderedIds(rows_);
    if (ids.empty())
        return;
    QPointer<AdminHomeOrderScreen> self = this;
    saver_.save([self, ids]() -> QCoro::Task<void> {
        // The saver may start this after a wait, when the page is already gone; the save is then
        // dropped.
        if (!self)
            co_return;
        auto saving = self->save(ids);
        co_await saving;
    });
}

QCoro::Task<void> AdminHomeOrderScreen::save(std::vector<qint64> ids)
{
    QPointer<AdminHomeOrderScreen> self = this;
    saving_ = true;
    showSaving();
    bool ok = false;
    try {
        auto sending = AuthService::instance().reorderHomeSubcategories(ids);
        const Json reply = co_await sending;
        // ok stays false when the request throws, so a refusal and an exception lead to the same
        // notice.
        ok = AdminReply::ok(reply);
    } catch (...) {
        AppLogger::info(QStringLiteral("AdminHomeOrder"),
                        QStringLiteral("AdminHomeOrderScreen save error: ") + AdminReply::failureText(std::current_exception()));
    }
    if (!self)
        co_return;
    if (!ok)
        Notice::show(self, QStringLiteral("Could not save the new order"), 4000);
    // Another drop may have come in during this save; the ring then stays on until the last
    // waiting save is done.
    saving_ = saver_.waiting();
    showSaving();
}
