/*
 * Links the user's Google Drive: the card asks the server for the state, hands the server's
 * address to the browser, then polls until the server reports the link. Button clicks, timer ticks
 * and the first show each start a coroutine; these update loading_, waiting_, connected_ and
 * email_ and call render(), which picks the visible page from the flags. A coroutine can outlive
 * the card, so each holds a copy of alive_ and tests it after a wait before touching a member.
 * pollGeneration_ likewise tells a late poll answer from a current one.
 */
#include "app/widgets/drive_connect_card.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/config/app_theme.h"
#include "app/services/auth_service.h"
#include "app/services/network_error_handler.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/notice.h"
#include "app/widgets/painted_icons.h"
#include "app/widgets/spinner.h"

namespace {
using Json = nlohmann::ordered_json;
constexpr char kDriveCardLogTag[] = "DriveConnectCard";

// QTimer repeats until stopped, so one start() gives a tick at each interval.
class QtDrivePollTimer final : public DrivePollTimer {
public:
    QtDrivePollTimer()
    {
        connect(&timer_, &QTimer::timeout, this, &DrivePollTimer::ticked);
    }
    void start(int intervalMs) override { timer_.start(intervalMs); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

// Counts nothing but a JSON true: a missing key, null, 1 or the string "true" give false. find()
// on a reply that is no object returns end(), so that is false too.
bool driveReplyTrue(const Json& reply, const char* key)
{
    const auto it = reply.find(key);
    return it != reply.end() && it->is_boolean() && it->get<bool>();
}

// Missing and null both give no value, while an empty string is returned as it is. Other types
// come back as their JSON text: the number 42 gives "42".
std::optional<QString> driveReplyText(const Json& reply, const char* key)
{
    const auto it = reply.find(key);
    if (it == reply.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// The round badge: a cloud with a tick (linked) or a cloud with a plus (not linked).
QPixmap driveBadge(bool connected, const QColor& colour)
{
    // The pixmap has 80 by 80 pixels at a ratio of 2, so the coordinates below run from 0 to 40.
    // The 48 pixel cloud drawn into 24 units therefore keeps its size in pixels.
    const int size = 40;
    QPixmap badge(size * 2, size * 2);
    badge.setDevicePixelRatio(2);
    badge.fill(Qt::transparent);
    QPainter p(&badge);
    p.setRenderHint(QPainter::Antialiasing);
    QColor plate = colour;
    plate.setAlpha(40);
    p.setPen(Qt::NoPen);
    p.setBrush(plate);
    p.drawEllipse(QRectF(0, 0, size, size));
    p.drawPixmap(QRectF(8, 8, 24, 24), PaintedIcons::cloudDownload(48, colour), QRectF(0, 0, 48, 48));
    // Cover the cloud's arrow with the state's own mark.
    QPainterPath cover;
    cover.addEllipse(QRectF(15, 15, 10, 11));
    p.fillPath(cover, colour);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (connected) {
        p.drawPolyline(QPolygonF({QPointF(16.5, 20.5), QPointF(19, 23), QPointF(23.5, 18)}));
    } else {
        p.drawLine(QPointF(20, 17), QPointF(20, 24));
        p.drawLine(QPointF(16.5, 20.5), QPointF(23.5, 20.5));
    }
    return badge;
}
} // namespace

DriveConnectCard::DriveConnectCard(QWidget* parent)
    : DriveConnectCard(Seams{}, parent)
{
}

DriveConnectCard::DriveConnectCard(Seams seams, QWidget* parent)
    : QFrame(parent)
    , seams_(std::move(seams))
{
    // A factory in the seams replaces the real timer; it must return one, as the next line
    // connects to it.
    pollTimer_ = seams_.makePollTimer ? seams_.makePollTimer() : std::make_unique<QtDrivePollTimer>();
    connect(pollTimer_.get(), &DrivePollTimer::ticked, this, [this] { runReported(pollTick(), this, kDriveCardLogTag); });
    buildUi();
    render();
}

// Coroutines still waiting hold their own copy of the alive_ pointer, so they can read the false
// set here after the card's members are gone.
DriveConnectCard::~DriveConnectCard()
{
    *alive_ = false;
    pollTimer_->stop();
}

void DriveConnectCard::buildUi()
{
    setObjectName(QStringLiteral("driveConnectCard"));
    setFrameShape(QFrame::StyledPanel);
    const ThemeColors& c = AppTheme::current().colors;
    // QLabel is itself a QFrame, so the rule names the card's object name; a plain QFrame rule
    // would also frame the badge label. The name set above must match the one in the sheet.
    setStyleSheet(QStringLiteral("QFrame#driveConnectCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(c.surfaceContainer.name(), c.outlineVariant.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);

    badge_ = new QLabel;
    badge_->setFixedSize(40, 40);
    row->addWidget(badge_);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Google Drive"));
    title->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 15px; background: transparent; border: none;"));
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("driveStatusLine"));
    status_->setWordWrap(true);
    status_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: transparent; border: none;").arg(c.onSurfaceVariant.name()));
    status_->setMaximumHeight(status_->fontMetrics().lineSpacing() * 2 + 4); // at most two lines
    texts->addWidget(title);
    texts->addWidget(status_);
    row->addLayout(texts, 1);

    trailing_ = new QStackedWidget;
    trailing_->setStyleSheet(QStringLiteral("background: transparent; border: none;"));

    checkingPage_ = new QWidget;
    auto* checking = new QHBoxLayout(checkingPage_);
    checking->setContentsMargins(0, 0, 0, 0);
    checking->addStretch();
    checking->addWidget(new Spinner(18, 2));

    waitingPage_ = new QWidget;
    auto* waiting = new QHBoxLayout(waitingPage_);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->addStretch();
    waiting->addWidget(new Spinner(16, 2));
    waiting->addWidget(new QLabel(QStringLiteral("Waiting…")));

    connectedPage_ = new QWidget;
    auto* linked = new QHBoxLayout(connectedPage_);
    linked->setContentsMargins(0, 0, 0, 0);
    linked->addStretch();
    disconnectButton_ = new QPushButton(QStringLiteral("Disconnect"));
    disconnectButton_->setFlat(true);
    disconnectButton_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 6px 10px;"
                                                    " font-weight: 600; }")
                                         .arg(c.error.name()));
    disconnectButton_->setCursor(Qt::PointingHandCursor);
    linked->addWidget(disconnectButton_);

    connectPage_ = new QWidget;
    auto* unlinked = new QHBoxLayout(connectPage_);
    unlinked->setContentsMargins(0, 0, 0, 0);
    unlinked->setSpacing(6);
    unlinked->addStretch();
    copyButton_ = new QToolButton;
    copyButton_->setIcon(GlyphIcons::icon(GlyphIcons::Link, c.onSurfaceVariant));
    copyButton_->setToolTip(QStringLiteral("Copy link (open in the right browser)"));
    copyButton_->setAutoRaise(true);
    copyButton_->setCursor(Qt::PointingHandCursor);
    connectButton_ = new QPushButton(GlyphIcons::icon(GlyphIcons::Link, c.onPrimary), QStringLiteral("Connect"));
    connectButton_->setCursor(Qt::PointingHandCursor);
    connectButton_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 16px; padding: 6px 14px;"
                                                 " font-weight: 600; }")
                                      .arg(c.primary.name(), c.onPrimary.name()));
    unlinked->addWidget(copyButton_);
    unlinked->addWidget(connectButton_);

    for (QWidget* page : {checkingPage_, waitingPage_, connectedPage_, connectPage_})
        trailing_->addWidget(page);
    row->addWidget(trailing_);

    connect(connectButton_, &QPushButton::clicked, this, [this] { runReported(connectDrive(), this, kDriveCardLogTag); });
    connect(copyButton_, &QToolButton::clicked, this, [this] { runReported(copyLink(), this, kDriveCardLogTag); });
    connect(disconnectButton_, &QPushButton::clicked, this, [this] { runReported(disconnectDrive(), this, kDriveCardLogTag); });
}

QString DriveConnectCard::statusText() const
{
    // Loading wins over connected. Waiting has no text of its own: the trailing page shows it. An
    // empty address counts as none, so the separator is not left hanging.
    if (loading_)
        return QStringLiteral("Checking…");
    if (connected_)
        return email_ && !email_->isEmpty() ? QStringLiteral("Connected · %1").arg(*email_) : QStringLiteral("Connected");
    return QStringLiteral("Connect to upload reports to your own Drive");
}

void DriveConnectCard::render()
{
    const ThemeColors& c = AppTheme::current().colors;
    badge_->setPixmap(driveBadge(connected_, connected_ ? QColor(0x2e, 0x7d, 0x32) : c.primary));
    // The label wraps, so the text may take two widths less 24 px: a width of 200 allows 376.
    // Widths under 120 count as 120, which gives 216.
    status_->setText(status_->fontMetrics().elidedText(statusText(), Qt::ElideRight, qMax(120, status_->width()) * 2 - 24));
    // The order is the precedence. Since waiting_ hides the Connect page, a second click cannot
    // start another attempt while one is running.
    if (loading_)
        trailing_->setCurrentWidget(checkingPage_);
    else if (waiting_)
        trailing_->setCurrentWidget(waitingPage_);
    else if (connected_)
        trailing_->setCurrentWidget(connectedPage_);
    else
        trailing_->setCurrentWidget(connectPage_);
}

void DriveConnectCard::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // A widget can be shown many times; the flag lets just the first show ask the server.
    if (!statusRequested_) {
        statusRequested_ = true;
        runReported(loadStatus(), this, kDriveCardLogTag);
    }
}

// Needs a valid address with a host. https passes; plain http passes just when the seams allow it
// and the host is a loopback IP address. QHostAddress does not resolve names, so a host name fails
// there.
bool DriveConnectCard::acceptsAuthUrl(const QString& address) const
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return seams_.allowLoopbackHttp && url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

void DriveConnectCard::showFailure(const QString& text) { Notice::showError(this, text); }

// An exception or a reply without a true status keeps connected_ and email_ as they were. loading_
// is cleared either way, or the spinner would stay. An exception skips the alive test inside the
// try, hence the second one after it.
QCoro::Task<void> DriveConnectCard::loadStatus()
{
    const std::shared_ptr<bool> alive = alive_;
    try {
        auto request = AuthService::instance().driveStatus();
        const Json reply = co_await request;
        if (!*alive)
            co_return;
        if (driveReplyTrue(reply, "status")) {
            connected_ = driveReplyTrue(reply, "connected");
            email_ = driveReplyText(reply, "email");
        }
    } catch (const std::exception&) {
        // Not linked as far as the card can tell; the user can still connect.
    }
    if (!*alive)
        co_return;
    loading_ = false;
    render();
}

// Gives an address when the reply has a true status and acceptsAuthUrl() agrees. No value means
// that a message has been shown already or the card is gone, so callers add none. Exceptions pass
// through to the caller.
QCoro::Task<std::optional<QString>> DriveConnectCard::fetchAuthUrl()
{
    const std::shared_ptr<bool> alive = alive_;
    auto request = AuthService::instance().driveConnectUrl();
    const Json reply = co_await request;
    if (!*alive)
        co_return std::nullopt;
    const std::optional<QString> address = driveReplyText(reply, "auth_url");
    if (driveReplyTrue(reply, "status") && address && !address->isEmpty()) {
        if (acceptsAuthUrl(*address))
            co_return address;
        showFailure(QStringLiteral("Could not start Google connect: the address from the server is not a secure web address."));
        co_return std::nullopt;
    }
    showFailure(driveReplyText(reply, "message").value_or(QStringLiteral("Could not start Google connect")));
    co_return std::nullopt;
}

// Shows the wait before the address is fetched, so the ways out must end it: a missing address and
// an exception clear waiting_ here, while success hands it on to startPolling().
QCoro::Task<void> DriveConnectCard::connectDrive()
{
    const std::shared_ptr<bool> alive = alive_;
    waiting_ = true;
    render();
    std::optional<QString> failure;
    try {
        auto fetch = fetchAuthUrl();
        const std::optional<QString> address = co_await fetch;
        if (!*alive)
            co_return;
        if (!address) {
            waiting_ = false;
            render();
            co_return;
        }
        // Copied before the browser is tried, so the message about a copied link is true when
        // opening fails. Polling starts in either case, as the user may paste the link by hand.
        QGuiApplication::clipboard()->setText(*address);
        const QUrl url(*address);
        const bool opened = seams_.openLink ? seams_.openLink(url) : QDesktopServices::openUrl(url);
        if (!opened)
            showFailure(QStringLiteral("Could not open the browser — the link is copied, paste it manually"));
        startPolling();
    } catch (const std::exception& e) {
        failure = NetworkErrorHandler::friendly(e);
    }
    if (failure && *alive) {
        showFailure(*failure);
        waiting_ = false;
        render();
    }
}

// waiting_ is left alone until startPolling(), so a failed fetch leaves the Connect page up and
// has nothing to undo.
QCoro::Task<void> DriveConnectCard::copyLink()
{
    const std::shared_ptr<bool> alive = alive_;
    std::optional<QString> failure;
    try {
        auto fetch = fetchAuthUrl();
        const std::optional<QString> address = co_await fetch;
        if (!*alive || !address)
            co_return;
        QGuiApplication::clipboard()->setText(*address);
        Notice::show(this, QStringLiteral("Link copied — paste it in the browser signed in to the right account"));
        startPolling();
    } catch (const std::exception& e) {
        // Offline or a failing server: a message, never the crash dialog.
        failure = NetworkErrorHandler::friendly(e);
    }
    if (failure && *alive)
        showFailure(*failure);
}

// Can be called while a poll runs: the count goes back to zero, and the new generation voids
// answers to requests of the earlier run.
void DriveConnectCard::startPolling()
{
    waiting_ = true;
    polls_ = 0;
    ++pollGeneration_;
    pollTimer_->stop();
    pollTimer_->start(kPollIntervalMs);
    render();
}

// Stopping the timer is not enough: a request already sent can still answer, and the raised
// generation makes pollTick() drop it. Callers clear waiting_ and render themselves.
void DriveConnectCard::stopPolling()
{
    ++pollGeneration_;
    pollTimer_->stop();
}

// Slow replies can make ticks overlap, so each keeps its own number and generation. The first
// linked answer calls stopPolling(); later ones then fail the generation test, and the notice
// shows once.
QCoro::Task<void> DriveConnectCard::pollTick()
{
    const std::shared_ptr<bool> alive = alive_;
    const int generation = pollGeneration_;
    const int tick = ++polls_;
    // The generation is not raised here, so the last answer still counts. If the limit were 3, the
    // third tick would stop the timer, and without a link the block at the end would bring the
    // Connect page back.
    if (tick >= kMaxPolls)
        pollTimer_->stop(); // the last tick: nothing after it, whatever its answer
    bool linked = false;
    std::optional<QString> email;
    try {
        auto request = AuthService::instance().driveStatus();
        const Json reply = co_await request;
        linked = driveReplyTrue(reply, "status") && driveReplyTrue(reply, "connected");
        email = driveReplyText(reply, "email");
    } catch (const std::exception&) {
        // A failed tick is ignored; the next one asks again.
    }
    if (!*alive || generation != pollGeneration_)
        co_return; // the card went away, or this poll ended or was restarted meanwhile
    if (linked) {
        stopPolling();
        connected_ = true;
        email_ = email;
        waiting_ = false;
        render();
        Notice::show(this, QStringLiteral("Google Drive connected"));
        co_return;
    }
    if (tick >= kMaxPolls) {
        stopPolling();
        waiting_ = false;
        render();
    }
}

// A refusal, or a card that went away during the question, ends this before the request. The flags
// change on a true status alone, so the card shows the link until the server confirms its removal.
QCoro::Task<void> DriveConnectCard::disconnectDrive()
{
    const std::shared_ptr<bool> alive = alive_;
    auto ask = ConfirmDialog::ask(this, QStringLiteral("Disconnect Google Drive?"),
                                  QStringLiteral("New reports won't upload to Drive until you reconnect. Files already uploaded stay in your Drive."),
                                  QStringLiteral("Cancel"), QStringLiteral("Disconnect"), true);
    const bool confirmed = co_await ask;
    if (!*alive || !confirmed)
        co_return;
    std::optional<QString> failure;
    try {
        auto request = AuthService::instance().driveDisconnect();
        const Json reply = co_await request;
        if (*alive && driveReplyTrue(reply, "status")) {
            connected_ = false;
            email_.reset();
            render();
            Notice::show(this, QStringLiteral("Google Drive disconnected"));
        }
    } catch (const std::exception& e) {
        failure = NetworkErrorHandler::friendly(e);
    }
    if (failure && *alive)
        showFailure(*failure);
}
