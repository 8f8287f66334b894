#include "app/services/cloudflare_turn_key.h"

CloudflareTurnKey& CloudflareTurnKey::instance()
{
    static CloudflareTurnKey store;
    return store;
}

CloudflareTurnKey::CloudflareTurnKey(QObject* parent)
    : QObject(parent)
{
}

CloudflareTurnKey::~CloudflareTurnKey() = default;

void CloudflareTurnKey::setState(bool publicMode, QString keyId, QString apiToken, bool savedInAccount)
{
    _publicMode = publicMode;
    _keyId = std::move(keyId);
    _apiToken = std::move(apiToken);
    _savedInAccount = savedInAccount;
    emit changed();
}

QCoro::Task<void> CloudflareTurnKey::load()
{
    co_return;
}

QCoro::Task<void> CloudflareTurnKey::setPublicMode(bool on)
{
    setState(on, _keyId, _apiToken, _savedInAccount);
    co_return;
}

QCoro::Task<std::optional<QString>> CloudflareTurnKey::test(QString, QString)
{
    co_return QStringLiteral("Cloudflare cannot be reached from this version yet.");
}

QCoro::Task<std::optional<QString>> CloudflareTurnKey::saveLocal(QString, QString)
{
    co_return QStringLiteral("The key could not be stored securely on this computer.");
}

QCoro::Task<std::optional<QString>> CloudflareTurnKey::saveToAccount()
{
    co_return QStringLiteral("Your account cannot keep the key in this version yet.");
}

QCoro::Task<std::optional<QString>> CloudflareTurnKey::deleteFromAccount()
{
    setState(_publicMode, _keyId, _apiToken, false);
    co_return std::nullopt;
}

QCoro::Task<bool> CloudflareTurnKey::loadFromAccount()
{
    co_return false;
}

QCoro::Task<void> CloudflareTurnKey::removeKey(bool alsoFromAccount)
{
    setState(_publicMode, QString(), QString(), alsoFromAccount ? false : _savedInAccount);
    co_return;
}
