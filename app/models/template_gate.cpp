/*
 * Decides whether a template can be offered, working on the raw record map without building a
 * model from it. The string tests on the graphics keys come first, and the body is looked at only
 * when both fail. Doubt about the body counts as video, so a record with neither graphics nor a
 * readable body is dropped. The list filter applies the same test to one record after another.
 */
#include "app/models/template_gate.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include "app/models/json_read.h"

namespace TemplateGate {

namespace {
QString textAt(const Json& record, const char* key)
{
    return record.is_object() ? jsonread::textForm(jsonread::find(record, key)) : QString();
}

bool hasStillExtension(const QString& path)
{
    // Without a dot, section() would return the whole string, so a bare "png" would pass as a
    // picture.
    if (!path.contains(QLatin1Char('.')))
        return false;
    static const QStringList still = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("webp"), QStringLiteral("gif")};
    return still.contains(path.section(QLatin1Char('.'), -1).toLower());
}
} // namespace

bool isVideoTemplate(const Json& record)
{
    if (!record.is_object())
        return true;
    const Json* body = jsonread::find(record, "template_json");
    if (!body)
        body = jsonread::find(record, "json");
    if (!body)
        return true;
    // Declared outside the block because body points to it once the text has been parsed.
    Json decoded;
    if (body->is_string()) {
        const std::string& text = body->get_ref<const std::string&>();
        if (text.empty())
            return true;
        try {
            decoded = jsonread::parseDocument(text);
        } catch (const std::exception&) {
            return true;
        }
        body = &decoded;
    }
    if (!body->is_object())
        return true;
    const Json* isVideo = jsonread::find(*body, "isvideo");
    if (!isVideo)
        return true;
    const QString text = jsonread::textForm(isVideo);
    return text.toLower() == QLatin1String("true") || text == QLatin1String("1");
}

bool isTemplatePlayable(const Json& record)
{
    if (!textAt(record, "gfx_mp4").trimmed().isEmpty())
        return true;
    if (hasStillExtension(textAt(record, "gfx_path")))
        return true;
    return !isVideoTemplate(record);
}

bool isTemplatePlayable(const TemplateRecord& record)
{
    // The test for an empty record must come before the dereference.
    return record && isTemplatePlayable(*record);
}

TemplateRecords playableTemplates(const TemplateRecords& records)
{
    TemplateRecords kept;
    kept.reserve(records.size());
    for (const TemplateRecord& r : records)
        if (isTemplatePlayable(r))
            kept.push_back(r);
    return kept;
}

} // namespace TemplateGate
