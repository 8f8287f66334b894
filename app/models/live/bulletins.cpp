/*
 * Reads and writes the bulletin list together with the id of the open one. The selection is held
 * as an id, not a pointer, and open() looks it up on each call.
 */
#include "app/models/live/bulletins.h"

#include "app/utils/app_logger.h"

Bulletins Bulletins::decode(const Json& value)
{
    Bulletins out;
    if (!value.is_object())
        return out;
    const Json* list = jsonread::find(value, "items");
    if (list && !list->is_array())
        AppLogger::warn(QStringLiteral("Bulletins"), QStringLiteral("bulletin items are not a list"));
    else if (list) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (!(*list)[i].is_object())
                continue;
            try {
                out.items.push_back(Bulletin::fromJson((*list)[i]));
            } catch (const JsonReadError& e) {
                AppLogger::warn(QStringLiteral("Bulletins"), QStringLiteral("bulletin %1 skipped: %2").arg(i).arg(QString::fromUtf8(e.what())));
            }
        }
    }
    const Json* openValue = jsonread::find(value, "open");
    if (openValue && openValue->is_string())
        out.openId = jsonread::qs(openValue->get<std::string>());
    // Must run after the items are read, because open() searches them. An id that matches no
    // bulletin gives way to the first one; with an empty list openId is cleared.
    if (!out.open())
        out.openId = out.items.empty() ? std::nullopt : std::optional<QString>(out.items.front().id);
    return out;
}

Json Bulletins::toJson() const
{
    Json list = Json::array();
    for (const Bulletin& b : items)
        list.push_back(b.toJson());
    Json m = Json::object();
    if (openId)
        m["open"] = openId->toStdString();
    m["items"] = std::move(list);
    return m;
}

// The pointer refers into items, so adding or removing bulletins can invalidate it. If ids repeat,
// the first match wins.
Bulletin* Bulletins::open()
{
    if (!openId)
        return nullptr;
    for (Bulletin& b : items)
        if (b.id == *openId)
            return &b;
    return nullptr;
}

const Bulletin* Bulletins::open() const
{
    // Shares the lookup above, which changes nothing, and hands the result back as const.
    return const_cast<Bulletins*>(this)->open();
}
