#pragma once
// The user's Cloudflare TURN key behind public mode: whether public mode is on, the key
// (a Turn Token ID and an API Token) and whether a copy is kept in the user's account.
// Until the relay client lands, this holds the state and the operations the public mode
// card drives; the network side (asking Cloudflare, the account copy) is given by
// overriding the operations, and answers "not available" here. Screens redraw on
// `changed`. The key id and token never reach a log.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <optional>

class CloudflareTurnKey : public QObject {
    Q_OBJECT
public:
    // The consent version sent with an account copy; it changes with the key terms.
    static constexpr const char* kConsentVersion = "2026-11-21";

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

    // Loads the stored state once per run; later calls return at once.
    virtual QCoro::Task<void> load();
    virtual QCoro::Task<void> setPublicMode(bool on);
    // Asks Cloudflare for ICE servers with the key; the sentence of the failure, or nothing.
    virtual QCoro::Task<std::optional<QString>> test(QString keyId, QString apiToken);
    virtual QCoro::Task<std::optional<QString>> saveLocal(QString keyId, QString apiToken);
    virtual QCoro::Task<std::optional<QString>> saveToAccount();
    virtual QCoro::Task<std::optional<QString>> deleteFromAccount();
    // True when a key was taken from the account.
    virtual QCoro::Task<bool> loadFromAccount();
    virtual QCoro::Task<void> removeKey(bool alsoFromAccount);

signals:
    void changed();

protected:
    void setState(bool publicMode, QString keyId, QString apiToken, bool savedInAccount);

private:
    bool _publicMode = false;
    QString _keyId;
    QString _apiToken;
    bool _savedInAccount = false;
};
