#include "app/services/reseller_config_service.h"

#include <QDebug>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <stdexcept>

#include "app/config/reseller_registry.h"
#include "app/services/api_service.h"
#include "app/utils/app_dirs.h"
#include "app/services/network_error_handler.h"
#include "app/services/secret_store.h"
#include "app/utils/atomic_json_file.h"
#include "app/utils/hex_color.h"

namespace {

using Json = ResellerServerConfig::Json;

void console(const QString& line)
{
    qInfo().noquote() << line;
}

QString failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

const Json* resellerObject(const Json& reply)
{
    auto status = reply.find("status");
    if (status == reply.end() || !status->is_boolean() || !status->get<bool>())
        return nullptr;
    auto it = reply.find("reseller");
    if (it == reply.end() || !it->is_object())
        return nullptr;
    return &*it;
}

} // namespace

ResellerConfigService& ResellerConfigService::instance()
{
    // Never destroyed: a QObject must not outlive the application object's teardown.
    static ResellerConfigService* service = new ResellerConfigService;
    return *service;
}

ResellerConfigService::ResellerConfigService()
    : retryTimer_(new QTimer(this))
{
    retryTimer_->setSingleShot(true);
    connect(retryTimer_, &QTimer::timeout, this, [this]() {
        [](ResellerConfigService* self) -> QCoro::Task<void> {
            try {
                co_await self->onRetryTimer();
            } catch (...) {
            }
        }(this);
    });
}

QString ResellerConfigService::cacheFile()
{
    return AppDirs::files() + QStringLiteral("/tarnwick_reseller_config.json");
}

void ResellerConfigService::setConfig(ResellerServerConfig config)
{
    config_ = std::move(config);
}

QCoro::Task<void> ResellerConfigService::writeCache()
{
    if (!config_)
        co_return;
    try {
        Json doc = config_->toJson();
        // The project secret is kept sealed, never in the clear.
        doc["jq_secret"] = "";
        if (!config_->jqSecret.isEmpty()) {
            if (auto sealed = SecretStore::seal(config_->jqSecret))
                doc["jq_secret_sealed"] = sealed->toStdString();
        }
        const QString path = cacheFile();
        co_await AtomicJsonFile::write(path, doc);
    } catch (const std::exception& e) {
        console(QStringLiteral("[ResellerConfig] cache write failed: ") + QString::fromLocal8Bit(e.what()));
    }
}

QCoro::Task<void> ResellerConfigService::loadCached()
{
    if (cacheLoaded_)
        co_return;
    cacheLoaded_ = true;
    try {
        const QString path = cacheFile();
        const Json doc = co_await AtomicJsonFile::read(path, AtomicJsonFile::Shape::Object);
        if (!doc.is_object())
            co_return;
        ResellerServerConfig c = ResellerServerConfig::fromJson(doc);
        bool plainSecret = !c.jqSecret.isEmpty();
        if (auto sealed = ResellerServerConfig::textOf(doc, "jq_secret_sealed")) {
            if (auto opened = SecretStore::unseal(*sealed))
                c.jqSecret = *opened;
        }
        setConfig(std::move(c));
        emit changed();
        // A cache of an older version held the secret in the clear: store it sealed.
        if (plainSecret)
            co_await writeCache();
    } catch (const std::exception& e) {
        console(QStringLiteral("[ResellerConfig] cache read failed: ") + QString::fromLocal8Bit(e.what()));
    }
}

QCoro::Task<bool> ResellerConfigService::publicFetch()
{
    if (publicFetchRunning_) {
        const bool ok = co_await qCoro(this, &ResellerConfigService::publicFetchFinished);
        co_return ok;
    }
    publicFetchRunning_ = true;
    const bool ok = co_await runPublicFetch();
    publicFetchRunning_ = false;
    emit publicFetchFinished(ok);
    co_return ok;
}

QCoro::Task<bool> ResellerConfigService::runPublicFetch()
{
    isLoading_ = true;
    emit changed();
    bool ok = false;
    std::exception_ptr failure;
    try {
        const Json reply = co_await ApiService::instance().get(QStringLiteral("reseller/public_info"));
        const Json* r = resellerObject(reply);
        if (!r)
            throw std::runtime_error("Something went wrong. Please try again.");

        const std::optional<ResellerServerConfig>& current = config_;
        ResellerServerConfig next;
        auto pick = [&](const char* key, const std::optional<QString>& old) {
            auto v = ResellerServerConfig::textOf(*r, key);
            return v ? v : old;
        };
        auto oldText = [&](QString ResellerServerConfig::*field) -> std::optional<QString> {
            if (!current)
                return std::nullopt;
            return (*current).*field;
        };
        auto oldOpt = [&](std::optional<QString> ResellerServerConfig::*field) -> std::optional<QString> {
            if (!current)
                return std::nullopt;
            return (*current).*field;
        };
        next.key = pick("key", oldText(&ResellerServerConfig::key)).value_or(QString());
        next.name = pick("name", oldText(&ResellerServerConfig::name)).value_or(QString());
        next.appDisplayName = pick("app_display_name", oldText(&ResellerServerConfig::appDisplayName)).value_or(QString());
        next.themePrimaryHex = pick("theme_primary_hex", oldOpt(&ResellerServerConfig::themePrimaryHex));
        next.resellerType = pick("reseller_type", oldText(&ResellerServerConfig::resellerType)).value_or(QStringLiteral("standard"));
        next.resellerMobile = pick("reseller_mobile", oldOpt(&ResellerServerConfig::resellerMobile));
        next.resellerWhatsapp = pick("reseller_whatsapp", oldOpt(&ResellerServerConfig::resellerWhatsapp));
        next.playStoreUrl = pick("play_store_url", oldOpt(&ResellerServerConfig::playStoreUrl));
        next.appStoreUrl = pick("app_store_url", oldOpt(&ResellerServerConfig::appStoreUrl));
        // The public reply never changes these.
        next.featureFlags = current && current->featureFlags ? current->featureFlags
                                                             : std::make_shared<const Json>(Json::object());
        next.companyName = oldOpt(&ResellerServerConfig::companyName);
        next.companyEmail = oldOpt(&ResellerServerConfig::companyEmail);
        next.companyAddress = oldOpt(&ResellerServerConfig::companyAddress);
        next.jqSecret = current ? current->jqSecret : QString();
        next.updatedAt = oldOpt(&ResellerServerConfig::updatedAt);

        setConfig(std::move(next));
        co_await writeCache();
        lastError_.reset();
        lastErrorAt_.reset();
        if (!signedInRefreshPending_)
            cancelRetry();
        ok = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        console(QStringLiteral("[ResellerConfig] reseller/public_info failed: ") + failureText(failure));
        lastError_ = NetworkErrorHandler::friendly(failure);
        lastErrorAt_ = QDateTime::currentDateTime();
    }
    isLoading_ = false;
    emit changed();
    co_return ok;
}

QCoro::Task<std::optional<ResellerServerConfig>> ResellerConfigService::loadPublicInfo()
{
    co_await loadCached();
    const bool ok = co_await publicFetch();
    if (!ok)
        scheduleRetry();
    // A copy: QCoro moves from a non-const lvalue handed to co_return.
    std::optional<ResellerServerConfig> current = config_;
    co_return current;
}

QCoro::Task<std::optional<ResellerServerConfig>> ResellerConfigService::getConfig()
{
    co_await loadCached();
    std::exception_ptr failure;
    try {
        const Json reply = co_await ApiService::instance().get(QStringLiteral("reseller/config"));
        const Json* r = resellerObject(reply);
        if (!r)
            throw std::runtime_error("unexpected reseller/config response");
        setConfig(ResellerServerConfig::fromJson(*r));
        co_await writeCache();
        signedInRefreshPending_ = false;
        lastError_.reset();
        lastErrorAt_.reset();
        cancelRetry();
        emit changed();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        console(QStringLiteral("[ResellerConfig] reseller/config failed: ") + failureText(failure));
        signedInRefreshPending_ = true;
        scheduleRetry();
    }
    // A copy: QCoro moves from a non-const lvalue handed to co_return.
    std::optional<ResellerServerConfig> current = config_;
    co_return current;
}

QCoro::Task<bool> ResellerConfigService::attempt()
{
    const bool ok = co_await publicFetch();
    if (signedInRefreshPending_ && !ApiService::instance().token())
        signedInRefreshPending_ = false;
    if (ok && signedInRefreshPending_)
        co_await getConfig();
    co_return ok;
}

QCoro::Task<bool> ResellerConfigService::retryNow()
{
    co_return co_await attempt();
}

QCoro::Task<void> ResellerConfigService::onRetryTimer()
{
    const bool ok = co_await attempt();
    if (!ok || signedInRefreshPending_)
        scheduleRetry();
}

void ResellerConfigService::scheduleRetry()
{
    if (retryTimer_->isActive())
        return;
    if (retryCount_ >= 3)
        return;
    retryTimer_->start(kRetryDelaysMs[retryCount_]);
    ++retryCount_;
}

void ResellerConfigService::cancelRetry()
{
    retryTimer_->stop();
}

std::optional<QColor> ResellerConfigService::parseColor(const QString& text)
{
    return parseHexColor(text);
}

std::optional<QColor> ResellerConfigService::themePrimary() const
{
    if (!config_ || !config_->themePrimaryHex || config_->themePrimaryHex->isEmpty())
        return std::nullopt;
    return parseColor(*config_->themePrimaryHex);
}

bool ResellerConfigService::isFeatureEnabled(const QString& flag, bool fallback) const
{
    if (!config_ || !config_->featureFlags)
        return fallback;
    const Json& flags = *config_->featureFlags;
    auto it = flags.find(flag.toStdString());
    if (it == flags.end())
        return fallback;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_number())
        return it->get<double>() != 0.0;
    if (it->is_string()) {
        const QString v = QString::fromStdString(it->get<std::string>());
        return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
    }
    return fallback;
}

bool ResellerConfigService::isBrisquel() const
{
    if (ResellerRegistry::isBrisquel())
        return true;
    const QString type = config_ ? config_->resellerType : QStringLiteral("standard");
    return type == QLatin1String("brisquel");
}

QString ResellerConfigService::jqSecret() const
{
    return config_ ? config_->jqSecret : QString();
}

int ResellerConfigService::pendingRetryDelayMs() const
{
    return retryTimer_->isActive() ? retryTimer_->interval() : -1;
}

QCoro::Task<void> ResellerConfigService::fireRetryForTesting()
{
    if (!retryTimer_->isActive())
        co_return;
    retryTimer_->stop();
    co_await onRetryTimer();
}

void ResellerConfigService::resetForTesting()
{
    retryTimer_->stop();
    config_.reset();
    cacheLoaded_ = false;
    retryCount_ = 0;
    publicFetchRunning_ = false;
    signedInRefreshPending_ = false;
    isLoading_ = false;
    lastError_.reset();
    lastErrorAt_.reset();
}
