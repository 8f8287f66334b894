/*
 * Builds on the shared connect card by overriding its status, connect-URL and disconnect requests
 * and adding pieces to its connected face. The card's own state is the list of targets and the key
 * of the chosen one. That state combines with flags inherited from the base to decide when
 * connecting and disconnecting are allowed.
 */
#pragma once
// Links a Facebook account to the backend account and keeps the Page the studio's lives
// start on (the "live_fb_target" setting). Going live there needs no stream key. Drawn in
// the live studio's palette.

#include <vector>

#include "app/widgets/live_connect_card.h"

class FacebookConnectCard : public LiveConnectCard {
    Q_OBJECT
public:
    struct Target {
        QString type;
        QString id;
        QString name;
        // Joins type and id only, so type "a" with id "12" gives "a:12" and a changed name leaves
        // the key as it was.
        QString key() const { return type + QLatin1Char(':') + id; }
    };
    struct Callbacks {
        std::function<void(bool connected)> connection;
        std::function<void()> accessLost;
    };

    FacebookConnectCard(Callbacks callbacks, bool enabled, QWidget* parent = nullptr, PollTimerFactory makePollTimer = {});

    const std::vector<Target>& targets() const { return targets_; }
    QString selectedKey() const { return selectedKey_; }
    bool isLoadingTargets() const { return loadingTargets_; }
    bool isCardEnabled() const { return enabled_; }

    QCoro::Task<void> loadTargets();
    QCoro::Task<void> selectTarget(QString key);

protected:
    QCoro::Task<Json> askStatus() override;
    QCoro::Task<Json> askConnectUrl() override;
    QCoro::Task<Json> askDisconnect() override;
    std::optional<QString> nameIn(const Json& reply) const override;
    void afterLoad() override;
    void afterSignIn() override;
    void afterDisconnect() override;
    void addConnectedFace(QVBoxLayout* column) override;
    void addHeaderTrailing(QHBoxLayout* header) override;
    QWidget* brandIcon() const override;
    // A running target load blocks connecting but not disconnecting, so a slow load cannot keep
    // the account linked.
    bool connectAllowed() const override { return enabled_ && !waiting_ && !loadingTargets_; }
    bool disconnectAllowed() const override { return enabled_ && !disconnecting_; }

private:
    QWidget* targetPicker();

    bool enabled_;
    bool loadingTargets_ = false;
    std::vector<Target> targets_;
    QString selectedKey_;
};
