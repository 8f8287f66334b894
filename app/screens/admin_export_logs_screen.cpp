#include "app/screens/admin_export_logs_screen.h"

#include "app/screens/admin_content/admin_confirm.h"
#include "app/screens/admin_log_detail_screen.h"
#include "app/services/admin_reply.h"
#include "app/services/api_service.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/utils/app_logger.h"
#include "app/utils/query_string.h"
#include "app/widgets/pull_refresh.h"
#include "app/widgets/list_state.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"
#include "app/widgets/pager_bar.h"
#include "app/widgets/report_card.h"
#include "app/widgets/search_and_clean_bar.h"
#include "app/widgets/select_mode_bar.h"

#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kExportLogsTag = QStringLiteral("AdminExportLogs");

AdminExportLogsScreen::Opener& exportLogsOpener()
{
    static AdminExportLogsScreen::Opener seam;
    return seam;
}

struct ExportLogChip {
    const char* label;
    const char* value;
    const char* icon;
};
const ExportLogChip kExportLogChips[] = {{"All", "all", "☰"}, {"Success", "success", "✔"}, {"Failed", "failed", "⚠"}};

} // namespace

void AdminExportLogsScreen::setOpenerForTesting(Opener opener)
{
    exportLogsOpener() = std::move(opener);
}

QString AdminExportLogsScreen::formatResult(const Json& result)
{
    if (result.is_null())
        return QStringLiteral("-");
    const QString text = AdminReply::text(result);
    if (text == QLatin1String("success"))
        return QStringLiteral("Success");
    if (text == QLatin1String("error"))
        return QStringLiteral("Failed");
    if (text == QLatin1String("debug_report"))
        return QStringLiteral("Debug Report");
    return text;
}

QColor AdminExportLogsScreen::resultColor(const Json& result)
{
    const QString text = AdminReply::text(result);
    if (text == QLatin1String("success"))
        return QColor(0x2e, 0x7d, 0x32);
    if (text == QLatin1String("error"))
        return QColor(0xc6, 0x28, 0x28);
    if (text == QLatin1String("debug_report"))
        return QColor(0x15, 0x65, 0xc0);
    return QColor(0x75, 0x75, 0x75);
}

QString AdminExportLogsScreen::durationText(const Json& seconds)
{
    if (!seconds.is_number())
        return QString();
    return QString::number(seconds.get<double>(), 'f', 1) + QStringLiteral("s");
}

QString AdminExportLogsScreen::pathFor(int page, const QString& search, const QString& filter)
{
    QueryString path(QStringLiteral("diagnostic/export_logs"));
    path.number("page", page);
    if (!search.isEmpty())
        path.component("search", search);
    path.word("result_filter", filter, {"all", "success", "failed"});
    return path;
}

AdminExportLogsScreen::AdminExportLogsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("adminExportLogs"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 0);
    searchBar_ = new SearchAndCleanBar(QStringLiteral("Search by name, phone, project..."), this);
    column->addWidget(searchBar_);

    auto* chipRow = new QHBoxLayout();
    for (const ExportLogChip& c : kExportLogChips) {
        auto* chip = new QPushButton(QStringLiteral("%1  %2").arg(QString::fromUtf8(c.icon), QString::fromUtf8(c.label)), this);
        chip->setObjectName(QStringLiteral("filterChip_%1").arg(QLatin1String(c.value)));
        chip->setCheckable(true);
        chip->setProperty("variant", "chip");
        chip->setProperty("fill", "primary");
        const QString value = QString::fromLatin1(c.value);
        connect(chip, &QPushButton::clicked, this, [this, value] { AppErrorHooks::runGuarded(setFilter(value)); });
        chipRow->addWidget(chip);
        chips_.push_back(chip);
    }
    chipRow->addStretch();
    column->addLayout(chipRow);

    selectBar_ = new SelectModeBar(this);
    column->addWidget(selectBar_);
    state_ = new ListState(QStringLiteral("📄"), QStringLiteral("No export logs found"), QString(), this);
    list_ = new QScrollArea(state_);
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    state_->setContent(list_);
    column->addWidget(state_, 1);
    pager_ = new PagerBar([this](int page) { AppErrorHooks::runGuarded(load(page)); }, this);
    column->addWidget(pager_);

    connect(searchBar_, &SearchAndCleanBar::searchRequested, this, [this] { AppErrorHooks::runGuarded(search()); });
    connect(searchBar_, &SearchAndCleanBar::cleanRequested, this, [this] { AppErrorHooks::runGuarded(cleanOlderThan7Days()); });
    connect(selectBar_, &SelectModeBar::selectAllClicked, this, &AdminExportLogsScreen::selectAllOrNone);
    connect(selectBar_, &SelectModeBar::deleteClicked, this, [this] { AppErrorHooks::runGuarded(deleteSelected()); });
    connect(selectBar_, &SelectModeBar::cancelClicked, this, &AdminExportLogsScreen::cancelSelecting);
    connect(state_, &ListState::retryClicked, this, [this] { AppErrorHooks::runGuarded(load(page_)); });
    // Pulling the list down past its top (the wheel on a desktop) or F5 reloads it.
    PullRefresh::attach(list_, this, [this] { AppErrorHooks::runGuarded(load(page_)); });
    render();
    AppErrorHooks::runGuarded(load(1));
}

QPushButton* AdminExportLogsScreen::chip(const QString& filter) const
{
    for (QPushButton* c : chips_)
        if (c->objectName() == QStringLiteral("filterChip_") + filter)
            return c;
    return nullptr;
}

QWidget* AdminExportLogsScreen::listContent() const
{
    return list_->widget();
}

QCoro::Task<void> AdminExportLogsScreen::load(int page)
{
    QPointer<AdminExportLogsScreen> self = this;
    const int ticket = latest_.start();
    loading_ = true;
    render();
    Json reply;
    QString failure;
    try {
        auto fetching = ApiService::instance().get(pathFor(page, search_, filter_));
        reply = co_await fetching;
        if (!AdminReply::ok(reply)) {
            failure = AdminReply::message(reply, QStringLiteral("Failed"));
            AppLogger::info(kExportLogsTag, QStringLiteral("[AdminExportLogs] API error: ") + failure);
        } else if (!reply.contains("logs") || !reply["logs"].is_array()) {
            failure = QStringLiteral("Failed");
        }
    } catch (...) {
        failure = AdminReply::failureText(std::current_exception());
        AppLogger::info(kExportLogsTag, QStringLiteral("[AdminExportLogs] Failed: ") + failure);
    }
    if (!self || !latest_.isLatest(ticket))
        co_return;
    loading_ = false;
    if (failure.isEmpty()) {
        logs_.assign(reply["logs"].begin(), reply["logs"].end());
        // The pager names the page these logs are, not the page last asked for.
        page_ = page;
        pages_ = std::max<int>(1, int(AdminReply::intByText(reply, "total_pages")));
        loaded_ = true;
    }
    render();
    if (!failure.isEmpty() && loaded_)
        snack(failure, true);
    else if (!failure.isEmpty())
        state_->showFailed(failure);
}

QCoro::Task<void> AdminExportLogsScreen::search()
{
    search_ = searchBar_->field()->text().trimmed();
    selection_.clear();
    auto reloading = load(1);
    co_await reloading;
}

QCoro::Task<void> AdminExportLogsScreen::setFilter(QString filter)
{
    if (filter == filter_) {
        render();
        co_return;
    }
    filter_ = filter;
    selection_.clear();
    auto reloading = load(1);
    co_await reloading;
}

void AdminExportLogsScreen::render()
{
    for (QPushButton* c : chips_)
        c->setChecked(c->objectName() == QStringLiteral("filterChip_") + filter_);
    searchBar_->setBusy(cleaning_);
    selectBar_->setVisible(selection_.active());
    selectBar_->setState(selection_.count(), selection_.covers(loadedIds()), deleting_);
    pager_->setVisible(pages_ > 1);
    pager_->setPages(page_, pages_);
    if (loading_ && !loaded_)
        state_->showLoading();
    else if (!loaded_)
        return; // the failure view stays
    else if (logs_.empty())
        state_->showEmpty();
    else {
        fillList();
        state_->showContent();
    }
}

std::vector<qint64> AdminExportLogsScreen::loadedIds() const
{
    std::vector<qint64> ids;
    for (const Json& log : logs_)
        ids.push_back(AdminReply::intByText(log, "id"));
    return ids;
}

void AdminExportLogsScreen::fillList()
{
    const int scroll = list_->verticalScrollBar()->value();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("exportLogList"));
    auto* column = new QVBoxLayout(content);
    column->setSpacing(8);
    for (const Json& log : logs_) {
        const qint64 id = AdminReply::intByText(log, "id");
        const Json result = log.contains("result") ? log["result"] : Json();
        ReportCard::Look look;
        look.icon = QStringLiteral("⇪");
        look.colour = resultColor(result);
        look.title = log.contains("user_name") && !log["user_name"].is_null() ? AdminReply::text(log, "user_name")
                                                                             : QStringLiteral("-");
        look.badge = formatResult(result);
        look.badgeColour = resultColor(result);
        QStringList facts;
        if (!AdminReply::text(log, "user_phone").isEmpty())
            facts << QStringLiteral("☎ ") + AdminReply::text(log, "user_phone");
        if (log.contains("export_method") && !log["export_method"].is_null())
            facts << QStringLiteral("⚙ ") + AdminReply::text(log, "export_method");
        if (log.contains("duration_sec") && log["duration_sec"].is_number())
            facts << QStringLiteral("⏱ ") + durationText(log["duration_sec"]);
        look.message = facts.join(QStringLiteral("    "));
        const QString project = AdminReply::text(log, "project_name");
        const QString created = AdminReply::text(log, "created_at");
        look.meta = project.isEmpty() ? created : QStringLiteral("📁 %1    %2").arg(project, created);
        look.selectMode = selection_.active();
        look.selected = selection_.contains(id);
        look.deletable = false;
        // A log row opens with its sender's name; the result stands at the row's end.
        look.tile = false;
        look.badgeAtEnd = true;
        auto* card = new ReportCard(look, content);
        card->setProperty("logId", id);
        connect(card, &ReportCard::tapped, this, [this, id] {
            if (selection_.active())
                toggle(id);
            else
                viewLog(int(id));
        }, Qt::QueuedConnection);
        connect(card, &ReportCard::longPressed, this, [this, id] { startSelecting(id); }, Qt::QueuedConnection);
        column->addWidget(card);
    }
    column->addStretch();
    if (QWidget* old = list_->takeWidget())
        old->deleteLater();
    list_->setWidget(content);
    list_->verticalScrollBar()->setValue(scroll);
}

void AdminExportLogsScreen::viewLog(int id)
{
    if (exportLogsOpener()) {
        exportLogsOpener()(this, id);
        return;
    }
    auto* detail = new AdminLogDetailScreen(id);
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this))) {
        nav->push(detail);
        return;
    }
    detail->setAttribute(Qt::WA_DeleteOnClose);
    detail->resize(720, 640);
    detail->show();
}

void AdminExportLogsScreen::toggle(qint64 id)
{
    selection_.toggle(id);
    render();
}

void AdminExportLogsScreen::startSelecting(qint64 id)
{
    selection_.start(id);
    render();
}

void AdminExportLogsScreen::selectAllOrNone()
{
    selection_.allOrNone(loadedIds());
    render();
}

void AdminExportLogsScreen::cancelSelecting()
{
    selection_.clear();
    render();
}

void AdminExportLogsScreen::snack(const QString& text, bool error)
{
    if (error)
        Notice::showError(this, text);
    else
        Notice::show(this, text);
}

QCoro::Task<void> AdminExportLogsScreen::deleteSelected()
{
    QPointer<AdminExportLogsScreen> self = this;
    if (selection_.count() == 0 || deleting_)
        co_return;
    auto asking = AdminConfirm::ask(this, QStringLiteral("Delete Logs?"),
                                    QStringLiteral("Delete %1 selected log(s)?").arg(selection_.count()),
                                    QStringLiteral("Delete"), true);
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return;
    deleting_ = true;
    render();
    try {
        Json ids = Json::array();
        for (qint64 id : selection_.ids())
            ids.push_back(id);
        auto deleting = ApiService::instance().post(QStringLiteral("diagnostic/export_logs_delete"), Json{{"ids", ids}});
        const Json reply = co_await deleting;
        if (!self)
            co_return;
        // A refused delete keeps the selection, so it can be tried again as it was.
        if (AdminReply::ok(reply)) {
            selection_.clear();
            auto reloading = load(page_);
            co_await reloading;
        } else {
            snack(AdminReply::message(reply, QStringLiteral("Failed")), true);
        }
    } catch (...) {
        if (self)
            snack(AdminReply::failureText(std::current_exception()), true);
    }
    if (!self)
        co_return;
    deleting_ = false;
    render();
}

QCoro::Task<void> AdminExportLogsScreen::cleanOlderThan7Days()
{
    QPointer<AdminExportLogsScreen> self = this;
    if (cleaning_)
        co_return;
    auto asking = AdminConfirm::ask(
        this, QStringLiteral("Delete logs older than 7 days?"),
        QStringLiteral("This will permanently delete all export logs (success + failed) created more than 7 days ago. "
                       "This action cannot be undone."),
        QStringLiteral("Delete Old"), ConfirmDialog::Tone::caution, QStringLiteral("cleaning_services"));
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return;
    cleaning_ = true;
    render();
    try {
        auto cleaning = AuthService::instance().deleteOldExportLogs();
        const Json reply = co_await cleaning;
        if (!self)
            co_return;
        const bool ok = AdminReply::ok(reply);
        snack(AdminReply::message(reply, ok ? QStringLiteral("Done") : QStringLiteral("Failed")), !ok);
        if (ok) {
            selection_.clear();
            auto reloading = load(1);
            co_await reloading;
        }
    } catch (...) {
        if (self)
            snack(AdminReply::failureText(std::current_exception()), true);
    }
    if (!self)
        co_return;
    cleaning_ = false;
    render();
}
