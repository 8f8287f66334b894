/*
 * Reads a received template and answers questions about its graphics. An MP4 takes precedence over
 * the still path, and gfxPath makes that choice for the URL, chroma and missing-graphics queries.
 */
#include "app/models/template_model.h"

#include "app/config/env.h"

using namespace jsonread;

TemplateModel TemplateModel::fromJson(const Json& map)
{
    requireMap(map, "templateSource");
    TemplateModel t;
    const Json& body = requiredMap(map, "json");
    t.id = textForm(find(map, "id"));
    t.name = textForm(find(map, "name"));
    if (const Json* s = find(map, "size"))
        t.size = textForm(s);
    t.baseUrl = textForm(find(map, "base_url"));
    t.json = within("json", [&] { return TemplateJson::fromJson(body); });
    return t;
}

QString TemplateModel::thumbnailUrl() const
{
    return Env::joinFileUrl(baseUrl, json.img);
}

bool TemplateModel::isStillGfx() const
{
    if (!json.gfxMp4.isEmpty())
        return false;
    // Works on a lowered copy with the query cut off, so "a/B.PNG?v=2" is tested as "a/b.png" and
    // json.path keeps its form.
    QString p = json.path.toLower();
    const int q = p.indexOf(QLatin1Char('?'));
    if (q >= 0)
        p.truncate(q);
    return p.endsWith(QLatin1String(".png")) || p.endsWith(QLatin1String(".webp"));
}

QString TemplateModel::gfxPath() const
{
    if (!json.gfxMp4.isEmpty())
        return json.gfxMp4;
    if (isStillGfx())
        return json.path;
    return QString();
}

QString TemplateModel::gfxFrameUrl() const
{
    return Env::joinFileUrl(baseUrl, gfxPath());
}

bool TemplateModel::hasChromaGfx() const
{
    // A path that is present but not still can only be the MP4, so chroma data beside a still
    // picture is ignored.
    return !gfxPath().isEmpty() && !isStillGfx() && json.gfxChroma.has_value();
}

bool TemplateModel::isGfxMissing() const
{
    return json.isVideo && gfxPath().isEmpty();
}
