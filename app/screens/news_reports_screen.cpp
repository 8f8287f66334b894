#include "app/screens/news_reports_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "app/config/app_theme.h"
#include "app/screens/news_reports/news_report_list.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/drive_download_service.h"
#include "app/services/network_error_handler.h"
#include "app/services/news_export_store.h"
#include "app/services/raw_report_sync_service.h"
#include "app/services/user_roles.h"
#include "app/widgets/account_chrome.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"
#include "app/widgets/pull_refresh.h"

namespace {

using Json = nlohmann::ordered_json;

bool newsReportsManualTicks = false;

// Ends a deletion whose message is already known.
struct NewsDeleteStopped {};

bool newsReplyOk(const Json& reply)
{
    const auto it = reply.find("status");
    return reply.is_object() && it != reply.end() && it->is_boolean() && it->get<bool>();
}

QString newsReplyMessage(const Json& reply, const QString& fallback)
{
    const QString m = NewsReportList::text(reply, "message");
    return m.isEmpty() ? fallback : m;
}

QString newsReportName(const Json& record)
{
    const QString name = NewsReportList::text(record, "file_name");
    return name.isEmpty() ? QStringLiteral("News report") : name;
}

std::optional<QString> newsDefaultDeleteMode(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, parent);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* drive = box.addButton(QStringLiteral("Remove from Drive only"), QMessageBox::ActionRole);
    QPushButton* all = box.addButton(QStringLiteral("Delete everywhere"), QMessageBox::DestructiveRole);
    all->setStyleSheet(QStringLiteral("background:#E53935;color:white;padding:4px 12px;"));
    box.exec();
    if (box.clickedButton() == drive)
        return QStringLiteral("drive_only");
    if (box.clickedButton() == all)
        return QStringLiteral("all");
    return std::nullopt;
}

} // namespace

NewsReportsScreen::Seam& NewsReportsScreen::seam()
{
    static Seam s{newsDefaultDeleteMode};
    return s;
}

void NewsReportsScreen::setManualTicksForTesting(bool manual) { newsReportsManualTicks = manual; }

QString NewsReportsScreen::deleteTitle(int n)
{
    return n == 1 ? QStringLiteral("Delete 1 report") : QStringLiteral("Delete %1 reports").arg(n);
}

NewsReportsScreen::NewsReportsScreen(bool embedded, QWidget* parent)
    : QWidget(parent), embedded_(embedded), list_(std::make_unique<NewsReportList>())
{
    setObjectName(QStringLiteral("newsReportsScreen"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    if (!embedded_) {
        titleBar_ = new QWidget(this);
        titleBar_->setObjectName(QStringLiteral("newsReportsScreenTopBar"));
        column_->addWidget(titleBar_);
    }
    refresh();
    QPointer<NewsReportsScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            AppErrorHooks::runGuarded(self->load(false));
    });
    if (!agency())
        AppErrorHooks::runGuarded(NewsExportStore::instance().ensureLoaded());
    timer_ = new QTimer(this);
    timer_->setInterval(kReloadMs);
    connect(timer_, &QTimer::timeout, this, [this] { AppErrorHooks::runGuarded(load(true)); });
    if (!newsReportsManualTicks)
        timer_->start();
}

NewsReportsScreen::~NewsReportsScreen() = default;

bool NewsReportsScreen::agency() const
{
    return AuthService::instance().roles().userType() == QLatin1String("agency");
}

QCoro::Task<void> NewsReportsScreen::silentReloadForTesting()
{
    auto loading = load(true);
    co_await loading;
}

QCoro::Task<void> NewsReportsScreen::load(bool silent)
{
    QPointer<NewsReportsScreen> self(this);
    const int generation = ++generation_;
    if (!silent) {
        loading_ = true;
        refresh();
    }
    try {
        auto flushing = RawReportSyncService::flush();
        co_await flushing;
    } catch (...) {
    }
    if (!self)
        co_return;
    std::optional<QString> error;
    try {
        auto call = AuthService::instance().getReportUploads();
        const Json reply = co_await call;
        if (!self)
            co_return;
        // A newer load started meanwhile: its answer is the one that counts.
        if (generation != generation_)
            co_return;
        if (newsReplyOk(reply)) {
            std::vector<Json> uploads;
            if (const auto it = reply.find("uploads"); it != reply.end() && it->is_array())
                for (const Json& r : *it)
                    uploads.push_back(r);
            list_->setUploads(std::move(uploads));
        } else if (!silent) {
            error = newsReplyMessage(reply, QStringLiteral("Failed to load"));
        }
    } catch (const std::exception& e) {
        if (!silent)
            error = NetworkErrorHandler::friendly(e);
    }
    if (!self || generation != generation_)
        co_return;
    loading_ = false;
    refresh();
    if (error)
        notice(*error, true);
}

void NewsReportsScreen::notice(const QString& text, bool error)
{
    if (error)
        Notice::showError(this, text, 2000);
    else
        Notice::show(this, text, 2000);
}

void NewsReportsScreen::setStatusFilter(const QString& status)
{
    list_->statusFilter = status;
    list_->exitSelection();
    refresh();
}

void NewsReportsScreen::setReporterFilter(std::optional<qint64> userId)
{
    list_->reporterFilter = userId;
    refresh();
}

void NewsReportsScreen::toggleSelect(qint64 id)
{
    list_->toggleSelect(id);
    refresh();
}

void NewsReportsScreen::selectAllVisible()
{
    list_->selectAllVisible();
    refresh();
}

void NewsReportsScreen::exitSelection()
{
    list_->exitSelection();
    refresh();
}

void NewsReportsScreen::rebuildTitleBar()
{
    if (!titleBar_)
        return;
    delete titleBar_->layout();
    // Out of the tree at once (a click handler may still run on one), deleted later.
    for (QWidget* w : titleBar_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        w->setParent(nullptr);
        w->deleteLater();
    }
    const ThemeColors& c = AppTheme::current().colors;
    auto* row = new QHBoxLayout(titleBar_);
    row->setContentsMargins(8, 6, 8, 6);
    auto button = [this, row](const QString& text, const QString& name, bool enabled, auto onClick) {
        auto* b = new QPushButton(text, titleBar_);
        b->setObjectName(name);
        b->setEnabled(enabled);
        b->setFlat(true);
        connect(b, &QPushButton::clicked, this, onClick);
        row->addWidget(b);
        return b;
    };
    const bool hasVisible = !list_->visible().empty();
    auto* title = new QLabel(titleBar_);
    title->setObjectName(QStringLiteral("newsReportsTitle"));
    title->setStyleSheet(QStringLiteral("font-size:18px;font-weight:600;"));
    if (list_->selectionMode) {
        button(QStringLiteral("✕"), QStringLiteral("newsReportsExitSelection"), true, [this] { exitSelection(); });
        title->setText(QStringLiteral("%1 selected").arg(list_->selected.size()));
        row->addWidget(title, 1);
        button(QStringLiteral("Select all"), QStringLiteral("newsReportsSelectAll"), hasVisible,
               [this] { selectAllVisible(); });
        if (busy_) {
            row->addWidget(new QLabel(QStringLiteral("…"), titleBar_));
        } else {
            button(QStringLiteral("Delete"), QStringLiteral("newsReportsDeleteSelected"), !list_->selected.empty(), [this] {
                AppErrorHooks::runGuarded(deleteIds(std::vector<qint64>(list_->selected.begin(), list_->selected.end())));
            });
        }
    } else {
        auto* back = new QToolButton(titleBar_);
        back->setText(QStringLiteral("←"));
        back->setAutoRaise(true);
        connect(back, &QToolButton::clicked, this, [this] {
            if (Navigator* nav = Navigator::of(this))
                nav->remove(this);
        });
        row->addWidget(back);
        title->setText(QStringLiteral("News Reports"));
        row->addWidget(title, 1);
        if (agency() && hasVisible)
            button(QStringLiteral("Select"), QStringLiteral("newsReportsSelect"), true, [this] {
                list_->enterSelection();
                refresh();
            });
        const auto uploaders = list_->uploaders();
        if (agency() && uploaders.size() > 1) {
            auto* filter = new QToolButton(titleBar_);
            filter->setObjectName(QStringLiteral("newsReportsFilter"));
            filter->setToolTip(QStringLiteral("Filter by reporter"));
            filter->setText(list_->reporterFilter ? QStringLiteral("Filter ●") : QStringLiteral("Filter"));
            filter->setPopupMode(QToolButton::InstantPopup);
            auto* menu = new QMenu(filter);
            menu->setObjectName(QStringLiteral("newsReportsFilterMenu"));
            connect(menu->addAction(QStringLiteral("All reporters")), &QAction::triggered, this,
                    [this] { setReporterFilter(std::nullopt); });
            for (const auto& [id, name] : uploaders) {
                const qint64 user = id;
                connect(menu->addAction(name), &QAction::triggered, this, [this, user] { setReporterFilter(user); });
            }
            filter->setMenu(menu);
            row->addWidget(filter);
        }
        button(QStringLiteral("Refresh"), QStringLiteral("newsReportsRefresh"), !loading_, [this] { AppErrorHooks::runGuarded(load(false)); });
    }
    titleBar_->setStyleSheet(QStringLiteral("#newsReportsScreenTopBar{border-bottom:1px solid %1;}").arg(c.outlineVariant.name()));
}

void NewsReportsScreen::refresh()
{
    rebuildTitleBar();
    if (body_) {
        column_->removeWidget(body_);
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    const ThemeColors& c = AppTheme::current().colors;
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("newsReportsBody"));
    auto* v = new QVBoxLayout(body_);
    v->setContentsMargins(16, 12, 16, 12);
    column_->addWidget(body_, 1);
    if (loading_) {
        auto* spin = new QLabel(QStringLiteral("Loading…"), body_);
        spin->setObjectName(QStringLiteral("newsReportsSpinner"));
        spin->setAlignment(Qt::AlignCenter);
        v->addWidget(spin, 1);
        return;
    }
    if (list_->uploads().empty()) {
        auto* icon = new QLabel(QStringLiteral("☁"), body_);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("font-size:48px;color:%1;").arg(c.onSurfaceVariant.name()));
        auto* head = new QLabel(QStringLiteral("No reports uploaded yet"), body_);
        head->setObjectName(QStringLiteral("newsReportsEmpty"));
        head->setAlignment(Qt::AlignCenter);
        head->setStyleSheet(QStringLiteral("font-size:16px;font-weight:600;"));
        auto* sub = new QLabel(agency() ? QStringLiteral("Uploads from you and your reporters will appear here.")
                                        : QStringLiteral("Reports you send will appear here."),
                               body_);
        sub->setObjectName(QStringLiteral("newsReportsEmptyHint"));
        sub->setAlignment(Qt::AlignCenter);
        v->addStretch(1);
        v->addWidget(icon);
        v->addWidget(head);
        v->addWidget(sub);
        v->addStretch(1);
        return;
    }
    // Status tabs.
    auto* tabs = new QHBoxLayout;
    static const std::pair<const char*, const char*> kTabs[] = {
        {"pending", "Pending"}, {"approved", "Approved"}, {"rejected", "Rejected"}};
    for (const auto& [key, label] : kTabs) {
        const QString k = QString::fromLatin1(key);
        const int n = list_->count(k);
        auto* tab = new QPushButton(n > 0 ? QStringLiteral("%1 (%2)").arg(QLatin1String(label)).arg(n)
                                          : QString::fromLatin1(label),
                                    body_);
        tab->setObjectName(QStringLiteral("newsReportsTab_") + k);
        tab->setFlat(true);
        const bool active = list_->statusFilter == k;
        tab->setStyleSheet(active ? QStringLiteral("font-weight:700;color:%1;border:none;border-bottom:2.5px solid %1;padding:8px;")
                                        .arg(c.primary.name())
                                  : QStringLiteral("color:%1;border:none;padding:8px;").arg(c.onSurfaceVariant.name()));
        connect(tab, &QPushButton::clicked, this, [this, k] { setStatusFilter(k); });
        tabs->addWidget(tab, 1);
    }
    v->addLayout(tabs);
    if (list_->reporterFilter) {
        QString name;
        for (const auto& [id, n] : list_->uploaders())
            if (id == *list_->reporterFilter)
                name = n;
        auto* chip = new QPushButton(QStringLiteral("Reporter: %1  ✕").arg(name), body_);
        chip->setObjectName(QStringLiteral("newsReportsReporterChip"));
        chip->setToolTip(QStringLiteral("Clear the reporter filter"));
        connect(chip, &QPushButton::clicked, this, [this] { setReporterFilter(std::nullopt); });
        auto* chipRow = new QHBoxLayout;
        chipRow->addWidget(chip);
        chipRow->addStretch(1);
        v->addLayout(chipRow);
    }
    auto* scroll = new QScrollArea(body_);
    scroll->setObjectName(QStringLiteral("newsReportsList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    auto* cards = new QVBoxLayout(inner);
    cards->setSpacing(8);
    const auto visible = list_->visible();
    if (visible.empty()) {
        auto* none = new QLabel(QStringLiteral("No %1 reports").arg(list_->statusFilter), inner);
        none->setObjectName(QStringLiteral("newsReportsNone"));
        none->setAlignment(Qt::AlignCenter);
        cards->addSpacing(48);
        cards->addWidget(none);
    }
    for (const Json* r : visible)
        cards->addWidget(buildCard(r));
    cards->addStretch(1);
    scroll->setWidget(inner);
    v->addWidget(scroll, 1);
    PullRefresh::attach(scroll, scroll, [this] { AppErrorHooks::runGuarded(load(false)); });
}

QWidget* NewsReportsScreen::buildCard(const void* recordPtr)
{
    const Json& r = *static_cast<const Json*>(recordPtr);
    const ThemeColors& c = AppTheme::current().colors;
    const std::optional<qint64> id = NewsReportList::number(r, "id");
    const QString status = NewsReportList::statusOf(r);
    const bool selected = id && list_->selected.count(*id);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("newsReportCard_%1").arg(id.value_or(0)));
    card->setStyleSheet(selected ? QStringLiteral("#%1{border:1.5px solid %2;border-radius:10px;background:%3;}")
                                       .arg(card->objectName(), c.primary.name(), c.primaryContainer.name())
                                 : QStringLiteral("#%1{border:1px solid %2;border-radius:10px;}")
                                       .arg(card->objectName(), c.outlineVariant.name()));
    auto* v = new QVBoxLayout(card);
    auto* first = new QHBoxLayout;
    const bool selecting = agency() && list_->selectionMode;
    auto* mark = new QPushButton(selecting ? (selected ? QStringLiteral("✔") : QStringLiteral("○")) : QStringLiteral("🎬"), card);
    mark->setObjectName(QStringLiteral("newsReportMark"));
    mark->setFlat(true);
    mark->setFixedSize(36, 36);
    if (agency() && id) {
        const qint64 rid = *id;
        connect(mark, &QPushButton::clicked, this, [this, rid] { toggleSelect(rid); });
    }
    first->addWidget(mark);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(card);
    title->setObjectName(QStringLiteral("newsReportTitle"));
    title->setStyleSheet(QStringLiteral("font-weight:600;"));
    title->setText(title->fontMetrics().elidedText(newsReportName(r), Qt::ElideRight, 520));
    title->setToolTip(newsReportName(r));
    QStringList details;
    if (agency()) {
        QString uploader = NewsReportList::text(r, "uploader_name");
        if (!r.contains("uploader_name") || r["uploader_name"].is_null())
            uploader = NewsReportList::text(r, "uploader_login");
        details << uploader;
    }
    details << NewsReportList::fmtDate(NewsReportList::text(r, "created_at"));
    if (const auto it = r.find("file_size"); it != r.end() && it->is_number())
        details << NewsReportList::fmtSize(it->get<double>());
    details.removeAll(QString());
    auto* detail = new QLabel(details.join(QStringLiteral("  •  ")), card);
    detail->setObjectName(QStringLiteral("newsReportDetails"));
    detail->setStyleSheet(QStringLiteral("color:%1;").arg(c.onSurfaceVariant.name()));
    texts->addWidget(title);
    texts->addWidget(detail);
    first->addLayout(texts, 1);
    const QColor badgeColour = status == QLatin1String("approved")   ? QColor(0x2E7D32)
                               : status == QLatin1String("rejected") ? QColor(0xE53935)
                                                                      : QColor(0xEF6C00);
    auto* badge = new QLabel(NewsReportList::badgeText(status), card);
    badge->setObjectName(QStringLiteral("newsReportBadge"));
    QColor tint = badgeColour;
    tint.setAlpha(30);
    badge->setStyleSheet(QStringLiteral("color:%1;background:rgba(%2,%3,%4,30);border-radius:8px;padding:2px 8px;")
                             .arg(badgeColour.name())
                             .arg(tint.red())
                             .arg(tint.green())
                             .arg(tint.blue()));
    first->addWidget(badge, 0, Qt::AlignTop);
    v->addLayout(first);
    if (const QString url = NewsReportList::text(r, "published_url"); !url.isEmpty()) {
        auto* link = new QLabel(url, card);
        link->setObjectName(QStringLiteral("newsReportLink"));
        link->setStyleSheet(QStringLiteral("color:%1;text-decoration:underline;").arg(c.primary.name()));
        v->addWidget(link);
    }
    if (const QString comment = NewsReportList::text(r, "review_comment");
        !comment.isEmpty() && status != QLatin1String("approved")) {
        const bool rejected = status == QLatin1String("rejected");
        auto* note = new QLabel((rejected ? QStringLiteral("Reason: ") : QStringLiteral("Note: ")) + comment, card);
        note->setObjectName(QStringLiteral("newsReportNote"));
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color:%1;").arg(rejected ? QStringLiteral("#E53935") : c.onSurfaceVariant.name()));
        v->addWidget(note);
    }
    if (NewsReportList::number(r, "file_removed") == 1) {
        auto* removed = new QLabel(agency() ? QStringLiteral("File removed from Drive") : QStringLiteral("File removed"), card);
        removed->setObjectName(QStringLiteral("newsReportFileRemoved"));
        removed->setStyleSheet(QStringLiteral("font-style:italic;"));
        v->addWidget(removed);
    }
    const auto hasFile = r.find("has_file");
    if (!agency() && status == QLatin1String("pending") && hasFile != r.end() && hasFile->is_boolean() &&
        !hasFile->get<bool>()) {
        auto* warn = new QHBoxLayout;
        auto* text = new QLabel(QStringLiteral("⚠ This upload did not finish. Send the video again."), card);
        text->setObjectName(QStringLiteral("newsReportOrphan"));
        text->setStyleSheet(QStringLiteral("color:#EF6C00;"));
        auto* remove = new QPushButton(QStringLiteral("Remove"), card);
        remove->setObjectName(QStringLiteral("newsReportRemoveOrphan"));
        remove->setEnabled(!busy_);
        remove->setStyleSheet(QStringLiteral("color:%1;").arg(c.error.name()));
        const qint64 rid = id.value_or(0);
        connect(remove, &QPushButton::clicked, this, [this, rid] { AppErrorHooks::runGuarded(removeOrphan(rid)); });
        warn->addWidget(text, 1);
        warn->addWidget(remove);
        v->addLayout(warn);
    }
    return card;
}

QCoro::Task<void> NewsReportsScreen::deleteIds(std::vector<qint64> ids)
{
    if (ids.empty())
        co_return;
    const int n = int(ids.size());
    const std::optional<QString> mode =
        seam().askDeleteMode(this, deleteTitle(n),
                             QStringLiteral("Choose how to delete. This cannot be undone.\n\n"
                                            "• Remove from Drive only — deletes the file from Google Drive but keeps "
                                            "the record in this list.\n"
                                            "• Delete everywhere — deletes the Drive file AND the record."));
    if (!mode)
        co_return;
    QPointer<NewsReportsScreen> self(this);
    busy_ = true;
    refresh();
    // The Drive file of each chosen record, by id (records without one have nothing to remove).
    std::vector<std::pair<qint64, QString>> files;
    std::map<qint64, QString> names;
    for (qint64 id : ids)
        if (const Json* r = list_->find(id)) {
            names[id] = newsReportName(*r);
            const QString file = NewsReportList::text(*r, "drive_file_id");
            if (!file.isEmpty())
                files.emplace_back(id, file);
        }
    std::optional<QString> error;
    QStringList notRemoved;
    try {
        QString token;
        if (!files.empty()) {
            auto asking = AuthService::instance().driveAccessToken();
            const Json reply = co_await asking;
            token = NewsReportList::text(reply, "access_token");
            // Without a token no file could go, so nothing is deleted at all.
            if (token.isEmpty())
                error = newsReplyMessage(reply, QStringLiteral("Google Drive is not connected"));
        }
        if (!self)
            co_return;
        if (error)
            throw NewsDeleteStopped();
        const bool all = *mode == QLatin1String("all");
        std::vector<qint64> send = ids;
        if (!all) {
            // Only records whose file is really gone are marked on the backend.
            send.clear();
            for (qint64 id : ids) {
                const auto f = std::find_if(files.begin(), files.end(), [id](const auto& e) { return e.first == id; });
                bool gone = f == files.end();
                if (!gone) {
                    auto deleting = DriveDownloadService::deleteFile(token, f->second);
                    gone = co_await deleting;
                }
                if (gone)
                    send.push_back(id);
                else
                    notRemoved << names[id];
            }
        }
        if (!send.empty()) {
            auto call = AuthService::instance().deleteReportUploads(send, *mode);
            const Json reply = co_await call;
            if (!self)
                co_return;
            if (!newsReplyOk(reply)) {
                error = newsReplyMessage(reply, QStringLiteral("Delete failed"));
            } else if (all) {
                // The records are gone; now their Drive files go too.
                for (const auto& [id, file] : files) {
                    auto deleting = DriveDownloadService::deleteFile(token, file);
                    if (!co_await deleting)
                        notRemoved << names[id];
                }
                if (!self)
                    co_return;
                std::erase_if(list_->uploads(), [&](const Json& r) {
                    const auto rid = NewsReportList::number(r, "id");
                    return rid && std::find(send.begin(), send.end(), *rid) != send.end();
                });
            } else {
                for (qint64 id : send)
                    if (Json* r = list_->find(id)) {
                        (*r)["file_removed"] = 1;
                        (*r)["drive_file_id"] = nullptr;
                        (*r)["drive_link"] = nullptr;
                    }
            }
        }
    } catch (const NewsDeleteStopped&) {
    } catch (const std::exception& e) {
        error = NetworkErrorHandler::friendly(e);
    }
    if (!self)
        co_return;
    busy_ = false;
    list_->exitSelection();
    refresh();
    if (error)
        notice(*error, true);
    else if (!notRemoved.isEmpty())
        notice(QStringLiteral("Could not remove from Drive: ") + notRemoved.join(QStringLiteral(", ")), true);
    else
        notice(*mode == QLatin1String("all") ? QStringLiteral("Deleted") : QStringLiteral("Removed from Drive"));
}

QCoro::Task<void> NewsReportsScreen::removeOrphan(qint64 id)
{
    QPointer<NewsReportsScreen> self(this);
    busy_ = true;
    refresh();
    std::optional<QString> error;
    bool removed = false;
    try {
        auto call = AuthService::instance().deleteReportUploads({id}, QStringLiteral("all"));
        const Json reply = co_await call;
        removed = newsReplyOk(reply);
        if (!removed)
            error = newsReplyMessage(reply, QStringLiteral("Could not remove"));
    } catch (const std::exception& e) {
        error = NetworkErrorHandler::friendly(e);
    }
    if (!self)
        co_return;
    if (removed) {
        notice(QStringLiteral("Removed"));
        auto loading = load(false);
        co_await loading;
        if (!self)
            co_return;
    }
    busy_ = false;
    refresh();
    if (error)
        notice(*error, true);
}
