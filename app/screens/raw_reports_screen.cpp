/*
 * Shows the raw reports as cards under status filter chips, with review and deletion for an agency
 * and sending, editing and deletion for a reporter. Data takes one path: load() fills list_ from
 * the backend, then refresh() throws the body away and builds it anew from list_, filter_,
 * loading_ and pendingLogs_, with buildCard() making each card. Buttons carry a report's id rather
 * than a reference, and the record is looked up again when one is pressed, because a reload may
 * have replaced the list by then. The coroutines hold a QPointer to the screen and test it after a
 * co_await before they touch a member again. A timer drives silent reloads, and log entries still
 * waiting to be sent are flushed once at start and again on "Resend".
 */
#include "app/screens/raw_reports_screen.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <stdexcept>

#include "app/config/app_theme.h"
#include "app/screens/raw_report_upload_screen.h"
#include "app/screens/raw_reports/raw_report_list.h"
#include "app/screens/raw_reports/raw_report_top_bar.h"
#include "app/screens/raw_reports/raw_review_screen.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/drive_download_service.h"
#include "app/services/network_error_handler.h"
#include "app/services/raw_report_sync_service.h"
#include "app/services/settings_service.h"
#include "app/services/user_roles.h"
#include "app/utils/clipboard_url.h"
#include "app/widgets/account_chrome.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"
#include "app/widgets/pull_refresh.h"
#include "app/widgets/report_dialogs.h"

namespace {

using Json = nlohmann::ordered_json;

// Read once, in the constructor, so it has to be set before the screen under test is created.
bool rawListManualTicks = false;

// Function-local static, so the clock exists from its first use whatever the order of static
// initialisation.
std::function<QDateTime()>& rawListClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

// An empty std::function counts as "no test clock" and falls back to the system time, so passing
// {} to setClockForTesting() restores normal behaviour.
QDateTime rawListNow() { return rawListClock() ? rawListClock()() : QDateTime::currentDateTime(); }

// Asks before a deletion: "Delete" drawn red and filled beside "Cancel". True when the
// user pressed "Delete".
bool rawListConfirmDelete(QWidget* parent, const QString& title, const QString& text)
{
    ReportChoice ask;
    ask.title = title;
    ask.text = text;
    ask.buttons = {QStringLiteral("Cancel"), QStringLiteral("Delete")};
    ask.filled = 1;
    ask.destructive = true;
    // choose() answers with an index into ask.buttons: 0 is "Cancel", 1 is "Delete". Anything but
    // 1 counts as a refusal, so a reordering of the buttons must change this number and `filled`
    // with it.
    return ReportDialogs::seam().choose(parent, ask) == 1;
}

// The value is a plain RGB number: QColor ignores the alpha byte of a QRgb, so 0x1E88E5 becomes
// the opaque colour 30, 136, 229. buildCard() takes these parts to tint the badge.
QColor rawListColour(const QString& status)
{
    if (status == QLatin1String("draft"))
        return QColor(0x607D8B);
    if (status == QLatin1String("approved"))
        return QColor(0x1E88E5);
    if (status == QLatin1String("published"))
        return QColor(0x2E7D32);
    if (status == QLatin1String("rejected"))
        return QColor(0xE53935);
    // Every other status lands here, including "pending" and one this build doesn't know, so a
    // card still gets a badge colour.
    return QColor(0xEF6C00);
}

} // namespace

void RawReportsScreen::setManualTicksForTesting(bool manual) { rawListManualTicks = manual; }
void RawReportsScreen::setClockForTesting(std::function<QDateTime()> now) { rawListClock() = std::move(now); }

RawReportsScreen::RawReportsScreen(QWidget* parent) : QWidget(parent), list_(std::make_unique<RawReportList>())
{
    setObjectName(QStringLiteral("rawReportsScreen"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    QWidget* bar = rawReportTopBar(this, QStringLiteral("rawReportsTopBar"), QStringLiteral("Raw Reports"));
    // The cast is unchecked: rawReportTopBar() has to give its bar a QHBoxLayout, or the
    // addWidget() calls below work on the wrong type.
    auto* row = static_cast<QHBoxLayout*>(bar->layout());
    // Decided once for the life of the screen, unlike the cards, which ask agency() again at every
    // rebuild.
    if (agency()) {
        auto* folder = new QPushButton(QStringLiteral("📁 Download folder"), bar);
        folder->setObjectName(QStringLiteral("rawReportsFolder"));
        folder->setToolTip(QStringLiteral("Download folder"));
        folder->setFlat(true);
        connect(folder, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(folderSettings()); });
        row->addWidget(folder);
    }
    auto* reload = new QPushButton(QStringLiteral("Refresh"), bar);
    reload->setObjectName(QStringLiteral("rawReportsRefresh"));
    reload->setFlat(true);
    connect(reload, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(load(false)); });
    row->addWidget(reload);
    column_->addWidget(bar);

    refresh();
    QPointer<RawReportsScreen> self(this);
    // Waits for the event loop, so the constructor has returned before load() and flushPending()
    // start. QCoro tasks run at once up to their first suspension, so calling them here directly
    // would run part of them on a half-built screen.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        AppErrorHooks::runGuarded(self->load(false));
        AppErrorHooks::runGuarded(self->flushPending());
    });
    timer_ = new QTimer(this);
    timer_->setInterval(kTickMs);
    connect(timer_, &QTimer::timeout, this, [this] { tick(); });
    // With manual ticks the timer exists and is connected but stands still, so time moves only
    // when tick() is called.
    if (!rawListManualTicks)
        timer_->start();
}

// Defined here because destroying the unique_ptr needs the complete RawReportList type, which this
// file includes.
RawReportsScreen::~RawReportsScreen() = default;

// Asks the current role each time instead of caching it, so a rebuild follows a change of role.
bool RawReportsScreen::agency() const { return AuthService::instance().roles().userType() == QLatin1String("agency"); }

void RawReportsScreen::notice(const QString& text, bool error)
{
    if (error)
        Notice::showError(this, text, 2000);
    else
        Notice::show(this, text, 2000);
}

void RawReportsScreen::tick()
{
    // Odd ticks only repaint and even ticks reload: 1 repaints, 2 loads, 3 repaints, 4 loads. For
    // an agency the odd ticks do nothing. The load needs no repaint beside it, since load() ends
    // in refresh().
    ++ticks_;
    if (ticks_ % 2 == 0)
        AppErrorHooks::runGuarded(load(true));
    else if (!agency())
        refresh(); // the time left on approved reports moves on
}

// Works on the reports already held; the backend isn't asked again.
void RawReportsScreen::setFilter(const QString& status)
{
    filter_ = status;
    refresh();
}

// A silent load keeps the present cards on screen while it waits and swallows its failures, so the
// timer can't flash the loading text or raise a notice every other tick. A load the user asked for
// does both. In either case a failed reply leaves the previous reports in list_.
QCoro::Task<void> RawReportsScreen::load(bool silent)
{
    QPointer<RawReportsScreen> self(this);
    if (!silent) {
        loading_ = true;
        refresh();
    }
    std::optional<QString> error;
    try {
        auto call = AuthService::instance().getRawReports();
        const Json reply = co_await call;
        if (!self)
            co_return;
        if (AccountChrome::replyOk(reply)) {
            // Entries that aren't objects are dropped, because the card code reads fields from
            // each one: [{"id":7}, null, 5] gives one report. An accepted reply without a
            // "reports" array empties the list.
            std::vector<Json> reports;
            if (const auto it = reply.find("reports"); it != reply.end() && it->is_array())
                for (const Json& r : *it)
                    if (r.is_object())
                        reports.push_back(r);
            list_->setReports(std::move(reports));
        } else if (!silent) {
            error = RawReportList::replyMessage(reply, QStringLiteral("Failed to load"));
        }
    } catch (const std::exception& e) {
        if (!silent)
            error = NetworkErrorHandler::friendly(e);
    }
    if (!self)
        co_return;
    // Cleared on success and failure alike and before refresh(), which would otherwise draw the
    // loading text again and stop there. The error waits until after the rebuild, so the notice
    // appears over the finished body.
    loading_ = false;
    refresh();
    if (error)
        notice(*error, true);
}

// Sends the waiting log entries and sets pendingLogs_, which decides whether refresh() shows the
// banner. Three ends are possible: nothing left, which reloads the list; some left, which shows
// their number; or an exception, after which the number is counted afresh.
QCoro::Task<void> RawReportsScreen::flushPending()
{
    QPointer<RawReportsScreen> self(this);
    bool failed = false;
    try {
        auto flushing = RawReportSyncService::flush();
        const int left = co_await flushing;
        if (!self)
            co_return;
        pendingLogs_ = left;
        // A flush that reports 0 left is checked against the stored count before the banner is
        // dropped. If flush() says 0 and pendingCount() says 2, the banner stays with 2 and no
        // reload follows.
        if (left == 0) {
            auto counting = RawReportSyncService::pendingCount();
            const int still = co_await counting;
            if (!self)
                co_return;
            if (still == 0) {
                // Reports whose logs just went through are listed now.
                auto loading = load(false);
                // Returns right after, because load() has already rebuilt the body with
                // pendingLogs_ at 0.
                co_await loading;
                co_return;
            }
            pendingLogs_ = still;
        }
    } catch (const std::exception&) {
        // Only a flag is set here, since C++ doesn't allow co_await inside a catch handler; the
        // recount that has to be awaited follows below.
        failed = true;
    }
    if (failed) {
        auto counting = RawReportSyncService::pendingCount();
        const int still = co_await counting;
        if (!self)
            co_return;
        pendingLogs_ = still;
    }
    if (self)
        refresh();
}

void RawReportsScreen::refresh()
{
    // A rebuild is often started by a button inside the old body, such as a chip whose click runs
    // setFilter(). Deleting the body at once would destroy that button while its signal is still
    // being delivered, so it leaves the layout and the window now and is deleted when control is
    // back in the event loop.
    if (body_) {
        column_->removeWidget(body_);
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    const ThemeColors& c = AppTheme::current().colors;
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("rawReportsBody"));
    auto* v = new QVBoxLayout(body_);
    v->setContentsMargins(16, 12, 16, 12);
    column_->addWidget(body_, 1);
    // While loading, the body holds this label and nothing else: no banner, chips, cards or "Send
    // Raw" button until load() clears loading_.
    if (loading_) {
        auto* spin = new QLabel(QStringLiteral("Loading…"), body_);
        spin->setObjectName(QStringLiteral("rawReportsSpinner"));
        spin->setAlignment(Qt::AlignCenter);
        v->addWidget(spin, 1);
        return;
    }
    if (pendingLogs_ > 0) {
        auto* banner = new QFrame(body_);
        banner->setObjectName(QStringLiteral("rawReportsBanner"));
        banner->setStyleSheet(QStringLiteral("#rawReportsBanner{background:rgba(255,152,0,25);border-radius:8px;}"));
        auto* h = new QHBoxLayout(banner);
        auto* text = new QLabel(QStringLiteral("⟳ ") + RawReportList::bannerText(pendingLogs_, agency()), banner);
        text->setObjectName(QStringLiteral("rawReportsBannerText"));
        h->addWidget(text, 1);
        auto* resend = new QPushButton(QStringLiteral("Resend"), banner);
        resend->setObjectName(QStringLiteral("rawReportsResend"));
        connect(resend, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(flushPending()); });
        h->addWidget(resend);
        v->addWidget(banner);
    }
    auto* chips = new QHBoxLayout;
    for (const QString& status : RawReportList::statuses(agency())) {
        // The count covers the whole list, not the current filter. Three reports add " (3)" to the
        // label, and none leaves the label bare.
        const int n = list_->count(status);
        auto* chip = new QPushButton(RawReportList::labelOf(status) + (n > 0 ? QStringLiteral(" (%1)").arg(n) : QString()), body_);
        chip->setObjectName(QStringLiteral("rawReportsChip_") + status);
        chip->setCheckable(true);
        chip->setChecked(status == filter_);
        chip->setProperty("variant", "chip");
        // The status is captured by value, as the loop variable is gone when the click comes.
        // setFilter() rebuilds the body, so the checked state of all chips comes from filter_ and
        // not from Qt's own toggling.
        connect(chip, &QPushButton::clicked, this, [this, status] { setFilter(status); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    v->addLayout(chips);
    auto* scroll = new QScrollArea(body_);
    scroll->setObjectName(QStringLiteral("rawReportsList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    auto* cards = new QVBoxLayout(inner);
    cards->setSpacing(8);
    // These are pointers into list_, good only until the next setReports(). They are used up
    // within this call, and the cards don't keep them.
    const auto visible = list_->visible(filter_);
    if (visible.empty()) {
        auto* none = new QLabel(QStringLiteral("No %1 reports").arg(RawReportList::labelOf(filter_).toLower()), inner);
        none->setObjectName(QStringLiteral("rawReportsNone"));
        none->setAlignment(Qt::AlignCenter);
        cards->addSpacing(48);
        cards->addWidget(none);
    }
    for (Json* r : visible)
        cards->addWidget(buildCard(*r));
    // The stretch takes up the spare height, so a few cards stay at the top at their natural size.
    cards->addStretch(1);
    scroll->setWidget(inner);
    v->addWidget(scroll, 1);
    PullRefresh::attach(scroll, scroll, [this] { AppErrorHooks::runGuarded(load(false)); });
    auto* sendRow = new QHBoxLayout;
    sendRow->addStretch(1);
    auto* sendRaw = new QPushButton(QStringLiteral("＋ Send Raw"), body_);
    sendRaw->setObjectName(QStringLiteral("rawReportsSendRaw"));
    sendRaw->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border-radius:16px;padding:10px 18px;font-weight:600;}")
                               .arg(c.primary.name(), c.onPrimary.name()));
    connect(sendRaw, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(openUpload(nullptr)); });
    sendRow->addWidget(sendRaw);
    v->addLayout(sendRow);
}

// Builds one card from top to bottom: title and badges, file count, a line that depends on the
// status, then the actions the user's role allows. The report is read only during the call; the
// handlers keep just the id or the link, so they outlive a replaced record.
QWidget* RawReportsScreen::buildCard(Json& report)
{
    const ThemeColors& c = AppTheme::current().colors;
    const QString status = RawReportList::statusOf(report);
    // A report without a usable id gets 0. Its card is still drawn, but both delete methods turn
    // away ids of 0 or less.
    const qint64 id = RawReportList::number(report, "id").value_or(0);
    // Created without a parent; refresh() adds it to the layout of `inner`, and that makes `inner`
    // its owner.
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("rawReportCard_%1").arg(id));
    // The selector names this one object, so the border isn't inherited by the labels and buttons
    // inside the card.
    card->setStyleSheet(QStringLiteral("#%1{border:1px solid %2;border-radius:10px;}").arg(card->objectName(), c.outlineVariant.name()));
    card->setCursor(Qt::PointingHandCursor);
    // A tap anywhere on the card (buttons on it take their own clicks).
    card->setProperty("rawReportId", id);
    card->installEventFilter(this);
    const bool isAgency = agency();
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(12, 10, 12, 10);
    auto* first = new QHBoxLayout;
    QString title = RawReportList::text(report, "title");
    auto* titleLabel = new QLabel(title.isEmpty() ? QStringLiteral("Untitled report") : title, card);
    titleLabel->setObjectName(QStringLiteral("rawReportTitle"));
    titleLabel->setStyleSheet(QStringLiteral("font-weight:700;"));
    first->addWidget(titleLabel, 1);
    if (RawReportList::number(report, "resubmit_count").value_or(0) > 0) {
        auto* tag = new QLabel(QStringLiteral("Resubmitted"), card);
        tag->setObjectName(QStringLiteral("rawReportResubmitted"));
        tag->setStyleSheet(QStringLiteral("color:#E64A19;background:rgba(230,74,25,30);border-radius:8px;padding:2px 8px;"));
        first->addWidget(tag);
    }
    const QColor colour = rawListColour(status);
    auto* badge = new QLabel(RawReportList::labelOf(status), card);
    badge->setObjectName(QStringLiteral("rawReportBadge"));
    // The badge uses the status colour twice, solid for the text and at alpha 30 of 255 behind it:
    // "approved" gives #1e88e5 on rgba(30,136,229,30).
    badge->setStyleSheet(QStringLiteral("color:%1;background:rgba(%2,%3,%4,30);border-radius:8px;padding:2px 8px;")
                             .arg(colour.name())
                             .arg(colour.red())
                             .arg(colour.green())
                             .arg(colour.blue()));
    first->addWidget(badge);
    v->addLayout(first);
    QString second = QStringLiteral("🎞 ") + RawReportList::fileCountText(RawReportList::number(report, "file_count").value_or(0));
    if (isAgency) {
        // The login stands in for a missing name, and with neither the uploader part is left out.
        QString uploader = RawReportList::text(report, "uploader_name");
        if (uploader.isEmpty())
            uploader = RawReportList::text(report, "uploader_login");
        if (!uploader.isEmpty())
            second += QStringLiteral("    👤 ") + uploader;
    }
    auto* detail = new QLabel(card);
    detail->setObjectName(QStringLiteral("rawReportDetails"));
    // Shortened once to 560 pixels in the label's own font; it isn't recalculated when the window
    // is resized.
    detail->setText(detail->fontMetrics().elidedText(second, Qt::ElideRight, 560));
    detail->setStyleSheet(QStringLiteral("color:%1;").arg(c.onSurfaceVariant.name()));
    v->addWidget(detail);
    if (status == QLatin1String("approved")) {
        // The text depends on the current time, which is why tick() repaints between reloads even
        // when no data has changed.
        auto* queue = new QLabel(QStringLiteral("⌛ ") + RawReportList::queueLine(report, rawListNow()), card);
        queue->setObjectName(QStringLiteral("rawReportQueue"));
        queue->setStyleSheet(QStringLiteral("background:rgba(30,136,229,25);border-radius:6px;padding:4px 8px;"));
        v->addWidget(queue);
    } else if (status == QLatin1String("published")) {
        const QString url = RawReportList::text(report, "published_url");
        if (url.isEmpty()) {
            auto* done = new QLabel(QStringLiteral("Published"), card);
            done->setStyleSheet(QStringLiteral("color:#2E7D32;"));
            v->addWidget(done);
        } else {
            auto* watch = new QPushButton(QStringLiteral("▶ Watch published video"), card);
            watch->setObjectName(QStringLiteral("rawReportWatch"));
            connect(watch, &QPushButton::clicked, this, [this, url] { openPublished(url); });
            v->addWidget(watch, 0, Qt::AlignLeft);
        }
    } else if (status == QLatin1String("rejected")) {
        if (const QString reason = RawReportList::text(report, "review_comment"); !reason.isEmpty()) {
            auto* line = new QLabel(QStringLiteral("Reason: ") + reason, card);
            line->setObjectName(QStringLiteral("rawReportReason"));
            line->setWordWrap(true);
            line->setStyleSheet(QStringLiteral("color:#E53935;"));
            v->addWidget(line);
        }
    }
    auto* actions = new QHBoxLayout;
    // Shared by the agency and reporter branches, which differ only in the click handler. The
    // stretch before the button pushes it to the right edge. It captures this function's locals by
    // reference, so it may be called only while buildCard() runs.
    const auto deleteButton = [&](auto onClick) {
        auto* del = new QPushButton(QStringLiteral("🗑"), card);
        del->setObjectName(QStringLiteral("rawReportDelete"));
        del->setToolTip(QStringLiteral("Delete"));
        del->setFlat(true);
        connect(del, &QPushButton::clicked, this, onClick);
        actions->addStretch(1);
        actions->addWidget(del);
    };
    // An agency can review and delete in any status. A reporter gets actions only for draft,
    // pending and rejected reports; once approved or published, the card offers neither edit nor
    // delete.
    if (isAgency) {
        auto* review = new QPushButton(QStringLiteral("Review"), card);
        review->setObjectName(QStringLiteral("rawReportReview"));
        connect(review, &QPushButton::clicked, this, [this, id] { AppErrorHooks::runGuarded(openReview(id)); });
        actions->addWidget(review);
        deleteButton([this, id] { AppErrorHooks::runGuarded(confirmDelete(id)); });
        v->addLayout(actions);
    } else if (status == QLatin1String("draft") || status == QLatin1String("pending") || status == QLatin1String("rejected")) {
        const bool rejected = status == QLatin1String("rejected");
        // Project reports get an instruction instead of an edit button, since they are changed in
        // the editor and sent again from there.
        if (RawReportList::kindOf(report) == QLatin1String("project")) {
            auto* hint = new QLabel(rejected ? QStringLiteral("Fix the project in the editor, then send it again to resubmit.")
                                             : QStringLiteral("Edit this project in the editor, then send it again to update."),
                                    card);
            hint->setObjectName(QStringLiteral("rawReportProjectHint"));
            hint->setWordWrap(true);
            actions->addWidget(hint, 1);
        } else {
            auto* edit = new QPushButton(rejected                               ? QStringLiteral("↻ Fix & Resubmit")
                                         : status == QLatin1String("draft") ? QStringLiteral("Continue draft")
                                                                            : QStringLiteral("Add / edit"),
                                         card);
            edit->setObjectName(QStringLiteral("rawReportEdit"));
            edit->setProperty("variant", "text");
            if (rejected)
                edit->setStyleSheet(QStringLiteral("color:#2E7D32;"));
            // Looks the report up at click time, so the upload screen starts from the newest
            // loaded record. A missing id compares unequal to any number, so a card that fell back
            // to 0 for that reason finds no match here.
            connect(edit, &QPushButton::clicked, this, [this, id] {
                for (const Json& r : list_->reports())
                    if (RawReportList::number(r, "id") == id) {
                        // The copy lives only until this handler returns. That is enough because
                        // openUpload() starts running at once and uses the pointer before its
                        // first co_await; a suspension placed ahead of that use would leave it
                        // dangling.
                        const Json copy = r;
                        AppErrorHooks::runGuarded(openUpload(&copy));
                        return;
                    }
            });
            actions->addWidget(edit);
        }
        deleteButton([this, id] { AppErrorHooks::runGuarded(deleteReporter(id)); });
        v->addLayout(actions);
    }
    return card;
}

// Labels let mouse events pass up to the card, while buttons accept theirs, so a press on "Review"
// doesn't open the card as well. The event goes on to the base class and isn't consumed.
bool RawReportsScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->property("rawReportId").isValid())
        openCard(watched->property("rawReportId").toLongLong());
    return QWidget::eventFilter(watched, event);
}

void RawReportsScreen::openCard(qint64 id)
{
    for (const Json& r : list_->reports()) {
        if (RawReportList::number(r, "id") != id)
            continue;
        // A reporter's draft goes straight on to the upload screen; every other case opens the
        // review screen, including a draft seen by an agency.
        if (!agency() && RawReportList::statusOf(r) == QLatin1String("draft")) {
            const Json copy = r;
            AppErrorHooks::runGuarded(openUpload(&copy));
        } else {
            AppErrorHooks::runGuarded(openReview(id));
        }
        return;
    }
}

void RawReportsScreen::openPublished(const QString& address)
{
    const QString trimmed = address.trimmed();
    // The order matters: an address that fails isOpenableWebUrl() doesn't reach openUrl(). A
    // refused address and a failed opening give the same notice.
    if (!isOpenableWebUrl(trimmed) || !ReportDialogs::seam().openUrl(QUrl(trimmed, QUrl::StrictMode)))
        notice(QStringLiteral("Could not open the link"), true);
}

// A null report starts a new one, otherwise the given one is continued. The list is reloaded only
// when the page returns a true value, so leaving it without sending costs no request.
QCoro::Task<void> RawReportsScreen::openUpload(const Json* report)
{
    Navigator* nav = Navigator::of(Navigator::pageOf(this));
    if (!nav)
        co_return;
    QPointer<RawReportsScreen> self(this);
    auto pushing = nav->pushForResult(new RawReportUploadScreen(report));
    const QVariant result = co_await pushing;
    if (self && result.toBool()) {
        auto loading = load(false);
        co_await loading;
    }
}

QCoro::Task<void> RawReportsScreen::openReview(qint64 id)
{
    Navigator* nav = Navigator::of(Navigator::pageOf(this));
    const Json* report = nullptr;
    for (const Json& r : list_->reports())
        if (RawReportList::number(r, "id") == id)
            report = &r;
    if (!nav || !report)
        co_return;
    QPointer<RawReportsScreen> self(this);
    // The constructor takes the report by value, so the page has its own copy and `report` isn't
    // needed after this line, even if a reload replaces list_ while the page is open.
    auto* page = new RawReviewScreen(*report);
    // A review lands in the list's record of that id, whatever reloads happened meanwhile.
    page->reviewed = [self, id](const Json& updated) {
        if (!self)
            return;
        // Searches the list as it is now, since the pointer found above may be stale. If a reload
        // has dropped the report, nothing is written.
        for (Json& r : self->list_->reports())
            if (RawReportList::number(r, "id") == id)
                r = updated;
        self->refresh();
    };
    auto pushing = nav->pushForResult(page);
    co_await pushing;
    // Reloads however the page was left, so the list ends up with the backend's version of the
    // record.
    if (self) {
        auto loading = load(false);
        co_await loading;
    }
}

// The agency's deletion: it removes the backend's record and leaves the Drive files alone, unlike
// deleteReporter(), which goes on to delete those too.
QCoro::Task<void> RawReportsScreen::confirmDelete(qint64 id)
{
    if (id <= 0)
        co_return;
    if (!rawListConfirmDelete(this, QStringLiteral("Delete raw report?"),
                              QStringLiteral("This removes it from the list. The files stay in your Google Drive unless you "
                                             "delete them there.")))
        co_return;
    QPointer<RawReportsScreen> self(this);
    std::optional<QString> error;
    try {
        auto call = AuthService::instance().deleteRawReports({id});
        const Json reply = co_await call;
        if (!AccountChrome::replyOk(reply))
            error = RawReportList::replyMessage(reply, QStringLiteral("Failed"));
    } catch (const std::exception& e) {
        error = NetworkErrorHandler::friendly(e);
    }
    if (!self)
        co_return;
    if (error) {
        notice(*error, true);
        co_return;
    }
    notice(QStringLiteral("Deleted"));
    auto loading = load(false);
    co_await loading;
}

QCoro::Task<void> RawReportsScreen::deleteReporter(qint64 id)
{
    if (id <= 0)
        co_return;
    // Copied before the dialog and the awaits: the Drive ids are needed after the backend has
    // deleted the report, when a reload may already have taken it out of list_.
    Json report;
    for (const Json& r : list_->reports())
        if (RawReportList::number(r, "id") == id)
            report = r;
    if (!rawListConfirmDelete(this, QStringLiteral("Delete report?"),
                              QStringLiteral("This permanently removes the report and all its files. This cannot be undone.")))
        co_return;
    QPointer<RawReportsScreen> self(this);
    const bool reporter = AuthService::instance().roles().userType() == QLatin1String("reporter");
    std::optional<QString> error;
    QStringList notRemoved;
    try {
        // The backend first: a refusal must not leave a listed report without its files.
        auto call = AuthService::instance().deleteRawReports({id});
        const Json reply = co_await call;
        // Throwing jumps over the whole Drive part to the shared error path, so a refused deletion
        // leaves every file in place.
        if (!AccountChrome::replyOk(reply))
            throw std::runtime_error(RawReportList::replyMessage(reply, QStringLiteral("Failed to delete")).toStdString());
        auto asking = reporter ? AuthService::instance().reporterDriveAccessToken() : AuthService::instance().driveAccessToken();
        const Json tokenReply = co_await asking;
        const QString token = RawReportList::text(tokenReply, "access_token");
        std::vector<std::pair<QString, QString>> items; // id, name shown when it stays
        // Deleting a Drive folder takes its contents along, so one item is enough when the folder
        // id is known. Without it the files and the script are listed one by one: two files and a
        // script make three items. Files without an id are skipped, as there is nothing to delete
        // by.
        if (const QString folder = RawReportList::text(report, "drive_folder_id"); !folder.isEmpty()) {
            items.emplace_back(folder, QStringLiteral("the report folder"));
        } else {
            if (const auto it = report.find("files"); it != report.end() && it->is_array())
                for (const Json& f : *it)
                    if (const QString fid = RawReportList::text(f, "id"); !fid.isEmpty())
                        items.emplace_back(fid, RawReportList::text(f, "name"));
            if (const QString script = RawReportList::text(report, "script_drive_id"); !script.isEmpty())
                items.emplace_back(script, QStringLiteral("script.txt"));
        }
        // One failure doesn't stop the rest; it only adds a name, or the id of an unnamed file, to
        // notRemoved. Without a token no deletion is tried and every item is reported as left
        // behind. The loop uses only locals, so it needs nothing from the screen while it waits.
        for (const auto& [item, name] : items) {
            bool gone = false;
            if (!token.isEmpty()) {
                auto deleting = DriveDownloadService::deleteFile(token, item);
                gone = co_await deleting;
            }
            if (!gone)
                notRemoved << (name.isEmpty() ? item : name);
        }
    } catch (const std::exception& e) {
        error = NetworkErrorHandler::friendly(e);
    }
    if (!self)
        co_return;
    if (error) {
        notice(*error, true);
        co_return;
    }
    // The report itself is gone in both cases; files that stayed behind only change the notice,
    // which then names them so the user can remove them by hand.
    if (notRemoved.isEmpty())
        notice(QStringLiteral("Report deleted"));
    else
        notice(QStringLiteral("Report deleted; not removed from Drive: ") + notRemoved.join(QStringLiteral(", ")), true);
    auto loading = load(false);
    co_await loading;
}

QCoro::Task<void> RawReportsScreen::folderSettings()
{
    QPointer<RawReportsScreen> self(this);
    auto reading = SettingsService::getAgencyDownloadFolder();
    const QString folder = co_await reading;
    if (!self)
        co_return;
    ReportChoice ask;
    ask.title = QStringLiteral("Download folder");
    ask.text = QStringLiteral("Downloaded projects are saved here. A fast local drive (SSD) is recommended for the quickest "
                              "downloads.\n\n") +
               (folder.isEmpty() ? QStringLiteral("Not set yet") : folder);
    ask.buttons = {QStringLiteral("Close"), QStringLiteral("Change")};
    ask.filled = 1;
    // Index 1 is "Change"; any other answer leaves the stored folder as it is.
    if (ReportDialogs::seam().choose(this, ask) != 1)
        co_return;
    // An empty setting makes this a first choice. A cancelled picker returns no value, and then no
    // notice is shown.
    auto picking = RawReviewScreen::pickAgencyFolder(this, folder.isEmpty());
    const std::optional<QString> chosen = co_await picking;
    if (chosen && self)
        notice(QStringLiteral("Download folder set."));
}
