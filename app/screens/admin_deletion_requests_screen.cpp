#include "app/screens/admin_deletion_requests_screen.h"

#include "app/screens/admin_content/admin_confirm.h"
#include "app/services/admin_reply.h"
#include "app/services/api_service.h"
#include "app/services/app_error_hooks.h"
#include "app/utils/app_logger.h"
#include "app/widgets/info_line.h"
#include "app/widgets/pull_refresh.h"
#include "app/widgets/busy_layer.h"
#include "app/widgets/list_state.h"
#include "app/widgets/material_icon.h"
#include "app/widgets/notice.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include "app/widgets/themed_style.h"

namespace {

QLabel* deletionText(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    ThemedStyle::set(label, style);
    return label;
}

} // namespace

bool AdminDeletionRequestsScreen::isEligible(const Json& request)
{
    return AdminReply::flag(request, "eligible");
}

int AdminDeletionRequestsScreen::days(const Json& request, const char* key)
{
    return int(AdminReply::intByTruncation(request.is_object() && request.contains(key) ? request[key] : Json()));
}

AdminDeletionRequestsScreen::AdminDeletionRequestsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("adminDeletionRequests"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 0);
    auto* header = new QHBoxLayout();
    count_ = deletionText(QString(), QStringLiteral("font-size:15px;font-weight:700;"), this);
    count_->setObjectName(QStringLiteral("countText"));
    header->addWidget(count_, 1);
    refresh_ = new QPushButton(QStringLiteral("⟳"), this);
    refresh_->setObjectName(QStringLiteral("refreshButton"));
    refresh_->setToolTip(QStringLiteral("Refresh"));
    refresh_->setFlat(true);
    header->addWidget(refresh_);
    finalizeAll_ = new QPushButton(this);
    finalizeAll_->setObjectName(QStringLiteral("finalizeAll"));
    finalizeAll_->setIcon(MaterialIcon::inkIcon(QStringLiteral("delete_sweep"), Qt::white));
    ThemedStyle::set(finalizeAll_, QStringLiteral("QPushButton{background:#c62828;color:white;border-radius:6px;padding:6px 12px;font-weight:700;}"
                                               "QPushButton:disabled{background:#e57373;}"));
    header->addWidget(finalizeAll_);
    column->addLayout(header);
    auto* info = new InfoLine(QString(), this);
    info_ = info->label();
    column->addWidget(info);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    ThemedStyle::set(line, QStringLiteral("color:#e0e0e0;"));
    column->addWidget(line);
    state_ = new ListState(QStringLiteral("📥"), QStringLiteral("No deletion requests pending"), QString(), this);
    list_ = new QScrollArea(state_);
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    state_->setContent(list_);
    column->addWidget(state_, 1);
    busyLayer_ = new BusyLayer(this);

    connect(refresh_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(load()); });
    connect(finalizeAll_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(finalizeAll()); });
    connect(state_, &ListState::retryClicked, this, [this] { AppErrorHooks::runGuarded(load()); });
    // Pulling the list down past its top (the wheel on a desktop) or F5 reloads it.
    PullRefresh::attach(list_, this, [this] {
        if (!busy_)
            AppErrorHooks::runGuarded(load());
    });
    render();
    AppErrorHooks::runGuarded(load());
}

int AdminDeletionRequestsScreen::eligibleCount() const
{
    return int(std::count_if(requests_.begin(), requests_.end(), [](const Json& r) { return isEligible(r); }));
}

QString AdminDeletionRequestsScreen::countText() const
{
    return count_->text();
}

QString AdminDeletionRequestsScreen::infoText() const
{
    return info_->text();
}

QWidget* AdminDeletionRequestsScreen::listContent() const
{
    return list_->widget();
}

QCoro::Task<void> AdminDeletionRequestsScreen::load()
{
    QPointer<AdminDeletionRequestsScreen> self = this;
    const int ticket = latest_.start();
    loading_ = true;
    render();
    Json reply;
    QString failure;
    try {
        auto fetching = ApiService::instance().get(QStringLiteral("admin/deletion_requests"));
        reply = co_await fetching;
        if (!AdminReply::ok(reply))
            failure = AdminReply::message(reply, QStringLiteral("Could not load the deletion requests"));
    } catch (...) {
        failure = AdminReply::failureText(std::current_exception());
        AppLogger::info(QStringLiteral("AdminDeletionRequests"), QStringLiteral("AdminDeletionRequests load error: ") + failure);
    }
    if (!self || !latest_.isLatest(ticket))
        co_return;
    loading_ = false;
    if (failure.isEmpty()) {
        requests_.clear();
        const auto list = reply.find("requests");
        if (list != reply.end() && list->is_array())
            requests_.assign(list->begin(), list->end());
        cooloffDays_ = reply.contains("cooloff_days") ? days(reply, "cooloff_days") : 7;
        loaded_ = true;
        render();
    } else {
        // What the last good load listed may have changed since: the page offers the
        // retry and neither counts nor offers actions on a list it no longer knows.
        requests_.clear();
        loaded_ = false;
        render();
        state_->showFailed(failure);
    }
}

void AdminDeletionRequestsScreen::render()
{
    const int eligible = eligibleCount();
    // Before a first answer the header says nothing of the list: a failed first load
    // has no list to count.
    if (!loaded_)
        count_->setText(loading_ ? QStringLiteral("Loading…") : QString());
    else
        count_->setText(requests_.empty() ? QStringLiteral("No pending requests")
                                          : QStringLiteral("%1 pending • %2 eligible").arg(requests_.size()).arg(eligible));
    finalizeAll_->setVisible(eligible > 0);
    finalizeAll_->setText(QStringLiteral("Delete %1 Eligible").arg(eligible));
    finalizeAll_->setEnabled(!busy_);
    refresh_->setEnabled(!busy_);
    info_->setText(QStringLiteral("Cooling-off: %1 days. Restore is allowed any time before finalize.").arg(cooloffDays_));
    busyLayer_->setBusy(busy_);
    if (loading_) {
        state_->showLoading();
        return;
    }
    if (!loaded_)
        return;
    if (requests_.empty()) {
        state_->showEmpty();
        return;
    }
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("requestList"));
    auto* column = new QVBoxLayout(content);
    column->setSpacing(10);
    for (const Json& request : requests_)
        column->addWidget(requestCard(request, content));
    column->addStretch();
    if (QWidget* old = list_->takeWidget())
        old->deleteLater();
    list_->setWidget(content);
    state_->showContent();
}

QWidget* AdminDeletionRequestsScreen::requestCard(const Json& request, QWidget* parent)
{
    const bool eligible = isEligible(request);
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("requestCard"));
    ThemedStyle::set(card, QStringLiteral("#requestCard{border:1px solid %1;border-radius:12px;background:palette(base);}")
                            .arg(eligible ? QStringLiteral("#e53935") : QStringLiteral("#d0d0d0")));
    auto* column = new QVBoxLayout(card);
    auto* top = new QHBoxLayout();
    auto* who = new QVBoxLayout();
    who->setSpacing(1);
    const QString name = request.contains("name") && !request["name"].is_null() ? AdminReply::text(request, "name") : QStringLiteral("—");
    who->addWidget(deletionText(name, QStringLiteral("font-weight:700;"), card));
    who->addWidget(deletionText(AdminReply::text(request, "email"), QStringLiteral("font-size:12px;"), card));
    if (!AdminReply::text(request, "phone").isEmpty())
        who->addWidget(deletionText(AdminReply::text(request, "phone"), QStringLiteral("font-size:12px;color:#616161;"), card));
    top->addLayout(who, 1);
    QLabel* pill = eligible ? deletionText(QStringLiteral("Eligible"), QStringLiteral("background:#ffebee;color:#c62828;border-radius:10px;"
                                                                                      "padding:2px 10px;font-weight:700;"), card)
                            : deletionText(QStringLiteral("%1 day(s) left").arg(days(request, "days_remaining")),
                                           QStringLiteral("background:#fff3e0;color:#e65100;border-radius:10px;padding:2px 10px;"
                                                          "font-weight:700;"), card);
    pill->setObjectName(QStringLiteral("eligibilityPill"));
    top->addWidget(pill, 0, Qt::AlignTop);
    column->addLayout(top);

    auto* when = new QHBoxLayout();
    when->addWidget(deletionText(QStringLiteral("🕒  Requested %1 • %2 day(s) ago")
                                     .arg(AdminReply::text(request, "deletion_requested_at"))
                                     .arg(days(request, "days_elapsed")),
                                 QStringLiteral("font-size:12px;color:#616161;"), card), 1);
    const QString edition = AdminReply::text(request, "reseller_key");
    if (!edition.isEmpty())
        when->addWidget(deletionText(edition, QStringLiteral("background:#e3f2fd;color:#1565c0;border-radius:8px;padding:1px 8px;"
                                                             "font-size:11px;"), card));
    column->addLayout(when);
    const QString reason = AdminReply::text(request, "deletion_reason").trimmed();
    if (!reason.isEmpty()) {
        QLabel* box = deletionText(QStringLiteral("Reason: ") + reason,
                                   QStringLiteral("background:#f5f5f5;border-radius:8px;padding:6px;font-size:12px;"), card);
        box->setObjectName(QStringLiteral("reasonBox"));
        box->setWordWrap(true);
        column->addWidget(box);
    }
    auto* buttons = new QHBoxLayout();
    auto* restore = new QPushButton(QStringLiteral("Restore"), card);
    restore->setObjectName(QStringLiteral("restoreButton"));
    restore->setIcon(MaterialIcon::inkIcon(QStringLiteral("restore"), QColor(0x2e, 0x7d, 0x32)));
    restore->setProperty("variant", "text");
    ThemedStyle::set(restore, QStringLiteral("QPushButton{border:1px solid #2e7d32;color:#2e7d32;border-radius:6px;padding:6px;}"));
    restore->setEnabled(!busy_);
    auto* finalize = new QPushButton(QStringLiteral("Finalize"), card);
    finalize->setObjectName(QStringLiteral("finalizeButton"));
    finalize->setIcon(MaterialIcon::inkIcon(QStringLiteral("delete_forever"), Qt::white));
    ThemedStyle::set(finalize, eligible ? QStringLiteral("QPushButton{background:#c62828;color:white;border-radius:6px;padding:6px;}")
                                     : QStringLiteral("QPushButton{background:#bdbdbd;color:white;border-radius:6px;padding:6px;}"));
    finalize->setEnabled(eligible && !busy_);
    buttons->addWidget(restore, 1);
    buttons->addWidget(finalize, 1);
    column->addLayout(buttons);
    connect(restore, &QPushButton::clicked, this, [this, request] { AppErrorHooks::runGuarded(this->restore(request)); });
    connect(finalize, &QPushButton::clicked, this, [this, request] { AppErrorHooks::runGuarded(this->finalize(request)); });
    return card;
}

void AdminDeletionRequestsScreen::snack(const QString& text, bool success)
{
    if (success)
        Notice::show(this, text);
    else
        Notice::showError(this, text);
}

QCoro::Task<void> AdminDeletionRequestsScreen::restore(Json request)
{
    const QString email = AdminReply::text(request, "email");
    auto acting = act(QStringLiteral("admin/deletion_requests/restore"), Json{{"user_id", request.contains("id") ? request["id"] : Json()}},
                      QStringLiteral("Restore account?"),
                      QStringLiteral("This will clear the deletion request for %1 and the user will be able to login again. "
                                     "Their subscription is unaffected.").arg(email),
                      QStringLiteral("Restore"), ConfirmDialog::Tone::approve);
    co_await acting;
}

QCoro::Task<void> AdminDeletionRequestsScreen::finalize(Json request)
{
    const QString email = AdminReply::text(request, "email");
    auto acting = act(QStringLiteral("admin/deletion_requests/finalize"), Json{{"user_id", request.contains("id") ? request["id"] : Json()}},
                      QStringLiteral("Permanently delete?"),
                      QStringLiteral("This will hard-delete %1 and all their projects/templates. This cannot be undone.\n\n"
                                     "Financial records (invoices) are kept for GST compliance.").arg(email),
                      QStringLiteral("Delete Permanently"), ConfirmDialog::Tone::danger);
    co_await acting;
}

QCoro::Task<void> AdminDeletionRequestsScreen::finalizeAll()
{
    const int eligible = eligibleCount();
    if (eligible == 0) {
        snack(QStringLiteral("No requests are past the cooling-off window yet."), false);
        co_return;
    }
    auto acting = act(QStringLiteral("admin/deletion_requests/finalize_all"), Json::object(),
                      QStringLiteral("Delete all eligible?"),
                      QStringLiteral("Permanently delete %1 account(s) whose cooling-off period has ended. This cannot be undone.").arg(eligible),
                      QStringLiteral("Delete %1 Account(s)").arg(eligible), ConfirmDialog::Tone::danger);
    co_await acting;
}

QCoro::Task<void> AdminDeletionRequestsScreen::act(QString path, Json body, QString title, QString text, QString confirmLabel,
                                                   ConfirmDialog::Tone tone)
{
    QPointer<AdminDeletionRequestsScreen> self = this;
    auto asking = AdminConfirm::ask(this, title, text, confirmLabel, tone);
    const bool yes = co_await asking;
    if (!self || !yes || busy_)
        co_return;
    busy_ = true;
    render();
    try {
        auto sending = ApiService::instance().post(path, body);
        const Json reply = co_await sending;
        if (!self)
            co_return;
        // A refusal reads "Failed" (or the backend's words) in red, never "Done".
        const bool ok = AdminReply::ok(reply);
        snack(AdminReply::message(reply, ok ? QStringLiteral("Done") : QStringLiteral("Failed")), ok);
        if (ok) {
            auto reloading = load();
            co_await reloading;
        }
    } catch (...) {
        if (self)
            snack(AdminReply::failureText(std::current_exception()), false);
    }
    if (!self)
        co_return;
    busy_ = false;
    render();
}
