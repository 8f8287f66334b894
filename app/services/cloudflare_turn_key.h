#pragma once
// The user's Cloudflare TURN key behind public mode: whether public mode is on, the key
// (a Turn Token ID and an API Token) and whether a copy is kept in the user's account.
// The key is kept on this computer sealed with the user's own key (`SecretStore`), never
// in the clear; it is turned into short-lived ICE servers by the TURN credential service.
// The service's address and its STUN and relay hosts are settings (empty: public mode
// cannot mint and says Cloudflare cannot be reached). Screens redraw on `changed`. The key
// id, the token and minted credentials never reach a log.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QDateTime>
#include <QObject>

#include <cstdint>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

class QNetworkAccessManager;

class CloudflareTurnKey : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    // The consent version sent with an account copy; it changes with the key terms.
    static constexpr const char* kConsentVersion = "2026-11-21";
    // Credentials are asked for 6 hours and used for at most 5.
    static constexpr int kAskTtlSeconds = 21600;
    static constexpr int kKeepSeconds = 18000;
    // The settings that place the credential service.
    static constexpr const char* kServiceBaseKey = "turn_credentials_base";
    static constexpr const char* kStunHostKey = "turn_stun_host";
    static constexpr const char* kRelayHostKey = "turn_relay_host";

    static CloudflareTurnKey& instance();
    explicit CloudflareTurnKey(QObject* parent = nullptr);
    ~CloudflareTurnKey() override;

    bool publicMode() const { return _publicMode; }
    QString keyId() const { return _keyId; }
    QString apiToken() const { return _apiToken; }
    bool hasKey() const { return !_keyId.isEmpty() && !_apiToken.isEmpty(); }
    bool savedInAccount() const { return _savedInAccount; }
    // Public mode on with a key: phones on other networks can reach this computer.
    bool active() const { return _publicMode && hasKey(); }

    // "<files>/ipcam": the preferences and the sealed key file.
    static QString folder();
    static QString prefsFile();
    static QString keyFile();

    // Loads the stored state once per run; later calls return at once.
    virtual QCoro::Task<void> load();
    virtual QCoro::Task<void> setPublicMode(bool on);
    // Asks the credential service for ICE servers with the key; the sentence of the
    // failure, or nothing. Nothing is stored.
    virtual QCoro::Task<std::optional<QString>> test(QString keyId, QString apiToken);
    virtual QCoro::Task<std::optional<QString>> saveLocal(QString keyId, QString apiToken);
    virtual QCoro::Task<std::optional<QString>> saveToAccount();
    virtual QCoro::Task<std::optional<QString>> deleteFromAccount();
    // True when a key was taken from the account.
    virtual QCoro::Task<bool> loadFromAccount();
    // The sentence when the key file stays on disk (the key then stays loaded).
    virtual QCoro::Task<std::optional<QString>> removeKey(bool alsoFromAccount);
    // The STUN entry and the relay entry while public mode is active; else, or when
    // minting fails, an empty list.
    QCoro::Task<std::vector<Json>> publicIce();

    // One minting: the sentence of the failure or the two-entry list.
    using Minted = std::variant<QString, std::vector<Json>>;
    QCoro::Task<Minted> mint(QString keyId, QString apiToken);

    // How long one request to the credential service may take before "did not answer in
    // time"; a test of a silent service shortens it.
    static constexpr int kRequestMs = 10'000;
    int requestTimeoutMs = kRequestMs;

signals:
    void changed();

protected:
    void setState(bool publicMode, QString keyId, QString apiToken, bool savedInAccount);

private:
    QCoro::Task<void> savePrefs();
    std::optional<QString> writeKeyFile(const QString& keyId, const QString& apiToken);
    void dropIce();
    QNetworkAccessManager* client();

    bool _publicMode = false;
    QString _keyId;
    QString _apiToken;
    bool _savedInAccount = false;
    bool _loaded = false;
    std::optional<std::vector<Json>> _iceCache;
    std::int64_t _iceUntilMs = 0; // on the live poll clock
    QNetworkAccessManager* _client = nullptr;
};
