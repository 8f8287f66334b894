#include "app/services/live/live_ads_store.h"

#include "app/services/settings_service.h"
#include "app/utils/app_logger.h"

#include <qcoro/qcorotask.h>

namespace {

const QString kLiveAdsLogTag = QStringLiteral("LiveAds");

} // namespace

LiveAdsConfig LiveAdsStore::fromStored(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return {};
    Json doc;
    try {
        doc = jsonread::parseDocument(text->toStdString());
    } catch (const JsonReadError&) {
    }
    if (!doc.is_object()) {
        AppLogger::warn(kLiveAdsLogTag, QStringLiteral("stored settings are not a JSON object, defaults used: ") + *text);
        return {};
    }
    return LiveAdsConfig::fromJsonTolerant(doc, [](const QString& why) {
        AppLogger::warn(kLiveAdsLogTag, QStringLiteral("stored settings: skipped ") + why);
    });
}

QCoro::Task<LiveAdsConfig> LiveAdsStore::load()
{
    co_return fromStored(co_await SettingsService::getLiveAds());
}

QCoro::Task<void> LiveAdsStore::save(LiveAdsConfig config)
{
    const QString text = QString::fromStdString(config.toJson().dump());
    co_await SettingsService::setLiveAds(text);
}
