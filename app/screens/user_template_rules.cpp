/*
 * Turns single fields of a template's JSON record into what a card or a download job needs: an id,
 * a file state, a key label or an absolute address. The methods keep no state between calls; texts
 * and flags are read through AdminReply, addresses are made by Env.
 */
#include "app/screens/user_template_rules.h"

#include <nlohmann/json.hpp>

#include "app/config/env.h"
#include "app/services/admin_reply.h"

qint64 UserTemplateRules::templateId(const Json& record)
{
    // A record that is not an object counts as one without an id, because value() throws on other
    // JSON types.
    const Json id = record.is_object() ? record.value("id", Json()) : Json();
    if (id.is_number_integer())
        return id.get<qint64>();
    if (id.is_number_float())
        return qint64(id.get<double>());
    return AdminReply::intByText(id);
}

bool UserTemplateRules::hasGfx(const Json& record)
{
    return !AdminReply::text(record, "gfx_path").isEmpty() || !AdminReply::text(record, "gfx_mp4").isEmpty();
}

bool UserTemplateRules::isVideoGfx(const QString& path)
{
    const QString lower = path.toLower();
    // Without a '?' indexOf gives -1 and left(-1) keeps the whole path. "A/Clip.MP4?v=2" becomes
    // "a/clip.mp4" and counts as a video.
    return lower.left(lower.indexOf(QLatin1Char('?'))).endsWith(QLatin1String(".mp4"));
}

std::optional<QString> UserTemplateRules::gfxVideoUrl(const Json& record)
{
    const QString mp4 = AdminReply::text(record, "gfx_mp4");
    if (!mp4.isEmpty())
        return Env::fileUrl(mp4);
    const QString gfx = AdminReply::text(record, "gfx_path");
    if (!isVideoGfx(gfx))
        return std::nullopt;
    return Env::fileUrl(gfx);
}

UserTemplateRules::FileState UserTemplateRules::fileState(const Json& record, const char* pathKey, const char* presentKey)
{
    if (AdminReply::text(record, pathKey).isEmpty())
        return FileState::none;
    return AdminReply::flag(record, presentKey) ? FileState::present : FileState::missing;
}

QString UserTemplateRules::keyTypeLabel(const Json& record)
{
    return AdminReply::text(record, "gfx_key_type").toLower() == QLatin1String("chroma") ? QStringLiteral("Chroma")
                                                                                       : QStringLiteral("Luma");
}

QString UserTemplateRules::gfxDownloadUrl(const Json& record)
{
    return Env::fileUrl(AdminReply::text(record, "gfx_path")).value_or(QString());
}
