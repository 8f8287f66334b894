/*
 * Shows one account's templates page by page as cards and runs the actions on them: edit, delete,
 * redownload, re-key, share, move, import and a batch download of graphics. A load fills the
 * record list, rebuild() makes the cards from it, and the cards' actions come back with an id or a
 * position in that list. The selection and the downloading flag are shared by the cards and the
 * selection bar, and refreshSelectionBar() brings both in line. The slow work sits in coroutines
 * that may outlive the screen, so they hold a QPointer to it and test that after waiting.
 */
#include "app/screens/user_templates_screen.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <memory>
#include <optional>
#include <vector>

#include "app/config/env.h"
#include "app/screens/admin_screen_openers.h"
#include "app/screens/import_old_templates_dialog.h"
#include "app/screens/template_editor_screen/template_editor_state.h"
#include "app/screens/template_share_dialog.h"
#include "app/screens/user_template_rules.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/gfx_file_cache_service.h"
#include "app/services/network_error_handler.h"
#include "app/services/user_roles.h"
#include "app/utils/app_logger.h"
#include "app/utils/latest_only.h"
#include "app/widgets/cached_image.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/danger_menu_entry.h"
#include "app/widgets/dialog_card.h"
#include "app/widgets/dialog_run.h"
#include "app/widgets/floating_add_button.h"
#include "app/widgets/gfx_batch_download_dialog.h"
#include "app/widgets/gfx_video_dialog.h"
#include "app/widgets/list_state.h"
#include "app/widgets/material_icon.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"
#include "app/widgets/pull_refresh.h"
#include "app/widgets/spinner.h"
#include "app/widgets/themed_style.h"

using Json = nlohmann::ordered_json;
using Rules = UserTemplateRules;

// What the last accepted load brought. A position in the list is the index that a card and its
// menu actions carry, so the list and the cards have to change together: loadTemplates() refills
// it and calls rebuild() in the same step. The counter numbers the loads, which lets a late reply
// be told from the current one.
struct UserTemplatesScreen::Records {
    std::vector<Json> list;
    LatestOnly loads;
};

namespace {

const char* const kGfxLogTag = "GfxDownload";

QString templateName(const Json& record)
{
    const QString name = AdminReply::text(record, "name");
    return name.isEmpty() ? QStringLiteral("Template") : name;
}

QLabel* fileChip(QWidget* parent, const QString& label, Rules::FileState state, const char* name)
{
    // Grey: no file named; green: held by the backend; red: named but not held.
    static const char* const kColours[] = {"#9e9e9e", "#2e7d32", "#c62828"};
    static const char* const kMarks[] = {"\u2212", "\u2713", "!"};
    // The enum value is the index into both tables, so their order has to follow FileState: none,
    // present, missing. A missing file is 2 and gets "!" on red. A new state needs an entry in
    // each table, or the lookup reads past the end.
    const int i = int(state);
    auto* chip = new QLabel(QStringLiteral("%1 %2").arg(QString::fromUtf8(kMarks[i]), label), parent);
    chip->setObjectName(QLatin1String(name));
    chip->setTextFormat(Qt::PlainText);
    chip->setProperty("fileState", i);
    ThemedStyle::set(chip, QStringLiteral("color: white; background: %1; border-radius: 8px; padding: 1px 8px; font-size: 11px;")
                            .arg(QLatin1String(kColours[i])));
    return chip;
}

QLabel* keyChip(QWidget* parent, const QString& label)
{
    // The colour hangs on the exact text that keyTypeLabel() returns. If that wording changes
    // there and not here, chroma chips take the luma colour.
    const bool chroma = label == QLatin1String("Chroma");
    auto* chip = new QLabel(label, parent);
    chip->setObjectName(QStringLiteral("keyChip"));
    chip->setTextFormat(Qt::PlainText);
    ThemedStyle::set(chip, QStringLiteral("color: white; background: %1; border-radius: 8px; padding: 1px 8px; font-size: 11px;")
                            .arg(chroma ? QStringLiteral("#1565c0") : QStringLiteral("#6a1b9a")));
    return chip;
}

// A modal progress dialog that nothing but its owner closes.
QDialog* busyDialog(QWidget* parent, const QString& text)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("userTemplatesBusy"));
    dialog->setModal(true);
    dialog->setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* row = new QHBoxLayout(dialog);
    row->addWidget(new Spinner(28, 3, dialog));
    if (!text.isEmpty()) {
        auto* label = new QLabel(text, dialog);
        label->setTextFormat(Qt::PlainText);
        row->addWidget(label);
    }
    // open() shows the dialog and returns at once, unlike exec(), so the caller can go on to wait
    // for its call. The caller also has to delete the dialog.
    dialog->open();
    return dialog;
}

// A copy of what one download needs, taken from the record before the first wait, so that a reload
// of the list during the batch cannot change a running job.
struct GfxJob {
    qint64 id;
    QString url;
};

// What all jobs of one batch share; it outlives the screen when that closes first.
struct GfxBatch {
    // One entry per job, in job order, from 0.0 to 1.0. It must have its full size before the
    // first job starts, because publish() writes by index without a check.
    QList<double> fractions;
    int failures = 0;
    QPointer<GfxBatchDownloadDialog> dialog;
    void publish(int index, double fraction)
    {
        // The number is recorded even when the dialog is gone; the pointer is null by then and the
        // download simply goes on unseen. The dialog gets the whole list each time, not just the
        // entry that changed.
        fractions[index] = fraction;
        if (dialog)
            dialog->showProgress(QList<double>(fractions));
    }
};

// Downloads one file and reports into the batch. The parameters are taken by value because they
// have to live in the coroutine's own frame across the wait; the shared pointer keeps the batch
// alive even after the screen has closed. A failure is counted, whether it comes as an empty path
// or as a std::exception, and does not travel on, so one bad file does not stop the caller from
// waiting for the others.
QCoro::Task<void> runGfxJob(GfxJob job, int index, std::shared_ptr<GfxBatch> batch)
{
    AppLogger::info(QLatin1String(kGfxLogTag), QStringLiteral("Template %1: %2").arg(job.id).arg(job.url));
    try {
        // Progress is held at 0.999 until the result is known. A transfer that reports 1.0 while
        // its file is still being finished therefore does not show as complete too early.
        auto download = GfxFileCacheService::download(job.id, job.url,
                                                      [batch, index](double f) { batch->publish(index, std::min(f, 0.999)); });
        const std::optional<QString> path = co_await download;
        if (path) {
            AppLogger::info(QLatin1String(kGfxLogTag), QStringLiteral("Saved: ") + *path);
        } else {
            ++batch->failures;
            AppLogger::error(QLatin1String(kGfxLogTag), QStringLiteral("Failed: ") + job.url);
        }
    } catch (const std::exception& e) {
        ++batch->failures;
        AppLogger::error(QLatin1String(kGfxLogTag),
                         QStringLiteral("Failed: %1 (%2)").arg(job.url, NetworkErrorHandler::friendly(e)));
    }
    // Here 1.0 means finished, not successful: a failed job ends on it too, so the batch can reach
    // its end. Failures are told apart by the counter alone.
    batch->publish(index, 1.0);
}

} // namespace

// Builds the widgets but loads nothing; that waits for the first show. The order matters at the
// end: refreshSelectionBar() writes to the selection bar's widgets and searches the card area for
// ticks, so both have to exist before it is called.
UserTemplatesScreen::UserTemplatesScreen(qint64 userId, const QString& name, QWidget* parent)
    : QWidget(parent), userId_(userId), name_(name), records_(std::make_unique<Records>())
{
    setObjectName(QStringLiteral("userTemplatesScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildBar());
    column->addWidget(buildShareBar());
    state_ = new ListState(QStringLiteral("dashboard"), QStringLiteral("No personal templates yet"),
                           QStringLiteral("Tap + to add or import from old app"), this);
    state_->setObjectName(QStringLiteral("userTemplatesList"));
    connect(state_, &ListState::retryClicked, this, [this] { reloadCurrent(); });
    auto* scroll = new QScrollArea(state_);
    scroll->setObjectName(QStringLiteral("userTemplatesScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    cards_ = new QWidget(scroll);
    cardColumn_ = new QVBoxLayout(cards_);
    cardColumn_->setContentsMargins(12, 12, 12, 72);
    cardColumn_->setSpacing(6);
    scroll->setWidget(cards_);
    state_->setContent(scroll);
    // Pulling the list down past its top, or F5, reloads the page shown.
    PullRefresh::attach(scroll, this, [this] { reloadCurrent(); });
    column->addWidget(state_, 1);
    column->addWidget(buildSelectionBar());
    // The page itself has no margins (the bars run edge to edge), so the add button
    // keeps its own room from the window's corner.
    auto* addRoom = new QVBoxLayout();
    addRoom->setContentsMargins(16, 8, 16, 16);
    column->addLayout(addRoom);
    // -1 lies outside the list, which openEditor() takes as a request for a new template.
    FloatingAddButton::addTo(addRoom, QStringLiteral("＋  Add Template"), QStringLiteral("addTemplateButton"), this,
                             [this] { openEditor(-1); });
    refreshSelectionBar();
}

// Defined here and not in the class because destroying the unique_ptr needs the full definition of
// Records, which only this source file has.
UserTemplatesScreen::~UserTemplatesScreen() = default;

// Counts the page shown, not all templates of the account.
int UserTemplatesScreen::templateCount() const
{
    return int(records_->list.size());
}

void UserTemplatesScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again, for example after it was hidden.
    // Only the first one starts the loads; later ones leave the list, the page and the selection
    // as they are.
    if (std::exchange(started_, true))
        return;
    // Neither task is awaited. A QCoro task starts running when it is called and carries on after
    // its handle is dropped, so the two requests run side by side and the show event returns
    // without waiting.
    loadTemplates(1);
    refreshShareCount();
}

QWidget* UserTemplatesScreen::buildBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("userTemplatesBar"));
    ThemedStyle::set(bar, QStringLiteral("#userTemplatesBar { border-bottom: 1px solid #e0e0e0; }"));
    auto* row = new QHBoxLayout(bar);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("userTemplatesBack"));
    back->setText(QStringLiteral("\u2190"));
    back->setToolTip(QStringLiteral("Back"));
    // The screen is taken off the page stack by the navigator that holds it. Where no navigator is
    // found, the click does nothing.
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
            nav->remove(this);
    });
    row->addWidget(back);
    auto* title = new QLabel(QStringLiteral("%1 \u2014 Templates").arg(name_), bar);
    title->setObjectName(QStringLiteral("userTemplatesTitle"));
    // The name is account data. As plain text a "<" in it is shown as a character and not read as
    // markup; the other labels that show record or server texts are set the same way.
    title->setTextFormat(Qt::PlainText);
    ThemedStyle::set(title, QStringLiteral("font-size: 17px; font-weight: 600;"));
    row->addWidget(title, 1);
    // The bar's actions are icons with their names as tooltips; adding is the floating
    // button at the foot of the list.
    auto* importOld = new QToolButton(bar);
    importOld->setObjectName(QStringLiteral("importOldButton"));
    MaterialIcon::apply(importOld, QStringLiteral("download"), 22);
    importOld->setToolTip(QStringLiteral("Import from Old App"));
    connect(importOld, &QToolButton::clicked, this, [this] { showImportDialog(); });
    row->addWidget(importOld);
    auto* redownload = new QToolButton(bar);
    redownload->setObjectName(QStringLiteral("redownloadAllButton"));
    MaterialIcon::apply(redownload, QStringLiteral("cloud_sync"), 22);
    redownload->setToolTip(QStringLiteral("Redownload all assets"));
    connect(redownload, &QToolButton::clicked, this, [this] { redownloadAll(); });
    row->addWidget(redownload);

    // The role is read once, while the bar is built. A change of role shows only on a newly opened
    // screen.
    if (UserRoles(AuthService::instance().user()).isAdmin()) {
        auto* moveButton = new QToolButton(bar);
        moveButton->setObjectName(QStringLiteral("moveTemplatesButton"));
        MaterialIcon::apply(moveButton, QStringLiteral("drive_file_move"), 22);
        moveButton->setToolTip(QStringLiteral("Move templates to another user"));
        connect(moveButton, &QToolButton::clicked, this, [this] { showMoveDialog(); });
        row->addWidget(moveButton);
    }

    pager_ = new QWidget(bar);
    pager_->setObjectName(QStringLiteral("userTemplatesPager"));
    auto* pagerRow = new QHBoxLayout(pager_);
    pagerRow->setContentsMargins(0, 0, 0, 0);
    prev_ = new QToolButton(pager_);
    prev_->setObjectName(QStringLiteral("userTemplatesPrev"));
    prev_->setText(QStringLiteral("\u2039"));
    // page_ moves only when a reply has been accepted. Two quick clicks on page 3 therefore both
    // ask for page 2 and do not skip to page 1. The lower and upper limits are kept by rebuild(),
    // which disables the arrow at either end.
    connect(prev_, &QToolButton::clicked, this, [this] { loadTemplates(page_ - 1); });
    pageText_ = new QLabel(pager_);
    pageText_->setObjectName(QStringLiteral("userTemplatesPageText"));
    next_ = new QToolButton(pager_);
    next_->setObjectName(QStringLiteral("userTemplatesNext"));
    next_->setText(QStringLiteral("\u203a"));
    connect(next_, &QToolButton::clicked, this, [this] { loadTemplates(page_ + 1); });
    pagerRow->addWidget(prev_);
    pagerRow->addWidget(pageText_);
    pagerRow->addWidget(next_);
    // Stays hidden until a load reports more than one page.
    pager_->hide();
    row->addWidget(pager_);
    return bar;
}

QWidget* UserTemplatesScreen::buildSelectionBar()
{
    selectionBar_ = new QFrame(this);
    selectionBar_->setObjectName(QStringLiteral("userTemplatesSelectionBar"));
    ThemedStyle::set(selectionBar_, QStringLiteral("#userTemplatesSelectionBar { background: #eef3fb; border-top: 1px solid #c5d3ea; }"));
    auto* row = new QHBoxLayout(selectionBar_);
    downloadButton_ = new QPushButton(QStringLiteral("Download GFX"), selectionBar_);
    downloadButton_->setObjectName(QStringLiteral("downloadGfxButton"));
    ThemedStyle::set(downloadButton_, QStringLiteral("QPushButton { background: #1565c0; color: white; padding: 6px 14px; border-radius: 4px; }"
                                                  "QPushButton:disabled { background: #9fb4d3; }"));
    connect(downloadButton_, &QPushButton::clicked, this, [this] { downloadSelectedGfx(); });
    selectedText_ = new QLabel(selectionBar_);
    selectedText_->setObjectName(QStringLiteral("selectedCount"));
    selectAll_ = new QPushButton(selectionBar_);
    selectAll_->setObjectName(QStringLiteral("selectAllButton"));
    selectAll_->setFlat(true);
    connect(selectAll_, &QPushButton::clicked, this, [this] { selectAllOrClear(); });
    row->addWidget(downloadButton_);
    row->addWidget(selectedText_, 1);
    row->addWidget(selectAll_);
    return selectionBar_;
}

QWidget* UserTemplatesScreen::buildShareBar()
{
    auto* bar = new QPushButton(this);
    bar->setObjectName(QStringLiteral("userTemplatesShareBar"));
    bar->setFlat(true);
    bar->setCursor(Qt::PointingHandCursor);
    ThemedStyle::set(bar, QStringLiteral("#userTemplatesShareBar { background: #f5f7fb; border: none; border-bottom: 1px solid #e0e0e0; "
                                      "text-align: left; }"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    auto* icon = new QLabel(QStringLiteral("+\U0001F464"), bar);
    ThemedStyle::set(icon, QStringLiteral("color: #1565c0; font-size: 16px;"));
    row->addWidget(icon);
    auto* text = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Give access to another user"), bar);
    ThemedStyle::set(title, QStringLiteral("font-weight: 600;"));
    text->addWidget(title);
    shareText_ = new QLabel(bar);
    shareText_->setObjectName(QStringLiteral("shareBarText"));
    ThemedStyle::set(shareText_, QStringLiteral("color: #757575; font-size: 11px;"));
    text->addWidget(shareText_);
    row->addLayout(text, 1);
    row->addWidget(new QLabel(QStringLiteral("\u203a"), bar));
    // A push button takes its size hint from its own text and icon, not from a layout placed
    // inside it. Without this minimum the bar would be too low for its two lines of text.
    bar->setMinimumHeight(52);
    connect(bar, &QPushButton::clicked, this, [this] { showShareDialog(); });
    // Gives the label its text before the first count arrives. It has to come after shareText_ is
    // created, since setShareCount() writes to it.
    setShareCount(0);
    return bar;
}

QString UserTemplatesScreen::shareBarText() const
{
    return shareText_->text();
}

void UserTemplatesScreen::setShareCount(int count)
{
    // 0 shows the invitation, 1 gives "1 user has access" and 3 gives "3 users have access".
    shareCount_ = count;
    shareText_->setText(count == 0 ? QStringLiteral("Let another user see these templates in My Frames")
                                   : QStringLiteral("%1 %2 access").arg(count).arg(count == 1 ? QStringLiteral("user has")
                                                                                              : QStringLiteral("users have")));
}

QCoro::Task<void> UserTemplatesScreen::refreshShareCount()
{
    // The pointer is made before the wait because the screen may be closed during it. Afterwards
    // it is the only thing that may be asked whether members can still be touched; the other
    // coroutines here follow the same pattern.
    QPointer<UserTemplatesScreen> self(this);
    auto reading = TemplateShareDialog::fetchShares(userId_);
    const Json shares = co_await reading;
    if (self)
        setShareCount(int(shares.size()));
}

QCoro::Task<void> UserTemplatesScreen::showShareDialog()
{
    // One dialog at a time: taps while its list is on the way count for nothing.
    if (std::exchange(fetchingShares_, true))
        co_return;
    QPointer<UserTemplatesScreen> self(this);
    auto reading = TemplateShareDialog::fetchShares(userId_);
    const Json shares = co_await reading;
    if (!self)
        co_return;
    auto* dialog = new TemplateShareDialog(TemplateShareDialog::Mode::share, userId_, name_, this);
    dialog->setShares(shares);
    QPointer<TemplateShareDialog> guard(dialog);
    dialog->present();
    co_await qCoro(dialog, &TapOutsideOverlay::closed);
    if (!self)
        co_return;
    // The flag has been set since the tap, through the reading of the list and the whole time the
    // dialog was open. From here on a new tap opens a dialog again.
    fetchingShares_ = false;
    // The dialog knows the count after the user's changes, so the bar is updated without another
    // request. If the dialog is already gone, the old count stays.
    if (guard)
        setShareCount(guard->shareCount());
}

QCoro::Task<void> UserTemplatesScreen::showMoveDialog()
{
    // The check covers the page shown. With nothing on it the dialog is not opened at all.
    if (records_->list.empty()) {
        Notice::showError(this, QStringLiteral("No templates to move"));
        co_return;
    }
    QPointer<UserTemplatesScreen> self(this);
    auto* dialog = new TemplateShareDialog(TemplateShareDialog::Mode::move, userId_, name_, this);
    QPointer<TemplateShareDialog> guard(dialog);
    dialog->present();
    co_await qCoro(dialog, &TapOutsideOverlay::closed);
    // Only an accepted move reloads. It goes back to page 1 because the page shown may no longer
    // exist once templates have left the account.
    if (self && guard && guard->accepted())
        loadTemplates(1);
}

// Fetches one page and, if the reply is accepted, replaces the list, the selection and the page
// numbers in one go before rebuilding the cards. Nothing of the old page is touched until then,
// which is what lets a failed reload put it back on view.
QCoro::Task<void> UserTemplatesScreen::loadTemplates(int page)
{
    QPointer<UserTemplatesScreen> self(this);
    // Each load takes a new ticket, which makes the earlier ones stale. If page 2 is asked for and
    // then page 3, the reply for page 2 is dropped even when it arrives last.
    const int ticket = records_->loads.start();
    state_->showLoading();
    bool failed = false;
    QString failure;
    Json reply;
    try {
        auto call = AuthService::instance().getUserTemplates(page, userId_);
        reply = co_await call;
    } catch (...) {
        // The text is made inside the handler because current_exception() is empty once the
        // handler has been left.
        failed = true;
        failure = AdminReply::failureText(std::current_exception());
    }
    // The order of the two tests matters: records_ belongs to the screen and may be read only when
    // the screen still exists. A stale load also leaves the loading view alone, since the newer
    // load will replace it.
    if (!self || !records_->loads.isLatest(ticket))
        co_return;
    if (!failed && AdminReply::ok(reply)) {
        // The selection holds ids of the page shown, so it goes with that page. Ticks are not
        // carried from one page to another, nor over a reload, and the count comparisons for
        // "Select all" depend on this.
        selection_.clear();
        records_->list.clear();
        // A reply without the key, or with something other than an array under it, gives an empty
        // list and so the empty view, not an error.
        const Json list = reply.value("templates", Json::array());
        if (list.is_array())
            for (const Json& record : list)
                records_->list.push_back(record);
        // The page the server names is kept, not the one asked for: if page 5 was requested and
        // the reply says 3, the pager shows 3. Missing, zero or unreadable numbers become 1, so
        // the pager does not show "0 / 0".
        page_ = std::max<qint64>(1, AdminReply::intByText(reply.value("page", Json(1))));
        pages_ = std::max<qint64>(1, AdminReply::intByText(reply.value("pages", Json(1))));
        loadedOnce_ = true;
        rebuild();
        co_return;
    }
    // A refused reload keeps what was shown; a first load that fails says so with
    // Retry rather than passing for an empty list.
    if (!loadedOnce_)
        state_->showFailed(failed ? failure : AdminReply::message(reply, QStringLiteral("Could not load templates")));
    else
        rebuild();
}

void UserTemplatesScreen::reloadCurrent()
{
    loadTemplates(page_);
}

// Throws away all cards and builds new ones from the record list, then sets the pager, the view
// and the selection bar to match. It also takes the loading view away, which is why a refused
// reload calls it with the list unchanged.
void UserTemplatesScreen::rebuild()
{
    // takeAt() hands over the layout item but not the widget, so each is released on its own. The
    // card goes through deleteLater() because one of its own handlers may still be running; until
    // the event loop turns, it remains a child of cards_ and is still found by findChildren().
    while (QLayoutItem* item = cardColumn_->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (int i = 0; i < int(records_->list.size()); ++i)
        cardColumn_->addWidget(templateCard(i));
    // The stretch keeps a few cards at the top instead of spreading them over the height. It is an
    // item without a widget, the case the loop above tests for.
    cardColumn_->addStretch(1);
    pager_->setVisible(pages_ > 1);
    pageText_->setText(QStringLiteral("%1 / %2").arg(page_).arg(pages_));
    prev_->setEnabled(page_ >= 2);
    next_->setEnabled(page_ < pages_);
    if (records_->list.empty())
        state_->showEmpty();
    else
        state_->showContent();
    refreshSelectionBar();
}

QWidget* UserTemplatesScreen::templateCard(int index)
{
    // The reference is good only while this method runs, because the next load refills the list.
    // The handlers below therefore capture the id, the index or copies of texts, not the record.
    const Json& record = records_->list[size_t(index)];
    const qint64 id = Rules::templateId(record);
    auto* card = new QFrame(cards_);
    card->setObjectName(QStringLiteral("templateCard_%1").arg(id));
    // syncTicks() reads this back to find the record that belongs to a tick.
    card->setProperty("templateIndex", index);
    card->setFrameShape(QFrame::StyledPanel);
    // The rule names this one frame by its id. QLabel is a QFrame as well, so a rule for plain
    // QFrame would draw the border around the labels inside the card too.
    ThemedStyle::set(card, QStringLiteral("QFrame#%1 { border: 1px solid #e0e0e0; border-radius: 6px; background: white; }")
                            .arg(card->objectName()));
    auto* row = new QHBoxLayout(card);

    auto* tick = new QCheckBox(card);
    tick->setObjectName(QStringLiteral("templateTick"));
    // Set before the signal is connected, so that building a card does not count as the user
    // ticking it.
    tick->setChecked(selection_.contains(id));
    tick->setEnabled(!downloading_);
    connect(tick, &QCheckBox::toggled, this, [this, id](bool on) { toggleSelected(id, on); });
    row->addWidget(tick);

    const std::optional<QString> thumbUrl = Env::fileUrl(AdminReply::text(record, "image_path"));
    QWidget* thumb = nullptr;
    if (thumbUrl) {
        thumb = new CachedImage(*thumbUrl, CachedImage::Fit::cover, card);
    } else {
        auto* box = new QLabel(QStringLiteral("\U0001F5BC"), card);
        box->setAlignment(Qt::AlignCenter);
        ThemedStyle::set(box, QStringLiteral("background: #eeeeee; color: #9e9e9e; border-radius: 4px;"));
        thumb = box;
    }
    thumb->setObjectName(QStringLiteral("templateThumb"));
    thumb->setFixedSize(64, 64);
    row->addWidget(thumb);

    auto* text = new QVBoxLayout;
    auto* name = new QLabel(card);
    name->setObjectName(QStringLiteral("templateName"));
    name->setTextFormat(Qt::PlainText);
    ThemedStyle::set(name, QStringLiteral("font-weight: 600;"));
    // The name is shortened to 420 pixels, measured with the label's own font, so that a long one
    // cannot push the buttons out of the card.
    name->setText(name->fontMetrics().elidedText(AdminReply::text(record, "name"), Qt::ElideRight, 420));
    text->addWidget(name);
    auto* idLine = new QLabel(QStringLiteral("ID: ") + AdminReply::text(record, "id"), card);
    idLine->setObjectName(QStringLiteral("templateIdLine"));
    idLine->setTextFormat(Qt::PlainText);
    ThemedStyle::set(idLine, QStringLiteral("color: #757575; font-size: 11px;"));
    text->addWidget(idLine);
    auto* chips = new QHBoxLayout;
    // The thumbnail chip is there even when no file is named, and is grey then. The GFX chip is
    // added only when "gfx_path" has text, so it is either green or red. A record with just
    // "gfx_mp4" gets the key chip but no GFX chip.
    chips->addWidget(fileChip(card, QStringLiteral("Thumb"), Rules::fileState(record, "image_path", "image_exists"), "thumbChip"));
    if (!AdminReply::text(record, "gfx_path").isEmpty())
        chips->addWidget(fileChip(card, QStringLiteral("GFX"), Rules::fileState(record, "gfx_path", "gfx_exists"), "gfxChip"));
    if (Rules::hasGfx(record))
        chips->addWidget(keyChip(card, Rules::keyTypeLabel(record)));
    chips->addStretch(1);
    text->addLayout(chips);
    row->addLayout(text, 1);

    if (const std::optional<QString> video = Rules::gfxVideoUrl(record)) {
        auto* play = new QToolButton(card);
        play->setObjectName(QStringLiteral("viewVideoButton"));
        play->setText(QStringLiteral("\u25b6"));
        play->setToolTip(QStringLiteral("View video"));
        const QString title = templateName(record);
        connect(play, &QToolButton::clicked, this, [this, url = *video, title] {
            // A click outside the player closes it.
            DialogCard::open(new GfxVideoDialog(url, title, this));
        });
        row->addWidget(play);
    }

    auto* more = new QToolButton(card);
    more->setObjectName(QStringLiteral("templateMenuButton"));
    more->setText(QStringLiteral("\u22ee"));
    more->setPopupMode(QToolButton::InstantPopup);
    // The button does not take ownership of its menu through setMenu(). Making the button the
    // parent is what frees the menu together with the card.
    auto* menu = new QMenu(more);
    QAction* edit = menu->addAction(QStringLiteral("Edit"));
    edit->setData(QStringLiteral("edit"));
    // The actions carry the card's position, not its record. It matches the list because each
    // accepted load builds new cards, and the handlers check the range again before they use it.
    connect(edit, &QAction::triggered, this, [this, index] { openEditor(index); });
    QAction* redownload = menu->addAction(QStringLiteral("Redownload assets"));
    redownload->setData(QStringLiteral("redownload"));
    connect(redownload, &QAction::triggered, this, [this, index] { redownloadTemplate(index); });
    // A "gfx_mp4" alone does not bring up this entry: rekeyGfx() works on "gfx_path" and turns a
    // record without it away.
    if (!AdminReply::text(record, "gfx_path").isEmpty()) {
        QAction* rekey = menu->addAction(QStringLiteral("GFX Chroma re-key"));
        rekey->setData(QStringLiteral("rekey_gfx"));
        connect(rekey, &QAction::triggered, this, [this, index] { rekeyGfx(index); });
    }
    QAction* remove = tintedMenuEntry(QStringLiteral("Delete"), QStringLiteral("error"), menu, [this, index] { deleteTemplate(index); });
    remove->setData(QStringLiteral("delete"));
    more->setMenu(menu);
    row->addWidget(more);
    return card;
}

void UserTemplatesScreen::toggleSelected(qint64 id, bool on)
{
    if (on)
        selection_.insert(id);
    else
        selection_.remove(id);
    refreshSelectionBar();
}

void UserTemplatesScreen::selectAllOrClear()
{
    // Comparing counts is enough because the selection is emptied on each accepted load. With 3
    // cards and 2 ticked, 2 >= 3 is false and all get selected; with 3 ticked the click clears
    // them.
    const bool all = !records_->list.empty() && selection_.size() >= qsizetype(records_->list.size());
    selection_.clear();
    if (!all)
        for (const Json& record : records_->list)
            if (const qint64 id = Rules::templateId(record); id > 0)
                selection_.insert(id);
    syncTicks();
}

// Brings the existing ticks in line with the selection without building the cards anew, which
// keeps the scroll position.
void UserTemplatesScreen::syncTicks()
{
    for (QCheckBox* tick : cards_->findChildren<QCheckBox*>(QStringLiteral("templateTick"))) {
        const int index = tick->parentWidget()->property("templateIndex").toInt();
        // Cards waiting for their deletion are still among the children and may carry an index
        // beyond a list that has become shorter.
        if (index < 0 || index >= int(records_->list.size()))
            continue;
        // Without the blocker each setChecked() that changes a tick would run toggleSelected(),
        // which would edit the selection that is being copied to the ticks and refresh the bar
        // once per card.
        const QSignalBlocker quiet(tick);
        tick->setChecked(selection_.contains(Rules::templateId(records_->list[size_t(index)])));
    }
    refreshSelectionBar();
}

// Derives the bar and the ticks' enabled state from the selection and the downloading flag. It has
// to be called after either of them changes.
void UserTemplatesScreen::refreshSelectionBar()
{
    selectionBar_->setVisible(!selection_.isEmpty());
    selectedText_->setText(QStringLiteral("%1 selected").arg(selection_.size()));
    // The same test as in selectAllOrClear(). The two have to stay equal, or the button would say
    // one thing and do the other.
    const bool all = !records_->list.empty() && selection_.size() >= qsizetype(records_->list.size());
    selectAll_->setText(all ? QStringLiteral("Clear") : QStringLiteral("Select all"));
    downloadButton_->setEnabled(!downloading_);
    selectAll_->setEnabled(!downloading_);
    // Locked ticks keep the user from editing the selection while a batch is running. Cards built
    // in the meantime are locked by templateCard().
    for (QCheckBox* tick : cards_->findChildren<QCheckBox*>(QStringLiteral("templateTick")))
        tick->setEnabled(!downloading_);
}

// Collects the jobs, starts them together, waits for all of them and then reports one total. The
// job list is complete before the first wait, so what happens to the records afterwards has no
// effect on the batch.
QCoro::Task<void> UserTemplatesScreen::downloadSelectedGfx()
{
    std::vector<GfxJob> jobs;
    for (const Json& record : records_->list) {
        const qint64 id = Rules::templateId(record);
        // Ticked templates without a "gfx_path" are skipped silently; the message below appears
        // only when no job is left at all.
        if (id > 0 && selection_.contains(id) && !AdminReply::text(record, "gfx_path").isEmpty())
            jobs.push_back({id, Rules::gfxDownloadUrl(record)});
    }
    if (jobs.empty()) {
        Notice::showError(this, QStringLiteral("No GFX in the selected templates"));
        co_return;
    }
    QPointer<UserTemplatesScreen> self(this);
    downloading_ = true;
    refreshSelectionBar();
    auto batch = std::make_shared<GfxBatch>();
    // Filled before the loop that starts the jobs, because a job runs as soon as it is called and
    // may publish before it first waits.
    batch->fractions = QList<double>(qsizetype(jobs.size()), 0.0);
    batch->dialog = new GfxBatchDownloadDialog(int(jobs.size()), this);
    // Closing deletes the dialog and so clears the batch's pointer to it. The jobs are not stopped
    // by that; they only lose their display.
    batch->dialog->setAttribute(Qt::WA_DeleteOnClose);
    batch->dialog->open();

    // Every job starts now; the cache service lets three transfer at once.
    std::vector<QCoro::Task<void>> running;
    running.reserve(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i)
        running.push_back(runGfxJob(jobs[i], int(i), batch));
    // Waiting in order does not make the jobs run in order: they are all under way, and one that
    // has already finished is passed at once. The loop ends when the slowest is done.
    for (auto& job : running)
        co_await job;

    if (!self)
        co_return;
    if (batch->dialog)
        batch->dialog->close();
    downloading_ = false;
    const int total = int(jobs.size());
    // After a failure the selection is kept, so the same templates can be tried again without
    // ticking them anew.
    if (batch->failures == 0)
        selection_.clear();
    syncTicks();
    // With 5 jobs and 2 failures this reads "3 of 5 downloaded, 2 failed".
    if (batch->failures > 0)
        Notice::showError(this, QStringLiteral("%1 of %2 downloaded, %3 failed").arg(total - batch->failures).arg(total).arg(batch->failures));
    else
        Notice::showPrimary(this, QStringLiteral("%1 ready on this computer").arg(total));
}

QCoro::Task<void> UserTemplatesScreen::openEditor(int index)
{
    // The editor saves through the personal-template calls of this user.
    TemplateEditorArgs args;
    args.userId = userId_;
    // The editor gets its own copy of the record, so a reload of the list while it is open does
    // not pull the data away. An index outside the list leaves the field unset, which is how the
    // add button asks for a new template.
    if (index >= 0 && index < int(records_->list.size()))
        args.existingTemplate = std::make_shared<const Json>(records_->list[size_t(index)]);
    QPointer<UserTemplatesScreen> self(this);
    auto opening = AdminScreenOpeners::openTemplateEditor(this, args);
    const bool saved = co_await opening;
    if (self && saved)
        reloadCurrent();
}

QCoro::Task<void> UserTemplatesScreen::rekeyGfx(int index)
{
    if (index < 0 || index >= int(records_->list.size()))
        co_return;
    // A reference is enough here, since everything needed is copied into the arguments before the
    // first wait.
    const Json& record = records_->list[size_t(index)];
    AdminGfxChromaScreen::Args args;
    args.templateId = Rules::templateId(record);
    args.gfxPath = AdminReply::text(record, "gfx_path");
    args.templateName = templateName(record);
    if (args.templateId <= 0 || args.gfxPath.isEmpty()) {
        Notice::showError(this, QStringLiteral("This template has no GFX"));
        co_return;
    }
    QPointer<UserTemplatesScreen> self(this);
    auto opening = AdminScreenOpeners::openGfxChroma(this, args);
    const bool saved = co_await opening;
    if (self && saved)
        reloadCurrent();
}

QCoro::Task<void> UserTemplatesScreen::deleteTemplate(int index)
{
    if (index < 0 || index >= int(records_->list.size()))
        co_return;
    // A copy, unlike in rekeyGfx(): the id is read after the question has been answered, and a
    // load may have refilled the list by then.
    const Json record = records_->list[size_t(index)];
    QPointer<UserTemplatesScreen> self(this);
    auto asking = ConfirmDialog::ask(this, QStringLiteral("Delete Template"),
                                     QStringLiteral("Delete \"%1\" permanently?").arg(AdminReply::text(record, "name")),
                                     QStringLiteral("Cancel"), QStringLiteral("Delete"), true);
    const bool yes = co_await asking;
    if (!yes || !self)
        co_return;
    Json reply;
    try {
        auto call = AuthService::instance().deleteUserTemplate(Rules::templateId(record));
        reply = co_await call;
    } catch (...) {
        if (self)
            Notice::showError(this, AdminReply::failureText(std::current_exception()));
        co_return;
    }
    if (!self)
        co_return;
    if (!AdminReply::ok(reply)) {
        Notice::showError(this, AdminReply::message(reply, QStringLiteral("Failed")));
        co_return;
    }
    Notice::showPrimary(this, AdminReply::message(reply, QStringLiteral("Deleted")));
    reloadCurrent();
}

// Waits for a call with the busy dialog up. An empty result means that the call threw and the user
// has already been told, so callers just return. A reply in which the server refuses comes back as
// a value and is left for the caller to judge.
QCoro::Task<std::optional<Json>> UserTemplatesScreen::underBusyDialog(QCoro::Task<Json> call, QString text)
{
    QPointer<UserTemplatesScreen> self(this);
    // The dialog is a child of the screen and dies with it, so it needs its own guarded pointer.
    QPointer<QDialog> busy = busyDialog(this, text);
    std::optional<Json> reply;
    QString failure;
    try {
        reply = co_await call;
    } catch (...) {
        failure = AdminReply::failureText(std::current_exception());
    }
    // The spinner goes before any message.
    if (busy)
        busy->deleteLater();
    if (self && !reply)
        Notice::showError(this, failure);
    co_return reply;
}

QCoro::Task<void> UserTemplatesScreen::redownloadTemplate(int index)
{
    if (index < 0 || index >= int(records_->list.size()))
        co_return;
    // The id is taken before the wait; the index may point at another record afterwards.
    const qint64 id = Rules::templateId(records_->list[size_t(index)]);
    if (id <= 0)
        co_return;
    QPointer<UserTemplatesScreen> self(this);
    auto calling = underBusyDialog(AuthService::instance().redownloadTemplateAssets(id), QString());
    const std::optional<Json> answer = co_await calling;
    if (!self || !answer)
        co_return;
    const Json& reply = *answer;
    // Only a reply that says it worked, with no error on the way, is a success.
    const bool worked = AdminReply::ok(reply) && !AdminReply::flag(reply, "had_error");
    const QString text = AdminReply::message(reply, QStringLiteral("Done"));
    if (worked)
        Notice::showPrimary(this, text);
    else
        Notice::showError(this, text);
    // Reloads after a reported error as well, because part of the assets may have arrived and the
    // chips should show the present state.
    reloadCurrent();
}

QCoro::Task<void> UserTemplatesScreen::redownloadAll()
{
    if (records_->list.empty()) {
        Notice::showError(this, QStringLiteral("No templates to redownload"));
        co_return;
    }
    QPointer<UserTemplatesScreen> self(this);
    auto asking = ConfirmDialog::ask(this, QStringLiteral("Redownload all assets"),
                                     QStringLiteral("Download thumbnails + GFX for all of %1's templates from the old server? "
                                                    "This may take a few minutes.")
                                         .arg(name_),
                                     QStringLiteral("Cancel"), QStringLiteral("Redownload"));
    const bool yes = co_await asking;
    if (!yes || !self)
        co_return;
    auto calling = underBusyDialog(AuthService::instance().redownloadUserAssets(userId_),
                                   QStringLiteral("Redownloading assets...\nThis may take a few minutes."));
    const std::optional<Json> answer = co_await calling;
    if (!self || !answer)
        co_return;
    const Json& reply = *answer;
    if (!AdminReply::ok(reply)) {
        Notice::showError(this, AdminReply::message(reply, QStringLiteral("Could not redownload")));
        co_return;
    }
    // Each level is checked for its type, so a reply without results still gets the dialog, only
    // without the error part. Two entries under "errors" give the heading "Errors (2):" and two
    // bulleted lines.
    const Json results = reply.value("results", Json::object());
    const Json errors = results.is_object() ? results.value("errors", Json::array()) : Json::array();
    auto* done = new QDialog(this);
    done->setObjectName(QStringLiteral("redownloadCompleteDialog"));
    done->setWindowTitle(QStringLiteral("Redownload complete"));
    auto* column = new QVBoxLayout(done);
    auto* title = new QLabel(QStringLiteral("Redownload complete"), done);
    ThemedStyle::set(title, QStringLiteral("font-size: 16px; font-weight: 600;"));
    column->addWidget(title);
    auto* message = new QLabel(AdminReply::message(reply, QStringLiteral("Done")), done);
    message->setObjectName(QStringLiteral("redownloadMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    column->addWidget(message);
    if (errors.is_array() && !errors.empty()) {
        auto* heading = new QLabel(QStringLiteral("Errors (%1):").arg(errors.size()), done);
        heading->setObjectName(QStringLiteral("redownloadErrorsHeading"));
        column->addWidget(heading);
        QStringList lines;
        for (const Json& e : errors)
            lines << QStringLiteral("\u2022 ") + AdminReply::text(e);
        auto* list = new QLabel(lines.join(QLatin1Char('\n')), done);
        list->setObjectName(QStringLiteral("redownloadErrors"));
        list->setTextFormat(Qt::PlainText);
        list->setWordWrap(true);
        ThemedStyle::set(list, QStringLiteral("color: #c62828; font-size: 11px;"));
        auto* scroll = new QScrollArea(done);
        scroll->setWidgetResizable(true);
        // The fixed height keeps a long list of errors scrolling inside the dialog instead of
        // pushing the Close button off the screen.
        scroll->setFixedHeight(180);
        scroll->setWidget(list);
        column->addWidget(scroll);
    }
    auto* buttons = new QDialogButtonBox(done);
    QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("redownloadClose"));
    connect(close, &QPushButton::clicked, done, &QDialog::accept);
    column->addWidget(buttons);
    auto running = runDialog(done);
    co_await running;
    // The dialog is a child of the screen. If the screen has gone, so has the dialog, and it must
    // not be touched any more.
    if (!self)
        co_return;
    done->deleteLater();
    reloadCurrent();
}

ImportOldTemplatesDialog* UserTemplatesScreen::showImportDialog()
{
    // Both callbacks may be called after this method has returned, so they hold the guarded
    // pointer and do nothing once the screen is gone.
    QPointer<UserTemplatesScreen> self(this);
    ImportOldTemplatesDialog::Target target{ImportOldTemplatesDialog::Variant::user, userId_, name_};
    return ImportOldTemplatesDialog::open(
        this, target,
        [self](const QString& text) {
            if (self)
                Notice::showError(self, text);
        },
        [self] {
            // The load starts at page 1 whatever page was shown, and its task is handed to the
            // error hooks because nobody here waits for it.
            if (self)
                AppErrorHooks::runGuarded(self->loadTemplates(1));
        });
}
