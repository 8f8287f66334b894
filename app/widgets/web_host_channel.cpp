/*
 * Turns whatever a page posts into one QVariantMap and emits it, so listeners see a single type.
 * postMessage sends the value through mapOf, which picks a conversion by meta type, and emits
 * nothing when the result is empty.
 */
#include "app/widgets/web_host_channel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

QVariantMap WebHostChannel::mapOf(const QVariant& posted)
{
    const auto metaType = posted.metaType().id();
    if (metaType == QMetaType::QVariantMap)
        return posted.toMap();
    if (metaType == QMetaType::QJsonObject)
        return posted.toJsonObject().toVariantMap();
    if (metaType == QMetaType::QJsonValue) {
        const QJsonValue value = posted.toJsonValue();
        if (value.isObject())
            return value.toObject().toVariantMap();
        if (value.isArray() && !value.toArray().isEmpty() && value.toArray().first().isObject())
            return value.toArray().first().toObject().toVariantMap();
        return {};
    }
    if (metaType == QMetaType::QVariantList) {
        const QVariantList list = posted.toList();
        // Recursion unwraps nested lists too: [[{type: a}], b] gives {type: a}, and items after
        // the first are dropped.
        return list.isEmpty() ? QVariantMap() : mapOf(list.first());
    }
    if (metaType == QMetaType::QJsonArray) {
        const QJsonArray list = posted.toJsonArray();
        return list.isEmpty() || !list.first().isObject() ? QVariantMap() : list.first().toObject().toVariantMap();
    }
    return {};
}

void WebHostChannel::postMessage(const QVariant& message)
{
    const QVariantMap map = mapOf(message);
    if (!map.isEmpty())
        emit messageReceived(map);
}
