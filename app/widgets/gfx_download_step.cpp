#include "app/widgets/gfx_download_step.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/env.h"
#include "app/models/json_read.h"
#include "app/services/asset_lookup.h"

namespace {
GfxDownloadStep g_step;

QString gfxAddress(const Json& source)
{
    Json body = source.is_object() && source.contains("json") ? source["json"] : Json();
    if (body.is_string()) {
        try {
            body = jsonread::parseDocument(body.get<std::string>());
        } catch (const std::exception&) {
            body = Json();
        }
    }
    const QString path = body.is_object() ? jsonread::textForm(jsonread::find(body, "gfx_mp4")) : QString();
    if (path.isEmpty())
        return {};
    QString base = source.is_object() ? jsonread::textForm(jsonread::find(source, "base_url")) : QString();
    if (base.isEmpty())
        base = Env::baseUrl();
    return Env::joinFileUrl(base, path);
}
} // namespace

void setGfxDownloadStepForTesting(GfxDownloadStep step)
{
    g_step = std::move(step);
}

// Without the download dialog the cached copy or a plain download is used; a failed
// download counts as a cancel.
QCoro::Task<std::optional<QString>> downloadTemplateGfx(QWidget* context, Json source)
{
    if (g_step) {
        auto task = g_step(context, source);
        co_return co_await std::move(task);
    }
    const QString url = gfxAddress(source);
    if (url.isEmpty())
        co_return QString();
    const AssetLookup& assets = AssetLookup::current();
    if (assets.cachedPath)
        if (std::optional<QString> path = assets.cachedPath(url, AssetLookup::Kind::gfx))
            co_return path;
    if (!assets.fetch)
        co_return std::nullopt;
    try {
        auto task = assets.fetch(url, AssetLookup::Kind::gfx);
        const QString path = co_await std::move(task);
        co_return path;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}
