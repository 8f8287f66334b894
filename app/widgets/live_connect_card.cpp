/*
 * Takes a streaming account through connecting, waiting and disconnecting, with the backend's
 * answers coming from the ask functions a subclass supplies. begin() loads the first status;
 * connectAccount() fetches a sign-in link and starts the poll timer, whose ticks run pollTick()
 * until the account is linked or the tries run out. The visible face is built by render() from the
 * flags and optional texts, so a changed flag shows only after the next render(). The coroutines
 * keep their own copy of alive_ and test it after waiting, because the card can be destroyed while
 * a reply is under way.
 */
#include "app/widgets/live_connect_card.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/config/reseller_registry.h"
#include "app/services/reseller_config_service.h"
#include "app/services/settings_service.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/notice.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/spinner.h"

namespace {
constexpr char kLiveCardLogTag[] = "LiveConnectCard";

// Passes the timeouts of a QTimer on as ticked(), so the card listens to the same signal whichever
// timer the factory supplied.
class QtSignInPollTimer final : public DrivePollTimer {
public:
    QtSignInPollTimer() { connect(&timer_, &QTimer::timeout, this, &DrivePollTimer::ticked); }
    void start(int intervalMs) override { timer_.start(intervalMs); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

QLabel* cardLine(const QString& text, const QColor& colour, int px = 13)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; background: transparent; border: none;")
                             .arg(colour.name())
                             .arg(px));
    return label;
}
} // namespace

LiveConnectCard::LiveConnectCard(Platform platform, PollTimerFactory makePollTimer, QWidget* parent)
    : QFrame(parent), platform_(std::move(platform))
{
    setObjectName(QStringLiteral("liveConnectCard"));
    setStyleSheet(QStringLiteral("QFrame#liveConnectCard { background: %1; border-radius: 12px; }")
                      .arg(platform_.background.name()));
    pollTimer_ = makePollTimer ? makePollTimer() : std::make_unique<QtSignInPollTimer>();
    // Each tick starts its own pollTick() coroutine, so several can be suspended at once;
    // tickInFlight_ and pollGeneration_ keep them apart.
    connect(pollTimer_.get(), &DrivePollTimer::ticked, this, [this] { runReported(pollTick(), this, kLiveCardLogTag); });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    setVisible(false); // no space until the backend says the platform is offered
}

// The coroutines share the flag behind alive_, so it outlives the card. Setting it to false tells
// a suspended one not to touch members when it resumes.
LiveConnectCard::~LiveConnectCard()
{
    *alive_ = false;
    pollTimer_->stop();
}

void LiveConnectCard::begin() { runReported(loadStatus(), this, kLiveCardLogTag); }

// Strict on purpose of type: a missing key, a null, the number 1 or the string "true" all count as
// false.
bool LiveConnectCard::replyTrue(const Json& reply, const char* key)
{
    const auto it = reply.find(key);
    return it != reply.end() && it->is_boolean() && it->get<bool>();
}

// A missing key and a null both give nullopt, which lets callers fall back with value_or(). A
// string comes back without its JSON quotes; other values come back as their JSON text, so the
// number 42 becomes "42".
std::optional<QString> LiveConnectCard::replyText(const Json& reply, const char* key)
{
    const auto it = reply.find(key);
    if (it == reply.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// The order of the tests is the priority: a running sign-in hides the connected line, and a
// connection hides the removed-access line. An empty account name is treated like a missing one.
QString LiveConnectCard::statusText() const
{
    if (waiting_)
        return QStringLiteral("Waiting for you to finish sign-in in the browser…");
    if (connected_)
        return accountName_ && !accountName_->isEmpty() ? QStringLiteral("Connected as ") + *accountName_
                                                        : QStringLiteral("Connected");
    if (accessRemoved_)
        return QStringLiteral("%1 access was removed. Please connect again.").arg(platform_.name);
    return platform_.idleLine;
}

void LiveConnectCard::notice(const QString& text) { Notice::show(this, text); }

void LiveConnectCard::errorNotice(const QString& text) { Notice::showError(this, text); }

// Compares the backend's answer with the connection remembered in the settings to notice access
// that was withdrawn elsewhere. Example: the setting says true and the reply says available but
// not connected. Then accessRemoved_ is set, onAccessLost runs and the setting becomes false, so
// the next load shows the plain idle line.
QCoro::Task<void> LiveConnectCard::loadStatus()
{
    const std::shared_ptr<bool> alive = alive_;
    try {
        auto asking = askStatus();
        const Json reply = co_await asking;
        if (*alive && replyTrue(reply, "status")) {
            available_ = replyTrue(reply, "available");
            connected_ = replyTrue(reply, "connected");
            accountName_ = nameIn(reply);
            // The remembered value has to be read before it is overwritten further down, or a lost
            // connection could not be told from one that never existed.
            auto reading = SettingsService::getLiveWasConnected(platform_.key);
            const bool wasConnected = co_await reading;
            if (*alive && available_ && wasConnected && !connected_) {
                accessRemoved_ = true;
                if (onAccessLost)
                    onAccessLost();
            }
            // While the platform is not offered the setting is left alone, so the remembered
            // connection is still there when it is offered again.
            if (*alive && available_) {
                auto writing = SettingsService::setLiveWasConnected(platform_.key, connected_);
                co_await writing;
            }
            if (*alive && onConnection)
                onConnection(available_ && connected_);
        }
    } catch (const std::exception&) {
        // The card stays out of the way; the platform can still be used by hand.
    }
    // Also reached after an exception. If askStatus() itself threw, available_ still has its
    // initial false and render() keeps the card hidden.
    if (!*alive)
        co_return;
    loading_ = false;
    render();
    afterLoad();
}

// Sets waiting_ and renders before asking for the link, so the status line changes at once and,
// with the default busy(), the connect button is disabled while the request runs. Each failing
// path with the card still alive clears waiting_ again; otherwise the card would stay stuck in the
// waiting face.
QCoro::Task<void> LiveConnectCard::connectAccount()
{
    const std::shared_ptr<bool> alive = alive_;
    accessRemoved_ = false;
    waiting_ = true;
    render();
    bool failed = false;
    try {
        auto asking = askConnectUrl();
        const Json reply = co_await asking;
        const std::optional<QString> link = replyText(reply, "auth_url");
        // A refused request, a missing link and an empty link end the same way. The backend's own
        // message is preferred, with the platform's startFailure as the fallback.
        if (!replyTrue(reply, "status") || !link || link->isEmpty()) {
            if (*alive) {
                errorNotice(replyText(reply, "message").value_or(platform_.startFailure));
                waiting_ = false;
                render();
            }
            co_return;
        }
        if (!*alive)
            co_return;
        // Stored before startPolling(), since that call renders and the link box is added only
        // when authUrl_ is set.
        authUrl_ = link;
        startPolling();
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed && *alive) {
        errorNotice(platform_.startFailure);
        waiting_ = false;
        render();
    }
}

// Begins a fresh count for one sign-in. With an interval of 3000 ms and a limit of 40 ticks, the
// card waits about 120 seconds before it gives up.
void LiveConnectCard::startPolling()
{
    waiting_ = true;
    polls_ = 0;
    // Replies to questions asked during an earlier sign-in carry the old generation and are
    // ignored by pollTick().
    ++pollGeneration_;
    pollTimer_->stop();
    pollTimer_->start(kPollIntervalMs);
    render();
}

// Stopping the timer does not cancel a request already sent; raising the generation is what makes
// its late reply harmless.
void LiveConnectCard::stopPolling()
{
    ++pollGeneration_;
    pollTimer_->stop();
}

// Handles one timer tick: counts it, asks for the status unless an earlier question is still open,
// then either finishes the sign-in, gives up or leaves the rest to the next tick. Ticks that do
// not ask still reach the limit check, so a backend that never answers cannot keep the card
// waiting forever.
QCoro::Task<void> LiveConnectCard::pollTick()
{
    const std::shared_ptr<bool> alive = alive_;
    // Taken before the wait, so that the comparison after it shows whether polling was stopped or
    // restarted in between.
    const int generation = pollGeneration_;
    const int tick = ++polls_;
    // A slow backend would otherwise pile up status requests; the tick still counts.
    const bool ask = !tickInFlight_;
    bool linked = false;
    std::optional<QString> name;
    if (ask) {
        tickInFlight_ = true;
        try {
            auto asking = askStatus();
            const Json reply = co_await asking;
            linked = replyTrue(reply, "status") && replyTrue(reply, "connected");
            name = nameIn(reply);
        } catch (const std::exception&) {
            // A failed tick is dropped; the next one asks again.
        }
        if (!*alive)
            co_return;
        // Cleared before the generation is compared, because a reply belonging to an abandoned
        // sign-in must still free the way for the next question.
        tickInFlight_ = false;
    }
    // Only a card still waiting on this very sign-in takes the answer, so a late reply
    // never runs the connected steps a second time.
    if (!*alive || generation != pollGeneration_ || !waiting_)
        co_return;
    // Tested before the limit, so a positive answer to the question sent on tick 40 still connects
    // the account if nothing has ended the polling meanwhile.
    if (linked) {
        stopPolling();
        markConnected(name);
        afterSignIn();
        co_return;
    }
    // Giving up keeps authUrl_, so the rendered face still shows the link and its button reads
    // "Restart sign-in".
    if (tick >= kMaxPolls) {
        stopPolling();
        waiting_ = false;
        render();
    }
}

// Updates the flags before onConnection runs, so a listener that looks at the card already finds
// it connected. The link is dropped because it has served its purpose.
void LiveConnectCard::markConnected(std::optional<QString> name)
{
    connected_ = true;
    accountName_ = std::move(name);
    waiting_ = false;
    authUrl_.reset();
    // Started without waiting for it, so the new face appears without a delay from the settings.
    runReported(SettingsService::setLiveWasConnected(platform_.key, true), this, kLiveCardLogTag);
    if (onConnection)
        onConnection(true);
    render();
    notice(platform_.name + QStringLiteral(" connected"));
}

// Changes only the flag and tells the listener; the account name and the remembered setting are
// left as they are, and the backend is not asked.
void LiveConnectCard::dropConnection()
{
    connected_ = false;
    if (onConnection)
        onConnection(false);
    render();
}

// Prefers the name from the loaded configuration and falls back to the built-in one when there is
// no configuration or its name is empty.
QString LiveConnectCard::editionName() const
{
    const auto& config = ResellerConfigService::instance().config();
    if (config && !config->appDisplayName.isEmpty())
        return config->appDisplayName;
    // A string_view need not end in a zero byte, so its length is passed along.
    const std::string_view name = ResellerRegistry::current().displayName;
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

// Asks the user first and then the backend, and clears local state only once the backend has
// agreed. The card may vanish during the dialog, the request or the settings write, so alive is
// tested after each of them.
QCoro::Task<void> LiveConnectCard::disconnectAccount()
{
    const std::shared_ptr<bool> alive = alive_;
    // arg() applies to the literal alone, so a percent sign in the edition name is never read as a
    // placeholder.
    const QString text = editionName() +
                         QStringLiteral(" will lose access to your %1 and all saved %2 data will be deleted from this device and "
                                        "our server. You can connect again anytime.")
                             .arg(platform_.dialogAccess, platform_.name);
    auto asking = ConfirmDialog::ask(this, QStringLiteral("Disconnect %1?").arg(platform_.name), text,
                                     QStringLiteral("Cancel"), QStringLiteral("Disconnect"),
                                     ConfirmDialog::Tone::dangerText);
    const bool confirmed = co_await asking;
    if (!*alive || !confirmed)
        co_return;
    disconnecting_ = true;
    render();
    const QString offline = QStringLiteral("Couldn’t disconnect. Please check your internet and try again.");
    std::optional<QString> failure;
    try {
        auto sending = askDisconnect();
        const Json reply = co_await sending;
        // A refusal leaves the link in place on the backend, so the card stays connected.
        if (!replyTrue(reply, "status"))
            failure = replyText(reply, "message").value_or(offline);
    } catch (const std::exception&) {
        failure = offline;
    }
    if (!*alive)
        co_return;
    disconnecting_ = false;
    // The flags for connection, name and link are untouched here, so render() brings back the
    // connected face with its button enabled again under the default disconnectAllowed().
    if (failure) {
        render();
        errorNotice(*failure);
        co_return;
    }
    connected_ = false;
    accountName_.reset();
    authUrl_.reset();
    afterDisconnect();
    // The setting is written before the listeners run. A true left behind would make the next
    // loadStatus() report a wanted disconnect as removed access.
    auto writing = SettingsService::setLiveWasConnected(platform_.key, false);
    co_await writing;
    if (!*alive)
        co_return;
    if (onConnection)
        onConnection(false);
    if (onAccessLost)
        onAccessLost();
    render();
    notice(platform_.name + QStringLiteral(" disconnected. Your data has been deleted."));
}

// Strict parsing rejects malformed addresses, and one without a host or with another scheme, such
// as file or mailto, never reaches openUrl(). A refused address and a browser that fails to start
// give the same notice.
void LiveConnectCard::openInBrowser(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const bool web = url.isValid() && !url.host().isEmpty() &&
                     (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
    if (!web || !QDesktopServices::openUrl(url))
        errorNotice(QStringLiteral("Could not open the browser — copy the link and open it manually"));
}

void LiveConnectCard::copyAuthUrl()
{
    if (!authUrl_)
        return;
    QGuiApplication::clipboard()->setText(*authUrl_);
    notice(QStringLiteral("Link copied"));
}

QPushButton* LiveConnectCard::filledButton(const QString& text) const
{
    auto* button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(36);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                         " padding: 6px 14px; font-weight: 600; }"
                                         " QPushButton:disabled { background: %2; color: #DDDDDD; }")
                              .arg(platform_.brand.name(), platform_.brand.darker(170).name()));
    return button;
}

void LiveConnectCard::addHeaderTrailing(QHBoxLayout* header)
{
    if (busy())
        header->addWidget(new Spinner(16, 2));
}

QWidget* LiveConnectCard::authLinkBox()
{
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("authLinkBox"));
    box->setStyleSheet(QStringLiteral("QFrame#authLinkBox { border: 1px solid %1; border-radius: 8px; background: transparent; }")
                           .arg(platform_.textSoft.name()));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(10, 8, 10, 8);
    column->addWidget(cardLine(QStringLiteral("Sign-in link"), platform_.textSoft, 11));
    QLabel* link = cardLine(authUrl_.value_or(QString()), platform_.text, 12);
    link->setObjectName(QStringLiteral("authLinkText"));
    link->setTextInteractionFlags(Qt::TextSelectableByMouse);
    link->setWordWrap(true);
    column->addWidget(link);
    auto* row = new QHBoxLayout;
    auto* copy = new QPushButton(QStringLiteral("Copy link"));
    copy->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; border-radius: 8px;"
                                       " padding: 6px 12px; }")
                            .arg(platform_.text.name(), platform_.textSoft.name()));
    QPushButton* open = filledButton(QStringLiteral("Open in browser"));
    row->addWidget(copy);
    row->addWidget(open, 1);
    column->addLayout(row);
    column->addWidget(cardLine(QStringLiteral("Opens in your default browser. Sign in, then come back."), platform_.textSoft, 11));
    connect(copy, &QPushButton::clicked, this, [this] { copyAuthUrl(); });
    // Looks at authUrl_ at the moment of the click, since the link may have been replaced or
    // dropped after this box was built.
    connect(open, &QPushButton::clicked, this, [this] {
        if (authUrl_)
            openInBrowser(*authUrl_);
    });
    return box;
}

QWidget* LiveConnectCard::disconnectBlock()
{
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 4, 0, 0);
    auto* row = new QHBoxLayout;
    auto* button = new QPushButton(disconnecting_ ? QStringLiteral("Disconnecting…")
                                                  : QStringLiteral("Disconnect ") + platform_.name);
    button->setObjectName(QStringLiteral("disconnectButton"));
    button->setEnabled(disconnectAllowed());
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; border-radius: 8px;"
                                         " padding: 7px 12px; } QPushButton:disabled { color: %2; }")
                              .arg(platform_.text.name(), platform_.textSoft.name()));
    if (disconnecting_)
        row->addWidget(new Spinner(14, 2));
    row->addWidget(button, 1);
    column->addLayout(row);
    // The label shows rich text, so the edition name is escaped; a name such as "A&B <TV>" would
    // otherwise be read as markup.
    const QString paragraph =
        QStringLiteral("Disconnecting removes %1’s access to your %2 and deletes your saved %3 data. You can also remove access "
                       "anytime from <a href=\"%4\" style=\"color: %5;\">%6</a>.")
            .arg(editionName().toHtmlEscaped(), platform_.accessWord, platform_.name, platform_.accountSettingsUrl,
                 platform_.text.name(), platform_.accountSettingsLabel);
    QLabel* note = cardLine(paragraph, platform_.textSoft, 11);
    note->setObjectName(QStringLiteral("disconnectNote"));
    note->setTextFormat(Qt::RichText);
    note->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    column->addWidget(note);
    connect(button, &QPushButton::clicked, this, [this] { runReported(disconnectAccount(), this, kLiveCardLogTag); });
    // The label does not open links by itself; it reports them here, so they pass the same address
    // check as the sign-in link.
    connect(note, &QLabel::linkActivated, this, [this](const QString& link) { openInBrowser(link); });
    return block;
}

// Throws the old body away and builds a new one from the current flags. Pointers to widgets inside
// the body therefore do not outlive the next call, and anything that must survive belongs in a
// member of the card.
void LiveConnectCard::render()
{
    setVisible(!loading_ && available_);
    // The old face may hold the button whose click is being handled right now.
    if (body_) {
        // deleteLater() waits for the event loop, so the old body is hidden now to keep both from
        // being shown together.
        body_->hide();
        body_->deleteLater();
    }
    body_ = new QWidget;
    body_->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(brandIcon());
    QLabel* title = cardLine(platform_.name, platform_.text, 15);
    title->setStyleSheet(title->styleSheet() + QStringLiteral(" font-weight: 600;"));
    header->addWidget(title);
    header->addStretch();
    addHeaderTrailing(header);
    column->addLayout(header);

    // The warning colour uses the same conditions under which statusText() reaches the
    // removed-access line; change the two together.
    QLabel* line = cardLine(statusText(), accessRemoved_ && !connected_ && !waiting_ ? platform_.warning : platform_.textSoft);
    line->setObjectName(QStringLiteral("statusLine"));
    column->addWidget(line);

    if (connected_) {
        addConnectedFace(column);
        column->addWidget(disconnectBlock());
    } else {
        // A link is still stored while a sign-in is pending or after one ran out of tries, which
        // is when the button offers a restart.
        QPushButton* connectButton = filledButton(authUrl_ ? QStringLiteral("Restart sign-in") : platform_.connectLabel);
        connectButton->setObjectName(QStringLiteral("connectButton"));
        connectButton->setEnabled(connectAllowed());
        connect(connectButton, &QPushButton::clicked, this, [this] { runReported(connectAccount(), this, kLiveCardLogTag); });
        column->addWidget(connectButton);
        if (authUrl_)
            column->addWidget(authLinkBox());
    }
    // The body was created without a parent; adding it to the layout makes the card its owner.
    layout()->addWidget(body_);
    body_->show();
}
