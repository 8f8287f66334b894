/*
 * Keeps favourite templates in a JSON file that is read again on each call, with no list held in
 * memory here. getAll reads the document and lets the template gate filter it, while toggle
 * searches and changes it inside a callback given to AtomicJsonFile::update. Records are matched
 * by the text that SizeClassifier::idText gives for them.
 */
#include "app/services/favourite_service.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <stdexcept>

#include "app/models/json_read.h"
#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"
#include "app/models/size_classifier.h"
#include "app/models/template_gate.h"

QString FavouriteService::storageFile()
{
    return AppDirs::files() + QStringLiteral("/tarnwick_favourites.json");
}

QCoro::Task<TemplateRecords> FavouriteService::getAll()
{
    const QString file = storageFile();
    auto read = AtomicJsonFile::read(file, AtomicJsonFile::Shape::Object);
    const Json document = co_await std::move(read);
    TemplateRecords all;
    // A document without a "templates" array gives an empty list, not an error.
    const Json* list = document.is_object() ? jsonread::find(document, "templates") : nullptr;
    if (list && list->is_array())
        for (const Json& element : *list)
            if (element.is_object()) // anything else was not written by toggle: skipped
                all.push_back(std::make_shared<const Json>(element));
    co_return TemplateGate::playableTemplates(all);
}

std::set<QString> FavouriteService::idsOf(const TemplateRecords& favourites)
{
    std::set<QString> ids;
    for (const TemplateRecord& r : favourites)
        if (r)
            if (const QString id = SizeClassifier::idText(*r); !id.isEmpty())
                ids.insert(id);
    return ids;
}

QCoro::Task<bool> FavouriteService::toggle(TemplateRecord record)
{
    const QString id = record ? SizeClassifier::idText(*record) : QString();
    if (id.isEmpty())
        co_return false;
    const Json copy = *record;
    // The callback writes to this variable by reference. That holds because the coroutine's frame
    // stays alive while it awaits the update.
    bool added = false;
    const QString file = storageFile();
    auto update = AtomicJsonFile::update(
        file,
        [&added, id, copy](Json& document) {
            // A root of another type cannot hold the key, so it is replaced by an empty object.
            if (!document.is_object())
                document = Json::object();
            Json list = Json::array();
            if (const Json* stored = jsonread::find(document, "templates"); stored && stored->is_array())
                list = *stored;
            auto found = list.end();
            for (auto it = list.begin(); it != list.end(); ++it)
                if (it->is_object() && jsonread::find(*it, "id") && SizeClassifier::idText(*it) == id) {
                    found = it;
                    break;
                }
            // Decided from the document as the update read it, not from a list the caller saw
            // earlier.
            added = found == list.end();
            if (added) {
                // The new record goes first and the cut is made at the end: with 100 stored, the
                // insert makes 101 and the oldest is dropped. The insert invalidates found, which
                // this branch no longer uses.
                list.insert(list.begin(), copy);
                if (list.size() > static_cast<std::size_t>(kMaxFavourites))
                    list.erase(list.begin() + kMaxFavourites, list.end());
            } else {
                list.erase(found);
            }
            document["templates"] = std::move(list);
            return true;
        },
        AtomicJsonFile::Shape::Object);
    if (!co_await std::move(update))
        throw std::runtime_error("cannot write the favourites: " + AtomicJsonFile::lastError(file).toStdString());
    co_return added;
}
