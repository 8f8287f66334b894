/*
 * Supplies the YouTube wording, colours, backend calls and connected buttons for LiveConnectCard.
 * Sign-in and both buttons lead to fillKey, which asks the backend for an ingest address and key
 * and hands them to the streamTarget callback. While that request runs filling_ is set, which
 * makes busy() true and disables buttons built in that time. The request may outlast the card, so
 * fillKey works from copies and checks the alive flag before touching the card again.
 */
#include "app/widgets/youtube_connect_card.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/services/auth_service.h"
#include "app/widgets/brand_icons.h"
#include "app/widgets/painted_icons.h"
#include "app/widgets/reported_task.h"

namespace {
constexpr char kYoutubeCardLogTag[] = "YoutubeConnectCard";
// The Google Account page that lists the apps with access to the account.
constexpr char kGoogleConnectionsUrl[] = "https://myaccount.google.com/connections?filters=3,4&hl=en";

LiveConnectCard::Platform youtubePlatform()
{
    LiveConnectCard::Platform p;
    p.key = QStringLiteral("youtube");
    p.name = QStringLiteral("YouTube");
    p.connectLabel = QStringLiteral("Connect to YouTube");
    p.idleLine = QStringLiteral("Sign in once and the stream key fills in by itself.");
    p.startFailure = QStringLiteral("Could not start YouTube sign-in");
    p.accountSettingsLabel = QStringLiteral("Google Account settings");
    p.accountSettingsUrl = QString::fromLatin1(kGoogleConnectionsUrl);
    p.accessWord = QStringLiteral("YouTube account");
    p.dialogAccess = QStringLiteral("YouTube channel");
    p.brand = QColor(0xFF, 0x00, 0x00);
    p.background = QColor(0x3A, 0x3A, 0x3A);
    p.text = QColor(0xF2, 0xF2, 0xF2);
    p.textSoft = QColor(0xB8, 0xB8, 0xB8);
    return p;
}
} // namespace

YoutubeConnectCard::YoutubeConnectCard(Callbacks callbacks, QWidget* parent, PollTimerFactory makePollTimer)
    : LiveConnectCard(youtubePlatform(), std::move(makePollTimer), parent), streamTarget_(std::move(callbacks.streamTarget))
{
    setObjectName(QStringLiteral("liveConnectCard"));
    onConnection = std::move(callbacks.connection);
    onAccessLost = std::move(callbacks.accessLost);
    // Comes last, so whatever begin() reports finds the callbacks in place. A call made from the
    // base constructor would not reach the overrides of this class.
    begin();
}

QCoro::Task<LiveConnectCard::Json> YoutubeConnectCard::askStatus() { return AuthService::instance().youtubeStatus(); }

QCoro::Task<LiveConnectCard::Json> YoutubeConnectCard::askConnectUrl() { return AuthService::instance().youtubeConnectUrl(); }

QCoro::Task<LiveConnectCard::Json> YoutubeConnectCard::askDisconnect() { return AuthService::instance().youtubeDisconnect(); }

std::optional<QString> YoutubeConnectCard::nameIn(const Json& reply) const { return replyText(reply, "channel_title"); }

// Makes the same request as the "Use my stream key" button, so the key arrives after sign-in
// without another click.
void YoutubeConnectCard::afterSignIn() { runReported(fillKey(false), this, kYoutubeCardLogTag); }

// Has no parent yet; the caller must place it in a layout or delete it.
QWidget* YoutubeConnectCard::brandIcon() const { return new YouTubeIcon(20); }

QCoro::Task<void> YoutubeConnectCard::fillKey(bool refresh)
{
    // The flag is copied into the coroutine because reading alive_ after the wait would itself
    // touch a card that may be destroyed.
    const std::shared_ptr<bool> alive = alive_;
    // The card may be gone when the key comes (the go-live sheet builds its step again
    // on the connection the card reports): the key still goes to the studio, through a
    // copy of the hand-over taken now; the card itself is touched only while it lives.
    const std::function<void(const QString&, const QString&)> streamTarget = streamTarget_;
    filling_ = true;
    render();
    const QString fallback = QStringLiteral("Could not get the stream key");
    // Failures are only noted inside the try and shown further down, once the card is known to be
    // alive.
    std::optional<QString> failure;
    try {
        auto asking = AuthService::instance().youtubeStream(refresh);
        const Json reply = co_await asking;
        const QString url = replyText(reply, "ingest_url").value_or(QString());
        const QString key = replyText(reply, "stream_key").value_or(QString());
        // A true status is not enough. A reply with status true and an empty stream_key takes the
        // else branch, so the host never receives half a target.
        if (replyTrue(reply, "status") && !url.isEmpty() && !key.isEmpty()) {
            if (streamTarget)
                streamTarget(url, key);
            // Read after the hand-over, because the host's callback may itself remove the card.
            if (*alive)
                notice(QStringLiteral("Stream key filled in"));
        } else {
            failure = replyText(reply, "message").value_or(fallback);
        }
    } catch (const std::exception&) {
        failure = fallback;
    }
    // Past this point the members are used again, so a destroyed card has to leave here.
    if (!*alive)
        co_return;
    if (failure)
        errorNotice(*failure);
    filling_ = false;
    render();
}

void YoutubeConnectCard::addConnectedFace(QVBoxLayout* column)
{
    auto* row = new QHBoxLayout;
    QPushButton* use = filledButton(QStringLiteral("Use my stream key"));
    use->setObjectName(QStringLiteral("useKeyButton"));
    // busy() is read once, while the face is built; a later change of filling_ shows only when the
    // face is built again.
    use->setEnabled(!busy());
    auto* fresh = new QToolButton;
    fresh->setObjectName(QStringLiteral("freshKeyButton"));
    fresh->setToolTip(QStringLiteral("Get a fresh key"));
    fresh->setIcon(QIcon(PaintedIcons::refresh(36, platform_.text)));
    fresh->setIconSize(QSize(18, 18));
    fresh->setMinimumSize(36, 36);
    fresh->setEnabled(!busy());
    fresh->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 8px; background: transparent; }")
                             .arg(platform_.textSoft.name()));
    row->addWidget(use, 1);
    row->addWidget(fresh);
    column->addLayout(row);
    connect(use, &QPushButton::clicked, this, [this] { runReported(fillKey(false), this, kYoutubeCardLogTag); });
    connect(fresh, &QToolButton::clicked, this, [this] { runReported(fillKey(true), this, kYoutubeCardLogTag); });
}
