/*
 * Reports a driver issue before any device list is asked for, and turns ordered JSON settings into
 * the engine's map type.
 */
#include "app/widgets/live_decklink_driver.h"

#include <qcoro/qcorotask.h>

#include <utility>

#include "app/services/live/live_stream_service.h"
#include "engine/encodable_json.h"

QCoro::Task<LiveDeckLinkDriver::Scan> LiveDeckLinkDriver::scan(QPointer<QObject> owner, Lister list)
{
    Scan found;
    auto asking = LiveStreamService::deckLinkDriverIssue();
    found.issue = co_await asking;
    // Listing through a driver that cannot be used only fails, and a closed dialog wants nothing.
    if (!owner || !found.issue.isEmpty())
        co_return found;
    auto listing = list();
    found.devices = co_await listing;
    co_return found;
}

engine::EncodableMap LiveDeckLinkDriver::callArgs(const nlohmann::ordered_json& map)
{
    const engine::EncodableValue value = EncodableJson::toEncodable(map);
    const auto* asMap = value.getIf<engine::EncodableMap>();
    // The map is returned as a copy, since asMap points into the local value.
    return asMap ? *asMap : engine::EncodableMap{};
}
