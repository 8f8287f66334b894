/*
 * Reads and writes a bulletin with its stories in order. A wrong-typed id rejects the bulletin,
 * while bad stories cost only themselves, so one damaged entry does not lose the rest.
 */
#include "app/models/live/bulletin.h"

#include "app/models/live/live_ids.h"
#include "app/utils/app_logger.h"

Bulletin::Bulletin(QString name_, QString id_, std::vector<NewsStory> stories_)
    : id(id_.isEmpty() ? QStringLiteral("bl_") + LiveIds::next() : std::move(id_))
    , name(std::move(name_))
    , stories(std::move(stories_))
{
}

Bulletin Bulletin::fromJson(const Json& map)
{
    jsonread::requireMap(map, "bulletin");
    const Json* idValue = jsonread::find(map, "id");
    // Checked before anything is built, since the warnings below name the bulletin by its id.
    if (idValue && !idValue->is_string())
        throw JsonReadError("bulletin.id", std::string("text expected, found ") + jsonread::kindName(*idValue));
    const Json* nameValue = jsonread::find(map, "name");
    // textForm accepts other kinds, so a name stored as 7 becomes "7". The constructor makes a
    // fresh id, which stays only if the map has none.
    Bulletin b(nameValue ? jsonread::textForm(nameValue) : QStringLiteral("Bulletin"));
    if (idValue)
        b.id = jsonread::qs(idValue->get<std::string>());
    const Json* list = jsonread::find(map, "stories");
    if (list && !list->is_array())
        AppLogger::warn(QStringLiteral("Bulletins"), QStringLiteral("bulletin %1: stories are not a list").arg(b.id));
    else if (list) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (!(*list)[i].is_object())
                continue;
            try {
                b.stories.push_back(NewsStory::fromJson((*list)[i]));
            } catch (const JsonReadError& e) {
                // The number logged is the zero-based position in the JSON list, which can differ
                // from the position in stories once entries are skipped.
                AppLogger::warn(QStringLiteral("Bulletins"),
                                QStringLiteral("bulletin %1: story %2 skipped: %3").arg(b.id).arg(i).arg(QString::fromUtf8(e.what())));
            }
        }
    }
    return b;
}

Json Bulletin::toJson() const
{
    Json list = Json::array();
    for (const NewsStory& s : stories)
        list.push_back(s.toJson());
    Json m = Json::object();
    m["id"] = id.toStdString();
    m["name"] = name.toStdString();
    m["stories"] = std::move(list);
    return m;
}
