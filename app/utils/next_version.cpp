/*
 * Works out the next version number from a list of JSON entries. The search takes the first entry
 * that matches platform and edition, reads its version as text and passes it to the step-up
 * function.
 */
#include "app/utils/next_version.h"

#include <nlohmann/json.hpp>

#include <QStringList>

namespace {

QString versionFieldText(const nlohmann::ordered_json& entry, const char* key, const QString& missing)
{
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return missing;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // A value that is not a string is taken as its JSON text, so the number 2.5 reads as "2.5".
    return QString::fromStdString(it->dump());
}

// A whole number written plainly ("01" reads 1), else the fallback.
qint64 versionPart(const QString& part, qint64 fallback)
{
    bool ok = false;
    const qint64 value = part.toLongLong(&ok);
    // toLongLong accepts a leading plus and surrounding spaces, so both are ruled out here.
    return ok && !part.startsWith(QLatin1Char('+')) && part.trimmed() == part ? value : fallback;
}

} // namespace

QString NextVersion::after(const QString& version)
{
    const QString text = version.isEmpty() ? QStringLiteral("1.0") : version;
    const QStringList parts = text.split(QLatin1Char('.'));
    // Short versions are extended as text without parsing their parts, so "1a" gives "1a.1".
    if (parts.size() < 3)
        return text + QStringLiteral(".1");
    return QStringLiteral("%1.%2.%3")
        .arg(versionPart(parts[0], 1))
        .arg(versionPart(parts[1], 0))
        .arg(versionPart(parts[2], 0) + 1);
}

QString NextVersion::forPlatform(const std::vector<nlohmann::ordered_json>& entries, const QString& platform,
                                 const QString& editionKey)
{
    const QString wanted = editionKey.toUpper();
    for (const auto& entry : entries) {
        if (!entry.is_object() || versionFieldText(entry, "platform", QString()) != platform)
            continue;
        if (versionFieldText(entry, "reseller_key", QStringLiteral("MASTER")).toUpper() != wanted)
            continue;
        // The first match ends the search, so the order of `entries` decides the result.
        return after(versionFieldText(entry, "version", QStringLiteral("1.0.0")));
    }
    return QStringLiteral("1.0.0");
}
