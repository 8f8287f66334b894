#pragma once
// A template as received (its source map): identity, base URL, body, and the local
// files it has been cached to.

#include "app/models/json_read.h"
#include "app/models/template_json.h"

#include <QString>

#include <optional>

struct TemplateModel {
    QString id;                             // "id", any value in its text form
    QString name;
    QString size = QStringLiteral("720");
    QString baseUrl;                        // "base_url"
    TemplateJson json;                      // "json", required map
    std::optional<QString> cachedThumbPath; // in memory
    std::optional<QString> cachedGfxPath;   // in memory

    // Throws JsonReadError when "json" is absent or not a map, or the body cannot be read.
    static TemplateModel fromJson(const Json& map);

    QString thumbnailUrl() const;
    QString gfxPath() const;
    bool isStillGfx() const;
    QString gfxFrameUrl() const;
    bool hasGfx() const { return !gfxPath().isEmpty(); }
    bool hasChromaGfx() const;
    const std::optional<Json>& gfxChroma() const { return json.gfxChroma; }
    bool isGfxMissing() const;
};
