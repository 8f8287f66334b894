#pragma once
// The sign-in road a streaming platform's connection card shares: the backend hands out a
// sign-in link the user opens in a browser or copies, the card asks the backend every 3 s
// (at most 40 times) whether the account is linked, and the link is dropped after a
// confirmation. A platform card adds what its connected face shows.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "app/widgets/drive_connect_card.h"

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

class LiveConnectCard : public QFrame {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    static constexpr int kPollIntervalMs = 3000;
    static constexpr int kMaxPolls = 40;

    // The poll timer; a QTimer-driven one when empty.
    using PollTimerFactory = std::function<std::unique_ptr<DrivePollTimer>()>;

    // What differs between the platforms on the shared road.
    struct Platform {
        QString key;              // "youtube": the was-connected setting's platform
        QString name;             // "YouTube"
        QString connectLabel;     // "Connect to YouTube"
        QString idleLine;         // the status line when not connected
        QString startFailure;     // "Could not start YouTube sign-in"
        QString accountSettingsLabel;
        QString accountSettingsUrl;
        QString accessWord;       // "YouTube account" / "Facebook account" in the paragraph
        QString dialogAccess;     // "YouTube channel" / "Facebook account" in the dialog
        QColor brand;
        QColor background;
        QColor text;
        QColor textSoft;
        QColor warning = QColor(0xFF, 0xAB, 0x91); // the "access was removed" line
    };

    ~LiveConnectCard() override;

    bool isLoading() const { return loading_; }
    bool isAvailable() const { return available_; }
    bool isConnected() const { return connected_; }
    bool isWaiting() const { return waiting_; }
    bool isAccessRemoved() const { return accessRemoved_; }
    bool isDisconnecting() const { return disconnecting_; }
    std::optional<QString> authUrl() const { return authUrl_; }
    std::optional<QString> accountName() const { return accountName_; }
    int polls() const { return polls_; }
    QString statusText() const;

    QCoro::Task<void> connectAccount();
    QCoro::Task<void> disconnectAccount();
    // Opens an http or https address in the user's browser; anything else is refused.
    void openInBrowser(const QString& address);
    void copyAuthUrl();

protected:
    LiveConnectCard(Platform platform, PollTimerFactory makePollTimer, QWidget* parent);

    virtual QCoro::Task<Json> askStatus() = 0;
    virtual QCoro::Task<Json> askConnectUrl() = 0;
    virtual QCoro::Task<Json> askDisconnect() = 0;
    // The account's name in a status reply.
    virtual std::optional<QString> nameIn(const Json& reply) const = 0;
    // After the first status load, with the card still up.
    virtual void afterLoad() {}
    // A sign-in through this card has just finished.
    virtual void afterSignIn() {}
    virtual void afterDisconnect() {}
    // The connected face above the disconnect block.
    virtual void addConnectedFace(QVBoxLayout* column) = 0;
    virtual QWidget* brandIcon() const = 0;
    virtual void addHeaderTrailing(QHBoxLayout* header);
    virtual bool busy() const { return waiting_; }
    virtual bool connectAllowed() const { return !busy(); }
    virtual bool disconnectAllowed() const { return !disconnecting_; }

    // Starts the first status load; the platform card calls it once it is built.
    void begin();
    void render();
    void markConnected(std::optional<QString> name);
    void dropConnection();
    void notice(const QString& text);
    void errorNotice(const QString& text);
    QPushButton* filledButton(const QString& text) const;
    QWidget* disconnectBlock();
    QWidget* authLinkBox();

    static bool replyTrue(const Json& reply, const char* key);
    static std::optional<QString> replyText(const Json& reply, const char* key);

    Platform platform_;
    bool loading_ = true;
    bool available_ = false;
    bool connected_ = false;
    bool waiting_ = false;
    bool disconnecting_ = false;
    bool accessRemoved_ = false;
    std::optional<QString> accountName_;
    std::optional<QString> authUrl_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::function<void(bool)> onConnection;
    std::function<void()> onAccessLost;

private:
    QCoro::Task<void> loadStatus();
    void startPolling();
    void stopPolling();
    QCoro::Task<void> pollTick();
    QString editionName() const;

    std::unique_ptr<DrivePollTimer> pollTimer_;
    int polls_ = 0;
    int pollGeneration_ = 0;
    bool tickInFlight_ = false;
    QWidget* body_ = nullptr;
};
