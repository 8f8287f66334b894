#pragma once
// The bulletins of one live project, stored in the scene book under "bulletins".

#include "app/models/live/bulletin.h"

#include <QString>

#include <optional>
#include <vector>

struct Bulletins {
    std::vector<Bulletin> items;
    std::optional<QString> openId;

    // Never fails: a value that is not a map gives no bulletins; a bulletin that does not
    // read is skipped and logged; an "open" that is not a text counts as missing. The
    // open id falls back to the first bulletin.
    static Bulletins decode(const Json& value);
    Json toJson() const;

    Bulletin* open();
    const Bulletin* open() const;
};
