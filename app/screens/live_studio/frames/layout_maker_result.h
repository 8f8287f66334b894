#pragma once
// What the layout chooser ends with when it ends with a choice: a frame map (the frame
// studio's result keys, or the six keys of a ready-made layout), or a request to start
// from a blank canvas, in which case there is no map.

#include "app/models/json_read.h"

#include <QString>

#include <optional>

struct LayoutMakerResult {
    std::optional<Json> frameMap;
    bool blankCanvas = false;

    // The map a scene reads: the frame map itself, or {"blankCanvas": true}.
    Json toSceneMap() const;
    // Travels through a page's or a popup's QVariant result as JSON text.
    QString toText() const;
    static std::optional<LayoutMakerResult> fromText(const QString& text);
};
