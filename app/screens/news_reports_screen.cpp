#include "app/screens/news_reports_screen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "app/config/app_theme.h"
#include "app/screens/news_reports/download_ring.h"
#include "app/screens/news_reports/news_report_list.h"
#include "app/screens/upload_queue_screen.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/drive_download_service.h"
#include "app/services/drive_http.h"
#include "app/services/network_error_handler.h"
#include "app/services/news_export_store.h"
#include "app/services/raw_report_sync_service.h"
#include "app/services/settings_service.h"
#include "app/services/upload_queue_service.h"
#include "app/services/user_roles.h"
#include "app/utils/app_logger.h"
#include "app/utils/clipboard_url.h"
#include "app/widgets/account_chrome.h"
#include "app/widgets/browse_icons.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"
#include "app/widgets/pull_refresh.h"
#include "app/widgets/report_dialogs.h"
#include "app/widgets/spinner.h"
#include "app/widgets/themed_style.h"
#include "app/widgets/video_popup.h"

namespace {

using Json = nlohmann::ordered_json;

bool newsReportsManualTicks = false;

// Ends a deletion whose message is already known.
struct NewsDeleteStopped {};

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

// A card's own presses, as a finger's: a hold of 500 ms is a long press, a shorter press
// a tap. Presses on the card's buttons never reach it.
class NewsCardPress : public QObject {
public:
    static constexpr int kHoldMs = 500;
    NewsCardPress(QWidget* card, std::function<void()> onTap, std::function<void()> onHold)
        : QObject(card), onTap_(std::move(onTap)), onHold_(std::move(onHold)), hold_(new QTimer(this))
    {
        hold_->setSingleShot(true);
        hold_->setInterval(kHoldMs);
        connect(hold_, &QTimer::timeout, this, [this] {
            held_ = true;
            if (onHold_)
                onHold_();
        });
        card->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
                          ? static_cast<QMouseEvent*>(event)
                          : nullptr;
        if (!mouse || mouse->button() != Qt::LeftButton)
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::MouseButtonPress) {
            held_ = false;
            hold_->start();
        } else if (hold_->isActive()) {
            hold_->stop();
            if (!held_ && onTap_)
                onTap_();
        }
        event->accept();
        return true;
    }

private:
    std::function<void()> onTap_;
    std::function<void()> onHold_;
    QTimer* hold_;
    bool held_ = false;
};

} // namespace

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
    if (!agency()) {
        storeListener_ = NewsExportStore::instance().addListener([self] {
            if (self)
                self->refresh();
        });
        AppErrorHooks::runGuarded(NewsExportStore::instance().ensureLoaded());
    }
    AppErrorHooks::runGuarded([](QPointer<NewsReportsScreen> screen) -> QCoro::Task<void> {
        auto reading = SettingsService::getReportDownloadDir();
        const QString dir = co_await reading;
        if (screen) {
            screen->downloadDir_ = dir;
            if (!screen->loading_)
                screen->refresh();
        }
    }(self));
    timer_ = new QTimer(this);
    timer_->setInterval(kReloadMs);
    connect(timer_, &QTimer::timeout, this, [this] { AppErrorHooks::runGuarded(load(true)); });
    if (!newsReportsManualTicks)
        timer_->start();
}

NewsReportsScreen::~NewsReportsScreen()
{
    if (storeListener_)
        NewsExportStore::instance().removeListener(storeListener_);
}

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
        if (AccountChrome::replyOk(reply)) {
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
        b->setProperty("variant", "text");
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
            auto* spin = new Spinner(18, 2, titleBar_);
            spin->setObjectName(QStringLiteral("newsReportsDeleting"));
            spin->setColour(c.primary);
            row->addWidget(spin);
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
            if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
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
            filter->setStyleSheet(QStringLiteral("QToolButton{border:none;padding:4px 8px;%1}"
                                                 "QToolButton::menu-indicator{image:none;}")
                                      .arg(list_->reporterFilter ? QStringLiteral("color:%1;font-weight:600;").arg(c.primary.name())
                                                                 : QString()));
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
        auto* spin = new Spinner(36, 3, body_);
        spin->setObjectName(QStringLiteral("newsReportsSpinner"));
        spin->setColour(c.primary);
        v->addWidget(spin, 1, Qt::AlignCenter);
        return;
    }
    if (QWidget* notSent = buildNotSent())
        v->addWidget(notSent);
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
    if (agency())
        v->addWidget(buildDownloadBar());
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
        tab->setProperty("variant", "tab");
        tab->setCheckable(true);
        tab->setChecked(list_->statusFilter == k);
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
        chip->setProperty("variant", "chip");
        chip->setCheckable(true);
        chip->setChecked(true);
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
    auto* mark = new QPushButton(card);
    mark->setObjectName(QStringLiteral("newsReportMark"));
    mark->setFlat(true);
    mark->setFixedSize(36, 36);
    mark->setIconSize(QSize(20, 20));
    if (!selecting) {
        mark->setIcon(BrowseIcons::line(BrowseIcons::Line::play, 20, c.primary));
        mark->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:none;border-radius:18px;}").arg(c.primaryContainer.name()));
    } else if (selected) {
        mark->setIcon(BrowseIcons::check(20, c.onPrimary));
        mark->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:none;border-radius:18px;}").arg(c.primary.name()));
    } else {
        mark->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:2px solid %1;border-radius:13px;margin:5px;}")
                                .arg(c.outline.name()));
    }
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
    texts->addWidget(title);
    if (!details.isEmpty()) {
        auto* detail = new QLabel(details.join(QStringLiteral("  •  ")), card);
        detail->setObjectName(QStringLiteral("newsReportDetails"));
        detail->setStyleSheet(QStringLiteral("color:%1;").arg(c.onSurfaceVariant.name()));
        texts->addWidget(detail);
    }
    first->addLayout(texts, 1);
    const QColor badgeColour = status == QLatin1String("approved")   ? QColor(0x2E7D32)
                               : status == QLatin1String("rejected") ? QColor(0xE53935)
                                                                      : QColor(0xEF6C00);
    auto* badge = new QLabel(NewsReportList::badgeText(status), card);
    badge->setObjectName(QStringLiteral("newsReportBadge"));
    // The status colour as the theme in force shows it, dark or light enough to be read
    // as words on its own tint; again after a theme change.
    ThemedStyle::follow(badge, [badge, badgeColour] {
        const QColor ink = AppTheme::readableOn(AppTheme::ink(badgeColour), AppTheme::textGround(AppTheme::current().colors), 5.0);
        badge->setStyleSheet(QStringLiteral("color:%1;background:rgba(%2,%3,%4,30);border-radius:8px;padding:2px 8px;")
                                 .arg(ink.name())
                                 .arg(ink.red())
                                 .arg(ink.green())
                                 .arg(ink.blue()));
    });
    first->addWidget(badge, 0, Qt::AlignTop);
    v->addLayout(first);
    if (const QString url = NewsReportList::text(r, "published_url"); !url.isEmpty()) {
        auto* link = new QLabel(card);
        link->setObjectName(QStringLiteral("newsReportLink"));
        link->setText(QStringLiteral("<a href=\"#\" style=\"color:%1;\">%2</a>")
                          .arg(c.primary.name(), link->fontMetrics().elidedText(url, Qt::ElideRight, 560).toHtmlEscaped()));
        link->setTextFormat(Qt::RichText);
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        link->setCursor(Qt::PointingHandCursor);
        link->setToolTip(url);
        connect(link, &QLabel::linkActivated, this, [this, url] { open(url); });
        v->addWidget(link);
    }
    if (const QString comment = NewsReportList::text(r, "review_comment");
        !comment.isEmpty() && status != QLatin1String("approved")) {
        const bool rejected = status == QLatin1String("rejected");
        auto* note = new QLabel((rejected ? QStringLiteral("Reason: ") : QStringLiteral("Note: ")) + comment, card);
        note->setObjectName(QStringLiteral("newsReportNote"));
        note->setWordWrap(true);
        if (rejected) {
            // The reason in red, deepened or lightened (hue kept) only as far as words need
            // to read on the page of the theme in force; again after a theme change.
            ThemedStyle::follow(note, [note] {
                const ThemeColors& now = AppTheme::current().colors;
                const QColor red = AppTheme::readableOn(QColor(0xE53935), AppTheme::textGround(now), 4.5);
                note->setStyleSheet(QStringLiteral("color:%1;").arg(red.name()));
            });
        } else {
            note->setStyleSheet(QStringLiteral("color:%1;").arg(c.onSurfaceVariant.name()));
        }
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
        remove->setProperty("variant", "text");
        remove->setStyleSheet(QStringLiteral("color:%1;").arg(c.error.name()));
        const qint64 rid = id.value_or(0);
        connect(remove, &QPushButton::clicked, this, [this, rid] { AppErrorHooks::runGuarded(removeOrphan(rid)); });
        warn->addWidget(text, 1);
        warn->addWidget(remove);
        v->addLayout(warn);
    }
    if (agency() && !list_->selectionMode)
        v->addWidget(buildActions(&r));
    if (agency() && id) {
        // A long press toggles the card's selection; once selecting, a tap does too.
        const qint64 rid = *id;
        QPointer<NewsReportsScreen> self(this);
        new NewsCardPress(
            card,
            [self, rid] {
                if (self && self->list_->selectionMode)
                    self->toggleSelect(rid);
            },
            [self, rid] {
                if (self)
                    self->toggleSelect(rid);
            });
    }
    return card;
}

QCoro::Task<void> NewsReportsScreen::deleteIds(std::vector<qint64> ids)
{
    if (ids.empty())
        co_return;
    const int n = int(ids.size());
    ReportChoice ask;
    ask.title = deleteTitle(n);
    ask.text = QStringLiteral("Choose how to delete. This cannot be undone.\n\n"
                              "• Remove from Drive only — deletes the file from Google Drive but keeps "
                              "the record in this list.\n"
                              "• Delete everywhere — deletes the Drive file AND the record.");
    ask.buttons = {QStringLiteral("Cancel"), QStringLiteral("Remove from Drive only"), QStringLiteral("Delete everywhere")};
    ask.filled = 2;
    ask.destructive = true;
    const int picked = ReportDialogs::seam().choose(this, ask);
    const std::optional<QString> mode = picked == 1   ? std::optional<QString>(QStringLiteral("drive_only"))
                                        : picked == 2 ? std::optional<QString>(QStringLiteral("all"))
                                                      : std::nullopt;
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
                error = newsReplyMessage(reply, QStringLiteral("Google Drive not connected"));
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
            if (!AccountChrome::replyOk(reply)) {
                error = newsReplyMessage(reply, QStringLiteral("Delete failed"));
            } else if (all) {
                // The records are gone (also from this list, whatever happens to the
                // files next); now their Drive files go too.
                std::erase_if(list_->uploads(), [&](const Json& r) {
                    const auto rid = NewsReportList::number(r, "id");
                    return rid && std::find(send.begin(), send.end(), *rid) != send.end();
                });
                for (const auto& [id, file] : files) {
                    auto deleting = DriveDownloadService::deleteFile(token, file);
                    if (!co_await deleting)
                        notRemoved << names[id];
                }
                if (!self)
                    co_return;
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
        removed = AccountChrome::replyOk(reply);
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

// ---- review, viewing and downloading ------------------------------------------------------

namespace {

// A numbered free name beside the others: "clip (2).mp4", "clip (3).mp4", ...
QString newsFreeTarget(const QString& folder, const QString& name)
{
    const QString first = QDir(folder).filePath(name);
    if (!QFileInfo::exists(first) && !QFileInfo(first).isSymLink())
        return first;
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = QDir(folder).filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix));
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

// Moves the downloaded temporary file to `target` in one step: a rename when both lie on
// one file system, otherwise a copy to a hidden name beside the target that is then
// renamed, so a failure never leaves a part file under the final name. `replace` lets an
// existing target be replaced in that last step (the save dialog asked about it);
// without it an existing file is never touched (a hard link refuses an existing name).
void newsPlaceDownload(const QString& temp, const QString& target, bool replace)
{
    const auto moveInto = [replace](const QString& from, const QString& to) {
        const QByteArray f = QFile::encodeName(from);
        const QByteArray t = QFile::encodeName(to);
        if (replace)
            return ::rename(f.constData(), t.constData()) == 0;
        if (::link(f.constData(), t.constData()) == 0) {
            ::unlink(f.constData());
            return true;
        }
        if (errno == EEXIST || errno == EXDEV)
            return false;
        // A file system without hard links (a memory card's): a rename after a check.
        return !QFileInfo::exists(to) && ::rename(f.constData(), t.constData()) == 0;
    };
    if (moveInto(temp, target))
        return;
    if (!replace && QFileInfo::exists(target))
        throw std::runtime_error("A file of that name already exists: " + target.toStdString());
    const QString part = QFileInfo(target).dir().filePath(QStringLiteral(".%1.part").arg(QFileInfo(target).fileName()));
    QFile::remove(part);
    if (!QFile::copy(temp, part) || !moveInto(part, target)) {
        QFile::remove(part);
        throw std::runtime_error("Could not save the file to " + target.toStdString());
    }
    QFile::remove(temp);
}

} // namespace

QString NewsReportsScreen::downloadName(const QString& fileName, qint64 id)
{
    QString name = fileName.isEmpty() ? QStringLiteral("news_%1.mp4").arg(id) : fileName;
    name = name.mid(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name.clear();
    if (name.isEmpty())
        name = QStringLiteral("news_%1").arg(id);
    if (!name.toLower().endsWith(QLatin1String(".mp4")))
        name += QStringLiteral(".mp4");
    return name;
}

QString NewsReportsScreen::notSentName(const QString& projectName)
{
    const qsizetype dot = projectName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? projectName.left(dot) : projectName;
}

QCoro::Task<QString> NewsReportsScreen::agencyToken()
{
    auto asking = AuthService::instance().driveAccessToken();
    const Json reply = co_await asking;
    const QString token = NewsReportList::text(reply, "access_token");
    if (!AccountChrome::replyOk(reply) || token.isEmpty())
        throw std::runtime_error(newsReplyMessage(reply, QStringLiteral("Google Drive not connected")).toStdString());
    co_return token;
}

QWidget* NewsReportsScreen::buildActions(const void* recordPtr)
{
    const Json& r = *static_cast<const Json*>(recordPtr);
    const ThemeColors& c = AppTheme::current().colors;
    const qint64 id = NewsReportList::number(r, "id").value_or(0);
    const QString status = NewsReportList::statusOf(r);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("newsReportActions"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 0);
    h->setSpacing(6);
    auto button = [this, row, h](const QString& text, const QString& name, const QString& style, auto onClick) {
        auto* b = new QPushButton(text, row);
        b->setObjectName(name);
        b->setCursor(Qt::PointingHandCursor);
        // Each action draws its own text colour on no fill of the theme's.
        b->setProperty("variant", "text");
        if (!style.isEmpty())
            ThemedStyle::set(b, style);
        connect(b, &QPushButton::clicked, this, onClick);
        h->addWidget(b);
        return b;
    };
    // The theme's roles, so each reads in either appearance and follows a switch.
    const QString green = QStringLiteral("@success");
    const QString red = QStringLiteral("@error");
    const QString primary = QStringLiteral("@primary");
    const QString outlined = QStringLiteral("QPushButton{color:%1;border:1px solid %1;border-radius:8px;padding:4px 10px;}");
    const QString flat = QStringLiteral("QPushButton{color:%1;border:none;padding:4px 8px;}"
                                        "QPushButton:disabled{color:#9E9E9E;}");
    if (status == QLatin1String("pending")) {
        button(QStringLiteral("✓ Approve"), QStringLiteral("newsReportApprove"), outlined.arg(green),
               [this, id] { AppErrorHooks::runGuarded(approve(id)); });
        button(QStringLiteral("✕ Reject"), QStringLiteral("newsReportReject"), outlined.arg(red),
               [this, id] { AppErrorHooks::runGuarded(reject(id)); });
    } else if (status == QLatin1String("approved")) {
        button(QStringLiteral("✎ Edit link"), QStringLiteral("newsReportEditLink"), flat.arg(primary),
               [this, id] { AppErrorHooks::runGuarded(editLink(id)); });
    } else if (status == QLatin1String("rejected")) {
        button(QStringLiteral("✓ Approve"), QStringLiteral("newsReportApprove"), flat.arg(green),
               [this, id] { AppErrorHooks::runGuarded(approve(id)); });
    }
    h->addStretch(1);
    if (NewsReportList::number(r, "file_removed") != 1) {
        if (viewingId_ == id) {
            auto* spin = new Spinner(18, 2, row);
            spin->setObjectName(QStringLiteral("newsReportViewing"));
            spin->setColour(c.primary);
            h->addWidget(spin);
        } else {
            button(QStringLiteral("▶ View"), QStringLiteral("newsReportView"), flat.arg(primary),
                   [this, id] { AppErrorHooks::runGuarded(view(id)); })
                ->setEnabled(!viewingId_);
        }
        if (downloadingId_ == id) {
            auto* ring = new DownloadRing(c.primary, row);
            ring->setProgress(downloadProgress_);
            h->addWidget(ring);
        } else {
            button(QStringLiteral("⤓ Download"), QStringLiteral("newsReportDownload"), flat.arg(primary),
                   [this, id] { AppErrorHooks::runGuarded(download(id)); })
                ->setEnabled(!downloadingId_);
        }
        if (const QString link = NewsReportList::text(r, "drive_link"); !link.isEmpty())
            button(QStringLiteral("↗ Open in Drive"), QStringLiteral("newsReportOpenDrive"), flat.arg(primary),
                   [this, link] { open(link); });
    }
    button(QStringLiteral("🗑 Delete"), QStringLiteral("newsReportDelete"), flat.arg(red), [this, id] {
        AppErrorHooks::runGuarded(deleteIds({id}));
    })->setEnabled(!busy_);
    return row;
}

QWidget* NewsReportsScreen::buildDownloadBar()
{
    const ThemeColors& c = AppTheme::current().colors;
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("newsReportsDownloadBar"));
    bar->setStyleSheet(QStringLiteral("#newsReportsDownloadBar{background:%1;border-radius:8px;}").arg(c.surfaceContainerHigh.name()));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(10, 4, 6, 4);
    h->addWidget(new QLabel(QStringLiteral("📁"), bar));
    auto* text = new QLabel(bar);
    text->setObjectName(QStringLiteral("newsReportsDownloadText"));
    const QString full = downloadDir_.isEmpty() ? QStringLiteral("Set a download folder to save reports directly")
                                                : QStringLiteral("Downloads save to: ") + downloadDir_;
    text->setText(text->fontMetrics().elidedText(full, Qt::ElideMiddle, 560));
    text->setToolTip(full);
    h->addWidget(text, 1);
    if (!downloadDir_.isEmpty()) {
        auto* clear = new QPushButton(QStringLiteral("✕ Clear"), bar);
        clear->setObjectName(QStringLiteral("newsReportsClearDir"));
        clear->setFlat(true);
        connect(clear, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(clearDownloadDir()); });
        h->addWidget(clear);
    }
    auto* change = new QPushButton(downloadDir_.isEmpty() ? QStringLiteral("Set folder") : QStringLiteral("Change"), bar);
    change->setObjectName(QStringLiteral("newsReportsPickDir"));
    change->setFlat(true);
    change->setProperty("variant", "text");
    change->setStyleSheet(QStringLiteral("color:%1;font-weight:600;").arg(c.primary.name()));
    connect(change, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(pickDownloadDir()); });
    h->addWidget(change);
    return bar;
}

QCoro::Task<void> NewsReportsScreen::pickDownloadDir()
{
    const QString dir = ReportDialogs::seam().pickFolder(this, QStringLiteral("Choose download folder"));
    if (dir.isEmpty())
        co_return;
    QPointer<NewsReportsScreen> self(this);
    auto storing = SettingsService::setReportDownloadDir(dir);
    co_await storing;
    if (!self)
        co_return;
    downloadDir_ = dir;
    refresh();
}

QCoro::Task<void> NewsReportsScreen::clearDownloadDir()
{
    QPointer<NewsReportsScreen> self(this);
    auto storing = SettingsService::setReportDownloadDir(QString());
    co_await storing;
    if (!self)
        co_return;
    downloadDir_.clear();
    refresh();
}

QCoro::Task<void> NewsReportsScreen::approve(qint64 id) { return reviewDialog(id, QStringLiteral("approve")); }
QCoro::Task<void> NewsReportsScreen::editLink(qint64 id) { return reviewDialog(id, QStringLiteral("update")); }

QCoro::Task<void> NewsReportsScreen::reviewDialog(qint64 id, QString action)
{
    const Json* r = list_->find(id);
    if (id <= 0 || !r)
        co_return;
    QString address = NewsReportList::text(*r, "published_url");
    const QString comment = NewsReportList::text(*r, "review_comment");
    if (address.isEmpty())
        address = ReportDialogs::seam().clipboardUrl().value_or(QString());
    const bool approving = action == QLatin1String("approve");
    ReportForm form;
    form.title = approving ? QStringLiteral("Approve report") : QStringLiteral("Edit published link");
    form.fields = {ReportField{QStringLiteral("Published (live) URL"), QStringLiteral("https://…"), address, 1, true},
                   ReportField{QStringLiteral("Comment (optional)"), QString(), comment, 2, false}};
    form.confirm = approving ? QStringLiteral("Approve") : QStringLiteral("Save");
    const std::optional<QStringList> answer = ReportDialogs::seam().form(this, form);
    if (!answer || answer->size() < 2)
        co_return;
    const QString url = answer->at(0).trimmed();
    if (url.isEmpty()) {
        notice(QStringLiteral("Please enter the published URL"), true);
        co_return;
    }
    auto sending = sendReview(id, action, answer->at(1).trimmed(), url);
    co_await sending;
}

QCoro::Task<void> NewsReportsScreen::reject(qint64 id)
{
    if (id <= 0 || !list_->find(id))
        co_return;
    ReportForm form;
    form.title = QStringLiteral("Reject report");
    form.fields = {ReportField{QStringLiteral("Reason (shown to the reporter)"), QString(), QString(), 3, false}};
    form.confirm = QStringLiteral("Reject");
    form.destructive = true;
    const std::optional<QStringList> answer = ReportDialogs::seam().form(this, form);
    if (!answer || answer->isEmpty())
        co_return;
    auto sending = sendReview(id, QStringLiteral("reject"), answer->at(0).trimmed(), std::nullopt);
    co_await sending;
}

QCoro::Task<void> NewsReportsScreen::sendReview(qint64 id, QString action, QString comment, std::optional<QString> publishedUrl)
{
    QPointer<NewsReportsScreen> self(this);
    std::optional<QString> error;
    bool done = false;
    try {
        auto call = AuthService::instance().reviewReport(action, comment, id, publishedUrl);
        const Json reply = co_await call;
        done = AccountChrome::replyOk(reply);
        if (!done)
            error = newsReplyMessage(reply, QStringLiteral("Failed"));
    } catch (const std::exception& e) {
        error = NetworkErrorHandler::friendly(e);
    }
    if (!self)
        co_return;
    if (error) {
        notice(*error, true);
        co_return;
    }
    if (!done)
        co_return;
    for (Json& r : list_->uploads()) {
        if (NewsReportList::number(r, "id") != id)
            continue;
        if (action == QLatin1String("approve")) {
            r["status"] = "approved";
            r["published_url"] = publishedUrl.value_or(QString()).toStdString();
        } else if (action == QLatin1String("reject")) {
            r["status"] = "rejected";
        } else if (action == QLatin1String("update")) {
            r["published_url"] = publishedUrl.value_or(QString()).toStdString();
        }
        r["review_comment"] = comment.toStdString();
    }
    refresh();
    notice(action == QLatin1String("reject")   ? QStringLiteral("Rejected")
           : action == QLatin1String("update") ? QStringLiteral("Updated")
                                               : QStringLiteral("Approved"));
}

QCoro::Task<void> NewsReportsScreen::view(qint64 id)
{
    const Json* r = list_->find(id);
    if (id <= 0 || !r || viewingId_)
        co_return;
    const QString fileId = NewsReportList::text(*r, "drive_file_id");
    if (fileId.isEmpty()) {
        notice(QStringLiteral("This report has no video to view"), true);
        co_return;
    }
    const QString title = newsReportName(*r);
    QPointer<NewsReportsScreen> self(this);
    viewingId_ = id;
    refresh();
    try {
        auto asking = agencyToken();
        const QString token = co_await asking;
        auto basing = DriveHttp::apiBase();
        const QString base = co_await basing;
        if (!self)
            co_return;
        viewingId_.reset();
        refresh();
        const QString url = base + QStringLiteral("/drive/v3/files/") +
                            QString::fromLatin1(QUrl::toPercentEncoding(fileId)) + QStringLiteral("?alt=media");
        auto showing = showVideoPopup(this, title, std::nullopt, url, {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token}});
        co_await showing;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        notice(NetworkErrorHandler::friendly(e), true);
        viewingId_.reset();
        refresh();
    }
}

void NewsReportsScreen::open(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (!isOpenableWebUrl(trimmed) || !ReportDialogs::seam().openUrl(QUrl(trimmed, QUrl::StrictMode)))
        notice(QStringLiteral("Could not open the link"), true);
}

QCoro::Task<void> NewsReportsScreen::download(qint64 id)
{
    const Json* r = list_->find(id);
    if (id <= 0 || !r || downloadingId_)
        co_return;
    const QString fileId = NewsReportList::text(*r, "drive_file_id");
    if (fileId.isEmpty()) {
        notice(QStringLiteral("This report has no downloadable file"), true);
        co_return;
    }
    const QString name = downloadName(NewsReportList::text(*r, "file_name"), id);
    const qint64 size = NewsReportList::number(*r, "file_size").value_or(0);
    QPointer<NewsReportsScreen> self(this);
    downloadingId_ = id;
    downloadProgress_ = 0;
    refresh();
    std::optional<QString> error;
    QString saved;
    QString temp;
    try {
        auto asking = agencyToken();
        const QString token = co_await asking;
        if (!self)
            co_return;
        auto progress = [self, id](double fraction) {
            if (!self || self->downloadingId_ != id)
                return;
            self->downloadProgress_ = fraction;
            if (auto* ring = self->findChild<DownloadRing*>())
                ring->setProgress(fraction);
        };
        auto downloading = DriveDownloadService::downloadToTemp(token, size, fileId, name, progress);
        temp = co_await downloading;
        if (!self) {
            QFile::remove(temp);
            co_return;
        }
        if (!downloadDir_.isEmpty() && QFileInfo(downloadDir_).isDir()) {
            saved = newsFreeTarget(downloadDir_, name);
            newsPlaceDownload(temp, saved, false);
        } else {
            const QString chosen = ReportDialogs::seam().saveFile(this, QStringLiteral("Save report"), name);
            if (!self) {
                QFile::remove(temp);
                co_return;
            }
            if (!chosen.isEmpty()) {
                newsPlaceDownload(temp, chosen, true);
                saved = chosen;
            }
        }
    } catch (const std::exception& e) {
        error = NetworkErrorHandler::friendly(e);
    }
    if (!temp.isEmpty() && QFileInfo::exists(temp))
        QFile::remove(temp);
    if (!self)
        co_return;
    downloadingId_.reset();
    refresh();
    if (error)
        notice(*error, true);
    else if (!saved.isEmpty())
        notice(QStringLiteral("Saved: ") + saved);
}

// ---- the videos not sent yet ---------------------------------------------------------------

QWidget* NewsReportsScreen::buildNotSent()
{
    if (agency())
        return nullptr;
    const auto entries = NewsExportStore::instance().items();
    if (entries.empty())
        return nullptr;
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("newsReportsNotSent"));
    box->setStyleSheet(QStringLiteral("#newsReportsNotSent{background:rgba(255,152,0,22);border:1px solid #FB8C00;border-radius:10px;}"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(12, 10, 12, 10);
    v->setSpacing(4);
    auto* head = new QLabel(QStringLiteral("🕓 Not sent (%1)").arg(entries.size()), box);
    head->setObjectName(QStringLiteral("newsReportsNotSentTitle"));
    v->addWidget(head);
    auto* line = new QLabel(QStringLiteral("Saved on this device but not sent to your agency yet."), box);
    v->addWidget(line);
    // Dark orange and a muted brown, each only as far from its hue's value as words need
    // to read on the box's tint of the theme in force; again after a theme change.
    ThemedStyle::follow(head, [head, line] {
        const QColor ground = AppTheme::textGround(AppTheme::current().colors);
        head->setStyleSheet(QStringLiteral("color:%1;font-weight:800;font-size:15px;")
                                .arg(AppTheme::readableOn(QColor(0xE65100), ground, 5.0).name()));
        line->setStyleSheet(QStringLiteral("color:%1;").arg(AppTheme::readableOn(QColor(0x8D6E63), ground, 5.0).name()));
    });
    for (const UnsentNewsExport& entry : entries)
        v->addWidget(buildNotSentRow(entry));
    return box;
}

QWidget* NewsReportsScreen::buildNotSentRow(const UnsentNewsExport& entry)
{
    const ThemeColors& c = AppTheme::current().colors;
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("newsReportsNotSentRow"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 0);
    h->addWidget(new QLabel(QStringLiteral("🎞"), row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new QLabel(row);
    name->setObjectName(QStringLiteral("newsReportsNotSentName"));
    const QString shown = notSentName(entry.projectName);
    name->setText(name->fontMetrics().elidedText(shown, Qt::ElideRight, 420));
    name->setToolTip(shown);
    texts->addWidget(name);
    if (const QString size = NewsReportList::fmtSize(double(entry.sizeBytes)); !size.isEmpty()) {
        auto* sizeLine = new QLabel(size, row);
        sizeLine->setObjectName(QStringLiteral("newsReportsNotSentSize"));
        sizeLine->setStyleSheet(QStringLiteral("color:%1;font-size:11px;").arg(c.onSurfaceVariant.name()));
        texts->addWidget(sizeLine);
    }
    h->addLayout(texts, 1);
    const QString id = entry.id;
    auto* send = new QPushButton(QStringLiteral("➤ Send now"), row);
    send->setObjectName(QStringLiteral("newsReportsSendNow"));
    connect(send, &QPushButton::clicked, this, [this, id] { AppErrorHooks::runGuarded(sendNotSent(id)); });
    h->addWidget(send);
    auto* remove = new QPushButton(QStringLiteral("🗑"), row);
    remove->setObjectName(QStringLiteral("newsReportsDeleteNotSent"));
    remove->setToolTip(QStringLiteral("Delete"));
    remove->setFlat(true);
    remove->setProperty("variant", "text");
    remove->setStyleSheet(QStringLiteral("color:%1;").arg(c.error.name()));
    connect(remove, &QPushButton::clicked, this, [this, id] { AppErrorHooks::runGuarded(deleteNotSent(id)); });
    h->addWidget(remove);
    return row;
}

QCoro::Task<void> NewsReportsScreen::sendNotSent(QString entryId)
{
    NewsExportStore& store = NewsExportStore::instance();
    std::optional<UnsentNewsExport> entry;
    for (const UnsentNewsExport& e : store.items())
        if (e.id == entryId)
            entry = e;
    if (!entry)
        co_return;
    QPointer<NewsReportsScreen> self(this);
    if (!QFileInfo(entry->filePath).isFile()) {
        notice(QStringLiteral("This video is no longer on the device."), true);
        try {
            auto removing = store.remove(entryId, false);
            co_await removing;
        } catch (const std::exception& e) {
            AppLogger::warn(QStringLiteral("news_reports"), QStringLiteral("could not forget a gone video: ") + e.what());
        }
        co_return;
    }
    try {
        auto asking = AuthService::instance().reporterDriveAccessToken();
        const Json reply = co_await asking;
        if (!self)
            co_return;
        if (!AccountChrome::replyOk(reply)) {
            ReportChoice problem;
            problem.title = QStringLiteral("Something went wrong");
            problem.text = QStringLiteral("We couldn't send your news right now. Please try again in a little while. "
                                          "If it keeps happening, contact your agency.");
            problem.buttons = {QStringLiteral("OK")};
            problem.warning = true;
            ReportDialogs::seam().choose(this, problem);
            co_return;
        }
        auto enqueuing = UploadQueueService::instance().enqueueNews(entry->filePath, entry->projectId, entry->projectName);
        const bool accepted = co_await enqueuing;
        if (!accepted) {
            if (self)
                notice(QStringLiteral("Another send is already running. Open My Uploads to check it."), true);
            co_return;
        }
        // The queue sends this very file now: forget it here even if the screen closed,
        // or it would be offered a second time.
        auto removing = store.remove(entryId, false);
        co_await removing;
    } catch (const std::exception& e) {
        if (self)
            notice(NetworkErrorHandler::friendly(e), true);
        co_return;
    }
    if (!self)
        co_return;
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
        nav->push(new UploadQueueScreen);
}

QCoro::Task<void> NewsReportsScreen::deleteNotSent(QString entryId)
{
    ReportChoice ask;
    ask.title = QStringLiteral("Delete this video?");
    ask.text = QStringLiteral("The exported video will be permanently deleted from this device. This cannot be undone.");
    ask.buttons = {QStringLiteral("Cancel"), QStringLiteral("Delete")};
    ask.filled = 1;
    ask.destructive = true;
    if (ReportDialogs::seam().choose(this, ask) != 1)
        co_return;
    QPointer<NewsReportsScreen> self(this);
    try {
        auto removing = NewsExportStore::instance().remove(entryId, true);
        co_await removing;
    } catch (const std::exception& e) {
        if (self)
            notice(NetworkErrorHandler::friendly(e), true);
        co_return;
    }
    if (self)
        notice(QStringLiteral("Video deleted"));
}
