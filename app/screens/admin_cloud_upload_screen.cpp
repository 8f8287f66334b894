/*
 * Draws the cloud upload page and drives its requests, with member fields as the one source for
 * what is on screen. Buttons, chips and keys change a field such as page_ or filter_ and start
 * load(), which stores the reply in rows_ and calls render() to rebuild the toolbar, sweep panel,
 * pager and list. upload() sends one template and patches its row in place, while startSweep()
 * asks for batch after batch and adds up counters that renderSweep() displays. Each coroutine may
 * outlive the widget, so it holds a QPointer to the screen and checks it after a co_await before
 * touching members.
 */
#include "app/screens/admin_cloud_upload_screen.h"

#include "app/config/env.h"
#include "app/screens/admin_content/admin_confirm.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/cached_image.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/list_state.h"
#include "app/widgets/material_icon.h"
#include "app/widgets/notice.h"
#include "app/widgets/pull_refresh.h"

#include <qcoro/qcorotask.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

namespace {

// Reads a whole number from a reply or one of its records. The is_object() test must come first,
// because value() on a JSON array, string or null throws; such input, like a missing key, reaches
// the conversion as a null value instead.
qint64 cloudCount(const nlohmann::ordered_json& reply, const char* key)
{
    return AdminReply::intByTruncation(reply.is_object() ? reply.value(key, nlohmann::ordered_json()) : nlohmann::ordered_json());
}

// Makes a styled label fixed to plain text. Template names and server messages pass through here,
// and with Qt's automatic format detection a name such as "<b>Intro</b>" would be drawn as markup
// instead of as written.
QLabel* cloudText(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    ThemedStyle::set(label, style);
    return label;
}

} // namespace

AdminCloudUploadScreen::AdminCloudUploadScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("adminCloudUpload"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);

    auto* top = new QHBoxLayout();
    top->addWidget(MaterialIcon::themedLabel(QStringLiteral("cloud_upload"), 28, QStringLiteral("#1565c0"), this));
    auto* titles = new QVBoxLayout();
    titles->addWidget(cloudText(QStringLiteral("Cloud Upload"), QStringLiteral("font-size:18px;font-weight:700;"), this));
    titles->addWidget(cloudText(QStringLiteral("Send template files to your cloud bucket. The copy on the app server always stays as a backup."),
                                QStringLiteral("font-size:12px;color:#616161;"), this));
    top->addLayout(titles, 1);
    refresh_ = new QPushButton(this);
    MaterialIcon::apply(refresh_, QStringLiteral("refresh"), 20);
    refresh_->setToolTip(QStringLiteral("Refresh"));
    top->addWidget(refresh_);
    uploadAll_ = new QPushButton(QStringLiteral("Upload all"), this);
    uploadAll_->setObjectName(QStringLiteral("uploadAll"));
    top->addWidget(uploadAll_);
    column->addLayout(top);

    auto* searchRow = new QHBoxLayout();
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Search by template name or ID"));
    // Qt's built-in clear button would only empty the field. The separate clear_ button also runs
    // the search again, so the list goes back to the unfiltered result.
    search_->setClearButtonEnabled(false);
    searchRow->addWidget(search_, 1);
    clear_ = new QPushButton(QStringLiteral("✕"), this);
    clear_->setFixedWidth(28);
    clear_->setVisible(false);
    searchRow->addWidget(clear_);
    searchButton_ = new QPushButton(QStringLiteral("Search"), this);
    searchRow->addWidget(searchButton_);
    column->addLayout(searchRow);

    auto* filterRow = new QHBoxLayout();
    const std::vector<std::pair<QString, QString>> filters = {
        {QStringLiteral("Not uploaded"), QStringLiteral("pending")},
        {QStringLiteral("Uploaded"), QStringLiteral("done")},
        {QStringLiteral("All"), QStringLiteral("all")}};
    for (const auto& [label, value] : filters) {
        auto* chip = new QPushButton(label, this);
        chip->setCheckable(true);
        // The theme's filter chip: outlined when off, filled with the primary colour when on.
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setProperty("fill", QStringLiteral("primary"));
        // The filter value is stored on the chip itself, so renderToolbar() can compare it with
        // filter_ and work out which chip is checked without a second table.
        chip->setProperty("filter", value);
        connect(chip, &QPushButton::clicked, this, [this, value] { setFilter(value); });
        filterRow->addWidget(chip);
        filterChips_.push_back(chip);
    }
    filterRow->addStretch(1);
    // Starts empty; renderToolbar() fills in the text and hides the line while the count is zero.
    withFilesLine_ = cloudText(QString(), QStringLiteral("font-size:12px;color:#616161;"), this);
    filterRow->addWidget(withFilesLine_);
    column->addLayout(filterRow);

    banner_ = new QFrame(this);
    banner_->setObjectName(QStringLiteral("cloudNotReady"));
    ThemedStyle::set(banner_, QStringLiteral("#cloudNotReady{background:#fff3e0;border:1px solid #ffb74d;border-radius:8px;}"));
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->addWidget(MaterialIcon::themedLabel(QStringLiteral("info"), 20, QStringLiteral("#ef6c00"), banner_));
    auto* bannerText = cloudText(QStringLiteral("Cloud storage is not set up yet. Open the Cloud Storage page first and test the connection."),
                                 QStringLiteral("color:#e65100;"), banner_);
    bannerText->setWordWrap(true);
    bannerRow->addWidget(bannerText, 1);
    column->addWidget(banner_);

    // The panel's labels are created blank and its visibility is left to renderSweep(), which the
    // render() at the end of the constructor calls, so the panel is hidden before the screen is
    // first shown.
    sweepPanel_ = new QFrame(this);
    sweepPanel_->setObjectName(QStringLiteral("sweepPanel"));
    ThemedStyle::set(sweepPanel_, QStringLiteral("#sweepPanel{background:#e3f2fd;border-radius:8px;}"));
    auto* sweepColumn = new QVBoxLayout(sweepPanel_);
    auto* sweepTop = new QHBoxLayout();
    sweepTitle_ = cloudText(QString(), QStringLiteral("font-weight:700;"), sweepPanel_);
    sweepTop->addWidget(sweepTitle_, 1);
    stop_ = new QPushButton(QStringLiteral("■  Stop"), sweepPanel_);
    stop_->setObjectName(QStringLiteral("stopSweep"));
    sweepTop->addWidget(stop_);
    sweepColumn->addLayout(sweepTop);
    bar_ = new QProgressBar(sweepPanel_);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    sweepColumn->addWidget(bar_);
    countLine_ = cloudText(QString(), QStringLiteral("font-size:12px;"), sweepPanel_);
    sweepColumn->addWidget(countLine_);
    failedLine_ = cloudText(QString(), QStringLiteral("font-size:12px;color:#c62828;"), sweepPanel_);
    sweepColumn->addWidget(failedLine_);
    column->addWidget(sweepPanel_);

    state_ = new ListState(QStringLiteral("cloud_done"), QString(), QString(), this);
    column->addWidget(state_, 1);

    pager_ = new QWidget(this);
    auto* pagerRow = new QHBoxLayout(pager_);
    pagerRow->addStretch(1);
    back_ = new QPushButton(QStringLiteral("‹  Back"), pager_);
    pageLabel_ = new QLabel(pager_);
    next_ = new QPushButton(QStringLiteral("Next  ›"), pager_);
    pagerRow->addWidget(back_);
    pagerRow->addWidget(pageLabel_);
    pagerRow->addWidget(next_);
    pagerRow->addStretch(1);
    column->addWidget(pager_);

    connect(refresh_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(load()); });
    connect(uploadAll_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(startSweep()); });
    connect(stop_, &QPushButton::clicked, this, &AdminCloudUploadScreen::requestStop);
    connect(search_, &QLineEdit::returnPressed, this, &AdminCloudUploadScreen::search);
    connect(searchButton_, &QPushButton::clicked, this, &AdminCloudUploadScreen::search);
    // Tracks edits made by typing and by code alike, so the clear() call below also hides the
    // button. Typing alone does not query the server; that takes Return or the Search button.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { clear_->setVisible(!text.isEmpty()); });
    connect(clear_, &QPushButton::clicked, this, [this] {
        search_->clear();
        search();
    });
    connect(back_, &QPushButton::clicked, this, [this] {
        // Page numbers start at 1, and the lower bound holds even if the click comes on the first
        // page: max(1, 1 - 1) stays 1.
        page_ = std::max(1, page_ - 1);
        AppErrorHooks::runGuarded(load());
    });
    connect(next_, &QPushButton::clicked, this, [this] {
        // There is no upper bound here. The limit comes from render(), which enables Next only
        // when the last good reply said has_more and hides the pager while a page is loading.
        ++page_;
        AppErrorHooks::runGuarded(load());
    });
    connect(state_, &ListState::retryClicked, this, [this] { AppErrorHooks::runGuarded(load()); });
    PullRefresh::attach(nullptr, this, [this] { AppErrorHooks::runGuarded(load()); });
    // Brings the widgets in line with the fields' starting values before any reply exists;
    // loading_ starts true, so the list area opens on its loading state.
    render();
    AppErrorHooks::runGuarded(load());
}

// Fetches the current page for the current filter and search text. Calls may overlap, for example
// when a filter changes during a request, so each takes a ticket and only the newest one may write
// its result. A failed load leaves rows_ as they were.
QCoro::Task<void> AdminCloudUploadScreen::load()
{
    QPointer<AdminCloudUploadScreen> self = this;
    const int ticket = latest_.start();
    loading_ = true;
    render();
    QString failure;
    try {
        auto asking = AuthService::instance().getCloudTemplates(filter_, page_, search_->text().trimmed());
        const Json reply = co_await asking;
        // An overtaken request leaves without clearing loading_, because the newer request still
        // owns that flag and will clear it when it ends.
        if (!self || !latest_.isLatest(ticket))
            co_return;
        if (AdminReply::ok(reply)) {
            const Json list = AdminReply::objectsIn(reply, "templates");
            rows_.assign(list.begin(), list.end());
            // Only an explicit boolean false marks the cloud as not ready. A reply without the
            // key, or with another type such as the number 0, counts as ready, so the banner stays
            // hidden and uploads stay enabled.
            cloudReady_ = !(reply.contains("cloud_ready") && reply["cloud_ready"].is_boolean() && !reply["cloud_ready"].get<bool>());
            hasMore_ = AdminReply::flag(reply, "has_more");
            withFiles_ = cloudCount(reply, "total_with_files");
        } else {
            failure = AdminReply::message(reply, QStringLiteral("Could not load the list"));
        }
    } catch (...) {
        // The same test as after a reply: an error from an overtaken request must not replace the
        // newer request's result or raise a notice about a list nobody is waiting for.
        if (!self || !latest_.isLatest(ticket))
            co_return;
        failure = AdminReply::failureText(std::current_exception());
    }
    loading_ = false;
    render();
    // Runs after render() on purpose. With no rows, render() has just put up the empty text, and
    // showFailed() must replace it; the other way round, the failure would be hidden. When older
    // rows exist they stay visible and the notice alone reports the problem.
    if (!failure.isEmpty()) {
        if (rows_.empty())
            state_->showFailed(failure);
        Notice::show(this, failure);
    }
}

void AdminCloudUploadScreen::setFilter(const QString& filter)
{
    // The chips are checkable, so clicking the active one has already switched it off. Redrawing
    // the toolbar checks it again, and no request is made.
    if (filter == filter_) {
        renderToolbar();
        return;
    }
    filter_ = filter;
    // A page number belongs to one filter's result: page 5 of the old list may not exist in the
    // new one.
    page_ = 1;
    AppErrorHooks::runGuarded(load());
}

void AdminCloudUploadScreen::search()
{
    page_ = 1;
    AppErrorHooks::runGuarded(load());
}

// Sends one template and updates its row from the outcome. The record is taken by value, so it
// lives in the coroutine while the request runs, even if load() replaces rows_ meanwhile. running_
// holds the id from start to end, which disables the row's button and turns a second call for the
// same id away.
QCoro::Task<void> AdminCloudUploadScreen::upload(Json record)
{
    QPointer<AdminCloudUploadScreen> self = this;
    const qint64 id = cloudCount(record, "id");
    // An id of 0 is treated as no id, so a record that yields 0 is dropped before any request.
    if (id == 0 || running_.count(id))
        co_return;
    running_.insert(id);
    render();
    try {
        auto sending = AuthService::instance().uploadTemplateToCloud(id);
        const Json reply = co_await sending;
        if (!self)
            co_return;
        // Two levels of success are told apart: AdminReply::ok judges the reply as a whole, and
        // its "ok" flag tells whether the upload itself worked. A good reply without that flag
        // goes to the next branch, which looks for the file at fault.
        if (AdminReply::ok(reply) && AdminReply::flag(reply, "ok")) {
            // The row is looked up again by id, since a reload during the request may have
            // replaced rows_, and a reference kept from before would dangle. If the template is no
            // longer listed, nothing is patched. Under the "pending" filter the row stays in view
            // as done until the next load.
            for (Json& r : rows_) {
                if (cloudCount(r, "id") != id)
                    continue;
                if (r.contains("files") && r["files"].is_array())
                    for (Json& f : r["files"])
                        if (f.is_object())
                            f["on_cloud"] = true;
                r["all_done"] = true;
            }
            Notice::show(this, AdminReply::message(reply, QStringLiteral("Uploaded")));
        } else if (AdminReply::ok(reply)) {
            // The first file that did not succeed supplies the notice; if it carries no message,
            // the reply's own message is used. With files A ok, B failed and C failed, the user
            // reads B's reason.
            QString text;
            for (const Json& f : AdminReply::objectsIn(reply, "files"))
                if (!AdminReply::flag(f, "ok")) {
                    text = AdminReply::text(f, "message");
                    break;
                }
            Notice::show(this, text.isEmpty() ? AdminReply::message(reply, QStringLiteral("Upload failed")) : text);
        } else {
            Notice::show(this, AdminReply::message(reply, QStringLiteral("Upload failed")));
        }
    } catch (...) {
        if (self)
            Notice::show(this, AdminReply::failureText(std::current_exception()));
    }
    if (!self)
        co_return;
    // Reached after success, refusal and exception alike, because the catch above swallows the
    // error. Leaving earlier would keep the id in running_ and the button stuck on "Sending…".
    running_.erase(id);
    render();
}

// Uploads everything outstanding: confirm, reset the counters, ask for the total, request batches
// until an end condition, then reload the list and report. Batches run one after another, each
// starting from the id where the previous one ended.
QCoro::Task<void> AdminCloudUploadScreen::startSweep()
{
    QPointer<AdminCloudUploadScreen> self = this;
    // One question and one sweep at a time: a second press while the question is up
    // would otherwise start a second sweep that resets the counters of the first.
    if (sweeping_ || askingSweep_)
        co_return;
    askingSweep_ = true;
    render();
    auto asking = AdminConfirm::ask(this, QStringLiteral("Upload everything?"),
                                    QStringLiteral("This sends every template file that is not on the cloud yet. It can take a "
                                                   "while on a large library — you can stop it at any time and continue later, "
                                                   "nothing is lost.\n\nFiles on the app server are not touched."),
                                    QStringLiteral("Start"), false);
    const bool yes = co_await asking;
    if (!self)
        co_return;
    // Cleared on both answers, since it keeps "Upload all" disabled while set.
    askingSweep_ = false;
    if (!yes || sweeping_) {
        render();
        co_return;
    }
    sweeping_ = true;
    stopRequested_ = false;
    // Counters and failures belong to one sweep and are cleared at its start, not at its end, so
    // the closing notice and the failures dialog can still read them.
    pending_ = sent_ = failed_ = doneTemplates_ = 0;
    failures_.clear();
    render();
    try {
        auto counting = AuthService::instance().getCloudPendingCount();
        const Json reply = co_await counting;
        if (self && AdminReply::ok(reply))
            pending_ = cloudCount(reply, "pending_files");
    } catch (...) {
        // Without a count the bar just moves.
    }
    bool stopped = false;
    // The position in the library, passed to the server with each batch. If the first reply has
    // last_id 120, the next call passes 120.
    qint64 after = 0;
    // The stop flag is looked at between batches only. A batch already under way runs to its end
    // and its counts are still added.
    while (self && !stopRequested_) {
        Json reply;
        try {
            auto batch = AuthService::instance().cloudUploadBatch(after);
            reply = co_await batch;
        } catch (...) {
            // A batch that throws or is refused ends the sweep without a retry. The counts
            // gathered so far stay, and the closing notice reports them as a stopped sweep.
            if (self)
                Notice::show(this, AdminReply::failureText(std::current_exception()));
            stopped = true;
            break;
        }
        if (!self)
            co_return;
        if (!AdminReply::ok(reply)) {
            Notice::show(this, AdminReply::message(reply, QStringLiteral("Upload stopped")));
            stopped = true;
            break;
        }
        sent_ += cloudCount(reply, "files_ok");
        failed_ += cloudCount(reply, "files_failed");
        doneTemplates_ += cloudCount(reply, "done_templates");
        // The list is capped at kFailureListCap entries while failed_ keeps counting, so with 80
        // failures the notice says 80 and the dialog lists at most 50.
        for (const Json& f : AdminReply::objectsIn(reply, "failures"))
            if (int(failures_.size()) < kFailureListCap)
                failures_.push_back(f);
        renderSweep();
        if (AdminReply::flag(reply, "finished"))
            break;
        const qint64 last = cloudCount(reply, "last_id");
        // Guards against an endless loop: without a usable last_id, or with the same one again,
        // the next call would repeat the same request. After 120, another 120 or a 0 ends the
        // sweep.
        if (last < 1 || last == after)
            break;
        after = last;
    }
    if (!self)
        co_return;
    // Must be read before stopRequested_ is cleared below, or a sweep ended by the Stop button
    // would be reported as complete.
    stopped = stopped || stopRequested_;
    // Cleared before the reload, so that render() hides the panel and the toolbar and row buttons
    // are no longer held back by the sweep.
    sweeping_ = false;
    stopRequested_ = false;
    render();
    // The per-file chips come from the server's list, which the sweep has not touched locally, so
    // only a reload shows what is now on the cloud.
    auto reloading = load();
    co_await reloading;
    if (!self)
        co_return;
    if (stopped)
        Notice::show(this, QStringLiteral("Stopped. %1 file(s) uploaded so far.").arg(sent_));
    else if (failed_ > 0)
        Notice::show(this, QStringLiteral("%1 uploaded, %2 could not be sent.").arg(sent_).arg(failed_));
    else
        Notice::show(this, QStringLiteral("All done. %1 file(s) uploaded.").arg(sent_));
    if (!failures_.empty())
        showFailures();
}

// Sets the flag that startSweep() reads after the current batch; it does not cancel the request in
// flight. Outside a sweep it does nothing.
void AdminCloudUploadScreen::requestStop()
{
    if (!sweeping_)
        return;
    stopRequested_ = true;
    renderSweep();
}

// Progress as 0 to 1, or -1 when no total is known, which also avoids dividing by zero. Failed
// files count as handled: 45 sent and 5 failed of 200 gives 0.25. The clamp covers a sweep that
// handles more files than were counted at the start, such as 210 of 200.
double AdminCloudUploadScreen::sweepFraction() const
{
    if (pending_ < 1)
        return -1;
    return tolerantClamp(double(sent_ + failed_) / double(pending_), 0.0, 1.0);
}

// Uses the same sum as the bar, so text and bar agree: 45 sent and 5 failed of 200 reads "50 of
// 200 files". Without a total, the "of" part is left out.
QString AdminCloudUploadScreen::countLine() const
{
    const qint64 moved = sent_ + failed_;
    if (pending_ >= 1)
        return QStringLiteral("%1 of %2 files  ·  %3 templates done").arg(moved).arg(pending_).arg(doneTemplates_);
    return QStringLiteral("%1 files sent  ·  %2 templates done").arg(moved).arg(doneTemplates_);
}

QString AdminCloudUploadScreen::sweepTitle() const
{
    return stopRequested_ ? QStringLiteral("Finishing the current batch…") : QStringLiteral("Uploading…");
}

// Lists the stored failures in a dialog that deletes itself on closing; failuresDialog_ is a
// QPointer and turns null by itself then. The texts are copied into labels, so a later sweep that
// clears failures_ does not affect a dialog still open.
void AdminCloudUploadScreen::showFailures()
{
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("cloudFailures"));
    dialog->setWindowTitle(QStringLiteral("Files that did not go up"));
    dialog->resize(460, 420);
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(cloudText(QStringLiteral("Files that did not go up"), QStringLiteral("font-size:17px;font-weight:700;"), dialog));
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    for (const Json& f : failures_) {
        auto* line = new QHBoxLayout();
        line->addWidget(MaterialIcon::themedLabel(QStringLiteral("error"), 18, QStringLiteral("#c62828"), list), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->addWidget(cloudText(AdminReply::text(f, "template") + QStringLiteral(" — ") + AdminReply::text(f, "label"),
                                   QStringLiteral("font-weight:600;"), list));
        auto* reason = cloudText(AdminReply::text(f, "message"), QStringLiteral("font-size:12px;color:#616161;"), list);
        reason->setWordWrap(true);
        texts->addWidget(reason);
        line->addLayout(texts, 1);
        rows->addLayout(line);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    auto* close = new QPushButton(QStringLiteral("Close"), dialog);
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(close);
    column->addLayout(buttons);
    failuresDialog_ = dialog;
    // open() returns at once instead of blocking in a nested event loop, so the coroutine that
    // called this can finish while the dialog is up.
    dialog->open();
}

// Search text is tested first, because it can empty the list under any filter, and "Every template
// is already on the cloud." would then be untrue.
QString AdminCloudUploadScreen::emptyText() const
{
    if (!search_->text().trimmed().isEmpty())
        return QStringLiteral("No template matches that search.");
    if (filter_ == QLatin1String("pending"))
        return QStringLiteral("Every template is already on the cloud.");
    if (filter_ == QLatin1String("done"))
        return QStringLiteral("Nothing has been uploaded to the cloud yet.");
    return QStringLiteral("No template has a file to upload yet.");
}

// Derives the toolbar's state from the fields alone, so it can be called at any time, also without
// rebuilding the list as setFilter() does.
void AdminCloudUploadScreen::renderToolbar()
{
    refresh_->setEnabled(!loading_ && !sweeping_);
    uploadAll_->setEnabled(!sweeping_ && !askingSweep_ && !loading_ && cloudReady_);
    searchButton_->setEnabled(!sweeping_);
    for (QPushButton* chip : filterChips_) {
        const bool on = chip->property("filter").toString() == filter_;
        // setChecked() does not emit clicked, so syncing the chips here cannot call setFilter()
        // again.
        chip->setChecked(on);
        chip->setEnabled(!sweeping_);
    }
    withFilesLine_->setVisible(withFiles_ > 0);
    withFilesLine_->setText(QStringLiteral("%1 templates have files to upload").arg(withFiles_));
    banner_->setVisible(!cloudReady_);
}

// Updates only the sweep panel. The sweep calls it after each batch so that the list below is not
// rebuilt every time.
void AdminCloudUploadScreen::renderSweep()
{
    sweepPanel_->setVisible(sweeping_);
    sweepTitle_->setText(sweepTitle());
    stop_->setEnabled(!stopRequested_);
    const double fraction = sweepFraction();
    if (fraction < 0) {
        // A range of 0 to 0 is Qt's busy indicator, which moves without showing a value. It is
        // used when sweepFraction() is negative.
        bar_->setRange(0, 0);
    } else {
        // Thousandths give the bar finer steps than percent: a fraction of 0.25 becomes 250. The
        // range is set again each time because an earlier call may have left it at 0 to 0.
        bar_->setRange(0, 1000);
        bar_->setValue(int(fraction * 1000));
    }
    countLine_->setText(countLine());
    failedLine_->setVisible(failed_ > 0);
    failedLine_->setText(QStringLiteral("%1 could not be sent — the list comes up at the end.").arg(failed_));
}

// Redraws the whole screen from the fields. The list area shows one of three states, tested in
// this order: loading, empty, rows. Loading comes first so that old rows are not offered while
// their replacement is on the way.
void AdminCloudUploadScreen::render()
{
    renderToolbar();
    renderSweep();
    // Beyond page 1 the pager shows even without further pages, so Back stays reachable from a
    // last or empty page.
    pager_->setVisible(!loading_ && (page_ > 1 || hasMore_));
    back_->setEnabled(page_ > 1);
    next_->setEnabled(hasMore_);
    pageLabel_->setText(QStringLiteral("Page %1").arg(page_));
    if (loading_) {
        state_->showLoading();
        return;
    }
    if (rows_.empty()) {
        state_->setEmptyText(emptyText());
        state_->showEmpty();
        return;
    }
    // The list is built anew from rows_ on each call instead of being updated, so any change to a
    // row or to running_ needs a render() to become visible.
    auto* scroll = new QScrollArea(state_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("cloudRows"));
    auto* column = new QVBoxLayout(list);
    column->setSpacing(8);
    for (const Json& record : rows_)
        column->addWidget(row(record, list));
    column->addStretch(1);
    scroll->setWidget(list);
    state_->setContent(scroll);
    state_->showContent();
    // The pull goes with the list it is on; F5 stays the screen's one key.
    PullRefresh::attach(scroll, scroll, [this] { AppErrorHooks::runGuarded(load()); }, PullRefresh::Key::none);
}

// Builds the card for one template: picture or icon, name and id, a chip per file, and the upload
// button. It keeps no link to its record, so changes to the record show up at the next render().
QWidget* AdminCloudUploadScreen::row(const Json& record, QWidget* parent)
{
    const qint64 id = cloudCount(record, "id");
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("cloudRow"));
    ThemedStyle::set(card, QStringLiteral("#cloudRow{border:1px solid #e0e0e0;border-radius:10px;background:palette(base);}"));
    auto* line = new QHBoxLayout(card);
    const QString picture = Env::fileUrl(AdminReply::text(record, "image_path")).value_or(QString());
    QWidget* thumb = nullptr;
    if (!picture.isEmpty()) {
        thumb = new CachedImage(picture, CachedImage::Fit::cover, card);
    } else {
        auto* grey = MaterialIcon::themedLabel(QStringLiteral("movie"), 22, QStringLiteral("#9e9e9e"), card);
        grey->setAlignment(Qt::AlignCenter);
        // The icon label's existing style is kept in front and the grey tile added to it; passing
        // the tile's rules alone would drop the icon's own.
        ThemedStyle::set(grey, grey->styleSheet() + QStringLiteral("background:#eeeeee;border-radius:6px;"));
        thumb = grey;
    }
    thumb->setFixedSize(48, 48);
    line->addWidget(thumb, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    QString name = AdminReply::text(record, "name");
    // Covers a missing or null name only; a name that is present but empty is left as it is.
    if (!record.contains("name") || record["name"].is_null())
        name = QStringLiteral("Untitled");
    texts->addWidget(cloudText(name, QStringLiteral("font-weight:700;"), card));
    texts->addWidget(cloudText(QStringLiteral("ID: %1").arg(id), QStringLiteral("font-size:11px;color:#757575;"), card));
    auto* chips = new QWidget(card);
    auto* flow = new FlowLayout(chips, 4, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const Json& file : AdminReply::objectsIn(record, "files")) {
        const bool onCloud = AdminReply::flag(file, "on_cloud");
        QString label = AdminReply::text(file, "label");
        if (!file.contains("label") || file["label"].is_null())
            label = QStringLiteral("File");
        auto* pill = new QLabel(chips);
        pill->setObjectName(onCloud ? QStringLiteral("chipOnCloud") : QStringLiteral("chipOffCloud"));
        // Rich text lets one label mix two fonts: the icon name is drawn as a symbol by the icon
        // font, the rest in the normal one. The file label must therefore be escaped, so "A<B"
        // goes in as "A&lt;B". The three-argument arg() fills all places in one pass, so a "%1"
        // inside a label is not replaced.
        pill->setTextFormat(Qt::RichText);
        pill->setText(QStringLiteral("<span style=\"font-family:'%1';\">%2</span> %3")
                          .arg(MaterialIcon::family(), onCloud ? QStringLiteral("cloud_done") : QStringLiteral("cloud_off"),
                               label.toHtmlEscaped()));
        ThemedStyle::set(pill, onCloud ? QStringLiteral("color:#2e7d32;background:#e8f5e9;border:1px solid #a5d6a7;border-radius:10px;padding:1px 8px;font-size:11px;")
                                    : QStringLiteral("color:#616161;background:#f5f5f5;border:1px solid #bdbdbd;border-radius:10px;padding:1px 8px;font-size:11px;"));
        flow->addWidget(pill);
    }
    texts->addWidget(chips);
    line->addLayout(texts, 1);
    const bool busy = running_.count(id) > 0;
    const bool done = AdminReply::flag(record, "all_done");
    // Being sent wins over being done: a finished template that is sent again reads "Sending…"
    // until its reply arrives.
    auto* action = new QPushButton(busy ? QStringLiteral("Sending…") : done ? QStringLiteral("Send again") : QStringLiteral("Upload"), card);
    action->setObjectName(QStringLiteral("cloudRowAction"));
    action->setFixedWidth(120);
    // Single uploads are held back during a sweep, which may be sending the same files.
    action->setEnabled(!busy && !sweeping_ && cloudReady_);
    // The record is captured by value because rows_ can be replaced while this button still
    // exists, which would leave a reference dangling.
    connect(action, &QPushButton::clicked, this, [this, record] { AppErrorHooks::runGuarded(upload(record)); });
    line->addWidget(action, 0, Qt::AlignVCenter);
    return card;
}
