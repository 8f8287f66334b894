/*
 * Shows one kind of report as a paged list and carries out what the user asks of it. Each action
 * ends in load() or render(): load() fetches a page and stores it in reports_, page_ and pages_,
 * and render() rebuilds the visible state from those members, the selection and the flags. The
 * backend calls are coroutines, so the tab may be destroyed while one waits; each such method
 * holds a QPointer to itself and tests it after the wait before touching a member. busy_ covers
 * bulk deletes and clean-ups, while generation_ decides which of several overlapping loads counts.
 */
#include "app/screens/crash_debug/reports_tab.h"

#include "app/screens/crash_debug/report_detail_dialog.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/notice.h"
#include "app/widgets/pager_bar.h"
#include "app/widgets/pull_refresh.h"
#include "app/widgets/report_card.h"
#include "app/widgets/search_and_clean_bar.h"
#include "app/widgets/select_mode_bar.h"
#include "app/widgets/spinner.h"

#include <qcoro/qcorotask.h>

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include "app/widgets/themed_style.h"

namespace {

// Starts as an empty std::function, which confirm() reads as "use the real dialog". Being a
// function-local static it is shared by all tabs and lasts until the program ends, so a test that
// sets it has to reset it with an empty function.
ReportsTab::Confirm& reportsConfirmSeam()
{
    static ReportsTab::Confirm seam;
    return seam;
}

// Same pattern as the confirm seam: while it is empty, downloadAttachment() opens Qt's file
// dialog.
ReportsTab::SaveDialog& reportsSaveSeam()
{
    static ReportsTab::SaveDialog seam;
    return seam;
}

// The stretches above and below keep icon and text in the vertical middle. The parent owns the
// returned view.
QWidget* tabEmptyView(const ReportKind& kind, QWidget* parent)
{
    auto* view = new QWidget(parent);
    auto* column = new QVBoxLayout(view);
    column->addStretch();
    auto* icon = new QLabel(kind.emptyIcon, view);
    icon->setAlignment(Qt::AlignCenter);
    ThemedStyle::set(icon, QStringLiteral("font-size:40px;color:#9e9e9e;"));
    auto* text = new QLabel(kind.emptyText, view);
    text->setObjectName(QStringLiteral("emptyText"));
    text->setAlignment(Qt::AlignCenter);
    ThemedStyle::set(text, QStringLiteral("color:#757575;"));
    column->addWidget(icon);
    column->addWidget(text);
    column->addStretch();
    return view;
}

// Writes the whole file or nothing; the reason when it could not.
std::optional<QString> reportsWriteWhole(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and puts it in place of the target at commit(). On an
    // early return the destructor drops the temporary, so an existing file at the path survives a
    // full disk or a short write.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace

// Replaces the question for all tabs at once; an empty function brings the real dialog back.
void ReportsTab::setConfirmForTesting(Confirm confirm)
{
    reportsConfirmSeam() = std::move(confirm);
}

void ReportsTab::setSaveDialogForTesting(SaveDialog dialog)
{
    reportsSaveSeam() = std::move(dialog);
}

// Keeps a reference to the kind, not a copy, so the kind must outlive the tab. Nothing is fetched
// here; the first request waits for enter().
ReportsTab::ReportsTab(const ReportKind& kind, QWidget* parent)
    : QWidget(parent)
    , kind_(kind)
{
    setObjectName(kind.crash ? QStringLiteral("crashReportsTab") : QStringLiteral("debugReportsTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 0);
    searchBar_ = new SearchAndCleanBar(kind.searchHint, this);
    selectBar_ = new SelectModeBar(this);
    column->addWidget(searchBar_);
    column->addWidget(selectBar_);

    body_ = new QStackedWidget(this);
    spinnerView_ = Spinner::centredPage(body_);
    emptyView_ = tabEmptyView(kind, body_);
    failedView_ = new QWidget(body_);
    auto* failedColumn = new QVBoxLayout(failedView_);
    failedText_ = new QLabel(failedView_);
    // The text can come from a backend reply, so it is shown literally and markup in it is not
    // interpreted.
    failedText_->setTextFormat(Qt::PlainText);
    failedText_->setWordWrap(true);
    failedText_->setAlignment(Qt::AlignCenter);
    ThemedStyle::set(failedText_, QStringLiteral("color:#c62828;"));
    retry_ = new QPushButton(QStringLiteral("Retry"), failedView_);
    failedColumn->addStretch();
    failedColumn->addWidget(failedText_);
    failedColumn->addWidget(retry_, 0, Qt::AlignCenter);
    failedColumn->addStretch();
    list_ = new QScrollArea(body_);
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    // The four views share one stack, so exactly one of them is visible at a time; render() picks
    // it.
    for (QWidget* view : {spinnerView_, emptyView_, failedView_, static_cast<QWidget*>(list_)})
        body_->addWidget(view);
    column->addWidget(body_, 1);
    // The pager asks for a page but does not change page_; that happens in load() once the reply
    // is accepted.
    pager_ = new PagerBar([this](int page) { AppErrorHooks::runGuarded(load(page)); }, this);
    column->addWidget(pager_);

    connect(searchBar_, &SearchAndCleanBar::searchRequested, this, [this] { AppErrorHooks::runGuarded(search()); });
    connect(searchBar_, &SearchAndCleanBar::cleanRequested, this, [this] { AppErrorHooks::runGuarded(cleanOld()); });
    connect(selectBar_, &SelectModeBar::selectAllClicked, this, &ReportsTab::selectAllOrNone);
    connect(selectBar_, &SelectModeBar::deleteClicked, this, [this] { AppErrorHooks::runGuarded(deleteSelected()); });
    connect(selectBar_, &SelectModeBar::cancelClicked, this, &ReportsTab::cancelSelecting);
    // Retries page_, the last page accepted, which is still 1 when nothing was ever loaded.
    connect(retry_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(load(page_)); });
    // Pulling the list down past its top, or F5, reloads the page shown.
    PullRefresh::attach(list_, this, [this] { AppErrorHooks::runGuarded(load(page_)); });
    // Comes last because render() touches the bars, the stack and the pager, which must all exist
    // by then.
    render();
}

ReportsTab::~ReportsTab() = default;

// Later calls do nothing, even if the first load failed; from then on Retry, a pull, F5 or the
// pager loads again.
void ReportsTab::enter()
{
    if (entered_)
        return;
    entered_ = true;
    AppErrorHooks::runGuarded(load(1));
}

// The calls of each kind; they only start a request, so the caller awaits a named task.
QCoro::Task<ReportsTab::Json> ReportsTab::fetchPage(int page)
{
    AuthService& auth = AuthService::instance();
    if (kind_.crash)
        return auth.getCrashReports(page);
    // An empty search is passed as "no search" rather than as an empty text.
    std::optional<QString> search;
    if (!search_.isEmpty())
        search = search_;
    return auth.getDebugReports(page, search);
}

// A plain function that hands on the service's task, so nothing of its own has to stay alive while
// the request runs.
QCoro::Task<ReportsTab::Json> ReportsTab::viewCall(qint64 id)
{
    AuthService& auth = AuthService::instance();
    return kind_.crash ? auth.viewCrashReport(id) : auth.viewDebugReport(id);
}

// Takes the ids by reference, so callers keep the vector in a named local until the reply has
// arrived.
QCoro::Task<ReportsTab::Json> ReportsTab::deleteCall(const std::vector<qint64>& ids)
{
    AuthService& auth = AuthService::instance();
    return kind_.crash ? auth.deleteCrashReports(ids) : auth.deleteDebugReports(ids);
}

QCoro::Task<ReportsTab::Json> ReportsTab::cleanCall()
{
    AuthService& auth = AuthService::instance();
    return kind_.crash ? auth.deleteOldCrashReports() : auth.deleteOldDebugReports();
}

// Fetches one page and decides what the tab shows next. Both a thrown error and a refused reply
// end up as a text in failure, so the code after the wait has a single question to ask: is failure
// empty?
QCoro::Task<void> ReportsTab::load(int page)
{
    QPointer<ReportsTab> self = this;
    // With page 2 requested as generation 5 and page 3 as generation 6, a late answer for page 2
    // finds 5 != 6 and returns. It leaves loading_ alone too, so the spinner stays until
    // generation 6 is answered.
    const int generation = ++generation_;
    loading_ = true;
    render();
    Json reply;
    QString failure;
    try {
        auto fetching = fetchPage(page);
        reply = co_await fetching;
        if (!AdminReply::ok(reply))
            failure = AdminReply::message(reply, QStringLiteral("Failed"));
    } catch (...) {
        failure = AdminReply::failureText(std::current_exception());
    }
    // Only the latest load decides the list: an earlier page answered late is dropped.
    if (!self || generation != generation_)
        co_return;
    loading_ = false;
    if (failure.isEmpty()) {
        // A good reply without a "reports" array empties the crash list, but leaves the debug list
        // as it was.
        const auto list = reply.find("reports");
        if (list != reply.end() && list->is_array()) {
            reports_.assign(list->begin(), list->end());
        } else if (kind_.crash) {
            reports_.clear();
        }
        // Taken from the reply, not from the page argument, so the pager shows what the backend
        // says it sent.
        page_ = kind_.pageOf(reply);
        pages_ = kind_.pagesOf(reply);
        loaded_ = true;
        failure_.clear();
    } else if (!loaded_) {
        // The failure page is for a tab that has never had a list. Once loaded_ is set, a failed
        // reload keeps the earlier list, page and page count on show.
        failure_ = failure;
    }
    render();
}

// The trimmed text goes into search_, which fetchPage() sends for the debug kind and shown()
// filters by. The selection is dropped first, because selected reports may not be among the new
// results.
QCoro::Task<void> ReportsTab::search()
{
    search_ = searchBar_->field()->text().trimmed();
    selection_.clear();
    auto reloading = load(1);
    co_await reloading;
}

// Returns copies, so a caller can keep them while a reload replaces reports_. Order follows the
// reply.
std::vector<ReportsTab::Json> ReportsTab::shown() const
{
    std::vector<Json> out;
    for (const Json& report : reports_)
        if (kind_.matches(report, search_))
            out.push_back(report);
    return out;
}

bool ReportsTab::showsEmpty() const
{
    return body_->currentWidget() == emptyView_;
}

ReportDetailDialog* ReportsTab::detailDialog() const
{
    return detail_;
}

QWidget* ReportsTab::listContent() const
{
    return list_->widget();
}

// Built on shown(), so "select all" and its check apply to the visible reports, not to those the
// search hides.
std::vector<qint64> ReportsTab::shownIds() const
{
    std::vector<qint64> ids;
    for (const Json& report : shown())
        ids.push_back(kind_.idOf(report));
    return ids;
}

// Brings every widget in line with the members; call it after changing any of them. It sends no
// request.
void ReportsTab::render()
{
    searchBar_->setBusy(busy_);
    selectBar_->setVisible(selection_.active());
    selectBar_->setState(selection_.count(), selection_.covers(shownIds()), busy_);
    pager_->setVisible(pages_ > 1);
    pager_->setPages(page_, pages_);
    failedText_->setText(failure_);
    // The order sets the priority: a running load hides everything else, and a failure hides the
    // list. The empty view comes third, so "nothing here" is not claimed while the answer is
    // unknown or missing.
    if (loading_) {
        body_->setCurrentWidget(spinnerView_);
    } else if (!failure_.isEmpty()) {
        body_->setCurrentWidget(failedView_);
    } else if (shown().empty()) {
        body_->setCurrentWidget(emptyView_);
    } else {
        fillList();
        body_->setCurrentWidget(list_);
    }
}

// Builds all cards anew rather than updating them, so a card's look cannot lag behind the
// selection or the viewed mark.
void ReportsTab::fillList()
{
    // Read before the swap, since the new content starts at the top; toggling a card far down
    // would otherwise jump the list.
    const int scroll = list_->verticalScrollBar()->value();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("reportList"));
    auto* column = new QVBoxLayout(content);
    column->setSpacing(8);
    for (const Json& report : shown()) {
        const qint64 id = kind_.idOf(report);
        ReportCard::Look look;
        look.icon = kind_.cardIcon;
        look.colour = kind_.colour;
        look.title = kind_.title(report);
        look.message = kind_.message(report);
        look.meta = kind_.meta(report);
        look.badge = kind_.badge(report);
        look.badgeColour = kind_.badgeColour();
        look.selectMode = selection_.active();
        look.selected = selection_.contains(id);
        auto* card = new ReportCard(look, content);
        // Lets a card be matched to its report from outside, without a lookup table.
        card->setProperty("reportId", id);
        // Cards are rebuilt by what they trigger, so their own signal returns first.
        connect(card, &ReportCard::tapped, this, [this, id, report] {
            // The mode is read when the tap is delivered, not when the card was built. A tap
            // toggles while selecting and opens the report otherwise.
            if (selection_.active())
                QMetaObject::invokeMethod(this, [this, id] { toggle(id); }, Qt::QueuedConnection);
            else
                AppErrorHooks::runGuarded(viewReport(report));
        }, Qt::QueuedConnection);
        connect(card, &ReportCard::longPressed, this, [this, id] { startSelecting(id); }, Qt::QueuedConnection);
        connect(card, &ReportCard::deleteClicked, this, [this, id] { AppErrorHooks::runGuarded(deleteOne(id)); },
                Qt::QueuedConnection);
        column->addWidget(card);
    }
    column->addStretch();
    // takeWidget() gives up the old content without deleting it, and deleteLater() frees it once
    // control is back in the event loop. Calling setWidget() straight away would delete the old
    // cards at once.
    if (QWidget* old = list_->takeWidget())
        old->deleteLater();
    list_->setWidget(content);
    // The scroll bar limits the value to its range, so a list that became shorter needs no check
    // here.
    list_->verticalScrollBar()->setValue(scroll);
}

void ReportsTab::toggle(qint64 id)
{
    selection_.toggle(id);
    render();
}

void ReportsTab::startSelecting(qint64 id)
{
    selection_.start(id);
    render();
}

// Passes the visible ids; the selection itself decides between taking all and taking none.
void ReportsTab::selectAllOrNone()
{
    selection_.allOrNone(shownIds());
    render();
}

void ReportsTab::cancelSelecting()
{
    selection_.clear();
    render();
}

// While a report dialog is open the notice goes on it, because a notice on the tab would sit
// behind the dialog. detail_ turns null by itself when the dialog is deleted.
void ReportsTab::snack(const QString& text, bool error)
{
    QWidget* host = detail_ ? static_cast<QWidget*>(detail_.data()) : this;
    if (error)
        Notice::showError(host, text);
    else
        Notice::show(host, text);
}

// The texts are taken by value so that the coroutine owns them while the question is open.
QCoro::Task<bool> ReportsTab::confirm(QString title, QString text, QString label, ConfirmDialog::Tone tone)
{
    if (reportsConfirmSeam())
    {
        // A replacement gets the tone as a bool: true for danger, false for caution.
        auto asking = reportsConfirmSeam()(this, title, text, label, tone == ConfirmDialog::Tone::danger);
        co_return co_await asking;
    }
    const QString cancel = QStringLiteral("Cancel");
    auto asking = ConfirmDialog::ask(this, title, text, cancel, label, tone);
    co_return co_await asking;
}

// Takes the report by value because the list it came from can be replaced during the wait. A
// failed or refused request opens nothing and shows no notice.
QCoro::Task<void> ReportsTab::viewReport(Json report)
{
    QPointer<ReportsTab> self = this;
    const qint64 id = kind_.idOf(report);
    Json reply;
    try {
        auto viewing = viewCall(id);
        reply = co_await viewing;
    } catch (...) {
        co_return;
    }
    if (!self || !AdminReply::ok(reply))
        co_return;
    if (kind_.crash) {
        // Looked up again by id after the wait, since a reload may have moved or removed the
        // entry. Setting viewed to 1 updates the card without another request, and 1 is a value
        // isViewed() accepts.
        const auto seen = std::find_if(reports_.begin(), reports_.end(), [&](const Json& r) { return kind_.idOf(r) == id; });
        if (seen != reports_.end())
            (*seen)["viewed"] = 1;
        render();
    }
    const auto found = reply.find("report");
    // A reply without a "report" object still opens the dialog, with an empty object in its place.
    Json detail = found != reply.end() && found->is_object() ? *found : Json::object();
    // At most one detail dialog is kept: the earlier one is closed, and deletes itself through
    // WA_DeleteOnClose, before detail_ points to the new one.
    if (detail_)
        detail_->close();
    detail_ = new ReportDetailDialog(kind_, std::move(detail),
                                     [this](qint64 which, const QString& name) {
                                         AppErrorHooks::runGuarded(downloadAttachment(which, name));
                                     },
                                     this);
    detail_->setAttribute(Qt::WA_DeleteOnClose);
    detail_->show();
}

// Fetches the whole attachment into memory first and asks for the place afterwards, so a failed
// download never opens the save dialog.
QCoro::Task<void> ReportsTab::downloadAttachment(qint64 id, QString filename)
{
    QPointer<ReportsTab> self = this;
    // The name comes from whoever sent the report: only its last component is offered.
    const QString name = ReportRules::safeAttachmentName(filename);
    snack(QStringLiteral("Downloading %1...").arg(name));
    auto fetching = AuthService::instance().downloadCrashAttachment(id);
    const BytesResult result = co_await fetching;
    if (!self)
        co_return;
    if (!result.bytes) {
        snack(QStringLiteral("Download failed: %1").arg(result.error.value_or(QStringLiteral("unknown"))), true);
        co_return;
    }
    const QString suggested = QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).filePath(name);
    const QString title = QStringLiteral("Save crash attachment");
    // Qt's own save dialog asks before an existing file is replaced.
    const QString path = reportsSaveSeam() ? reportsSaveSeam()(this, title, suggested)
                                    : QFileDialog::getSaveFileName(this, title, suggested);
    // The save dialog runs its own event loop, in which the tab can be destroyed, so self is
    // tested a second time. An empty path means the user cancelled.
    if (!self || path.isEmpty())
        co_return;
    if (const auto failure = reportsWriteWhole(path, *result.bytes))
        snack(QStringLiteral("Could not save: %1").arg(*failure), true);
    else
        snack(QStringLiteral("Saved: %1").arg(path));
}

// Deletes the one report whose card was used and leaves the selection as it is.
QCoro::Task<void> ReportsTab::deleteOne(qint64 id)
{
    QPointer<ReportsTab> self = this;
    const QString title = QStringLiteral("Delete Report?");
    const QString text = QStringLiteral("This %1 report will be permanently deleted.").arg(kind_.noun);
    auto asking = confirm(title, text, kind_.deleteLabel, ConfirmDialog::Tone::danger);
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return;
    try {
        const std::vector<qint64> ids{id};
        auto deleting = deleteCall(ids);
        const Json reply = co_await deleting;
        if (!self)
            co_return;
        if (!AdminReply::ok(reply))
            snack(AdminReply::message(reply, QStringLiteral("Failed")), true);
        // Reloads after a refusal as well, so the list reflects what the backend holds now.
        auto reloading = load(page_);
        co_await reloading;
    } catch (...) {
        if (self)
            snack(AdminReply::failureText(std::current_exception()), true);
    }
}

// Deletes the whole selection in one request. busy_ is set once the user has agreed, and render()
// passes it to both bars.
QCoro::Task<void> ReportsTab::deleteSelected()
{
    QPointer<ReportsTab> self = this;
    if (selection_.count() == 0 || busy_)
        co_return;
    const QString text = QStringLiteral("Delete %1 selected report(s)?").arg(selection_.count());
    auto asking = confirm(kind_.deleteManyTitle, text, kind_.deleteLabel, ConfirmDialog::Tone::danger);
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return;
    busy_ = true;
    render();
    try {
        // A local copy, so the ids stay valid for the request even if the selection changes while
        // it runs.
        const std::vector<qint64> ids = selection_.ids();
        auto deleting = deleteCall(ids);
        const Json reply = co_await deleting;
        if (!self)
            co_return;
        // A refused delete keeps the selection, so it can be tried again as it was.
        if (AdminReply::ok(reply)) {
            selection_.clear();
        } else {
            snack(AdminReply::message(reply, QStringLiteral("Failed")), true);
        }
        auto reloading = load(page_);
        co_await reloading;
    } catch (...) {
        if (self)
            snack(AdminReply::failureText(std::current_exception()), true);
    }
    if (!self)
        co_return;
    // Reached after success, refusal and exception alike, so the bars do not stay busy.
    busy_ = false;
    render();
}

// Returns to page 1 after the clean-up, because the page shown before may no longer exist when old
// reports are gone.
QCoro::Task<void> ReportsTab::cleanOld()
{
    QPointer<ReportsTab> self = this;
    if (busy_)
        co_return;
    const QString title = QStringLiteral("Clean reports older than 7 days?");
    const QString text =
        QStringLiteral("All %1 reports created more than 7 days ago will be permanently deleted. This cannot be undone.")
            .arg(kind_.noun);
    auto asking = confirm(title, text, kind_.cleanLabel, ConfirmDialog::Tone::caution);
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return;
    busy_ = true;
    render();
    try {
        auto cleaning = cleanCall();
        const Json reply = co_await cleaning;
        if (!self)
            co_return;
        // One flag picks both the fallback text and the notice's style; a message from the backend
        // takes precedence over "Done" or "Failed".
        const bool ok = AdminReply::ok(reply);
        snack(AdminReply::message(reply, ok ? QStringLiteral("Done") : QStringLiteral("Failed")), !ok);
        selection_.clear();
        auto reloading = load(1);
        co_await reloading;
    } catch (...) {
        if (self)
            snack(AdminReply::failureText(std::current_exception()), true);
    }
    if (!self)
        co_return;
    busy_ = false;
    render();
}
