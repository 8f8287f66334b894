#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "app/services/reseller_server_config.h"

class QTimer;

// The edition's server configuration: loaded from "tarnwick_reseller_config.json" in the
// data root at start, refreshed from "reseller/public_info" (before sign-in) and
// "reseller/config" (signed in), retried after 5, 15 and 60 s (at most three retries per
// run) and announced through changed().
//
// The cache file never holds the project secret in the clear: it is stored sealed
// (SecretStore) under "jq_secret_sealed", and "jq_secret" stays empty.
class ResellerConfigService : public QObject {
    Q_OBJECT
public:
    static constexpr int kRetryDelaysMs[3] = {5'000, 15'000, 60'000};

    static ResellerConfigService& instance();

    QCoro::Task<void> loadCached();
    QCoro::Task<std::optional<ResellerServerConfig>> loadPublicInfo();
    QCoro::Task<std::optional<ResellerServerConfig>> getConfig();
    // One attempt at once, outside the retry timers (the home page's retry button).
    QCoro::Task<bool> retryNow();

    const std::optional<ResellerServerConfig>& config() const { return config_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& lastError() const { return lastError_; }
    const std::optional<QDateTime>& lastErrorAt() const { return lastErrorAt_; }

    std::optional<QColor> themePrimary() const;
    bool isFeatureEnabled(const QString& flag, bool fallback) const;
    bool isBrisquel() const;
    QString jqSecret() const;

    // "#1976D2", "1976D2" (opaque) or "801976D2" (with alpha); nothing otherwise.
    static std::optional<QColor> parseColor(const QString& text);
    static QString cacheFile();

    // ---- test seams ----
    int retryCount() const { return retryCount_; }
    // Delay of the pending retry in ms, or -1 when none is pending.
    int pendingRetryDelayMs() const;
    // Fires the pending retry now and waits for its attempt.
    QCoro::Task<void> fireRetryForTesting();
    void resetForTesting();

signals:
    void changed();
    void publicFetchFinished(bool ok);

private:
    ResellerConfigService();
    QCoro::Task<bool> publicFetch();
    QCoro::Task<bool> runPublicFetch();
    QCoro::Task<bool> attempt();
    QCoro::Task<void> onRetryTimer();
    void scheduleRetry();
    void cancelRetry();
    QCoro::Task<void> writeCache();
    void setConfig(ResellerServerConfig config);

    std::optional<ResellerServerConfig> config_;
    bool cacheLoaded_ = false;
    int retryCount_ = 0;
    QTimer* retryTimer_ = nullptr;
    bool publicFetchRunning_ = false;
    bool signedInRefreshPending_ = false;
    bool isLoading_ = false;
    std::optional<QString> lastError_;
    std::optional<QDateTime> lastErrorAt_;
};
