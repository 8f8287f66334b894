#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <set>

#include "app/utils/template_record.h"

// The user's favourite templates on this machine: "<files>/tarnwick_favourites.json",
// {"templates": [record, ...]} with a full copy of each record, newest first, at most
// 100. Other top-level keys are kept. Two records are one favourite when the texts of
// their "id" values are equal; a record without an id cannot be a favourite.
class FavouriteService {
public:
    static constexpr int kMaxFavourites = 100;

    static QString storageFile();

    // The playable favourites, newest first (records that the template gate rejects
    // stay in the file but are not listed).
    static QCoro::Task<TemplateRecords> getAll();
    // The id texts of getAll().
    static std::set<QString> idsOf(const TemplateRecords& favourites);

    // Adds the record when it is not a favourite, removes it when it is; true when it
    // is a favourite afterwards. The read, change and write run as one step on the
    // file's write chain, so quick taps never lose each other. A record without an id
    // changes nothing and answers false. A failed write raises std::runtime_error.
    static QCoro::Task<bool> toggle(TemplateRecord record);
};
