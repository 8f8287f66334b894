#pragma once
// Links a YouTube channel to the backend account, so that a live to YouTube takes its
// ingest address and stream key from the backend instead of having them typed in. Drawn
// in fixed dark colours wherever it is placed.

#include "app/widgets/live_connect_card.h"

class YoutubeConnectCard : public LiveConnectCard {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const QString& url, const QString& key)> streamTarget;
        std::function<void(bool connected)> connection;
        std::function<void()> accessLost;
    };

    explicit YoutubeConnectCard(Callbacks callbacks, QWidget* parent = nullptr, PollTimerFactory makePollTimer = {});

    bool isFilling() const { return filling_; }
    // Asks the backend for the channel's stream key and hands it to the host.
    QCoro::Task<void> fillKey(bool refresh = false);

protected:
    QCoro::Task<Json> askStatus() override;
    QCoro::Task<Json> askConnectUrl() override;
    QCoro::Task<Json> askDisconnect() override;
    std::optional<QString> nameIn(const Json& reply) const override;
    void afterSignIn() override;
    void addConnectedFace(QVBoxLayout* column) override;
    QWidget* brandIcon() const override;
    bool busy() const override { return waiting_ || filling_; }

private:
    std::function<void(const QString&, const QString&)> streamTarget_;
    bool filling_ = false;
};
