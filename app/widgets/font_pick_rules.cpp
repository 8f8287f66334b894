/*
 * Translates between variant keys such as "700italic" and the weight and italic flag that picks
 * and recent entries store. readVariantKey drops keys it cannot read, while catalogueResult falls
 * back to weight 400. The functions hold no state.
 */
#include "app/widgets/font_pick_rules.h"

#include <algorithm>

#include "app/data/preloaded_fonts.h"
#include "app/services/recent_fonts_service.h"
#include "app/widgets/font_picker_sheet.h"

namespace FontPickRules {

std::optional<VariantInfo> readVariantKey(const QString& key)
{
    const bool italic = key.contains(QStringLiteral("italic"));
    QString weightText = key;
    weightText.remove(QStringLiteral("italic"));
    weightText = weightText.trimmed();
    int weight = 0;
    if (weightText == QStringLiteral("regular")) {
        weight = 400;
    } else if (weightText.isEmpty()) {
        // An empty key names no variant, but "italic" alone also leaves no weight text and means
        // weight 400.
        if (!italic)
            return std::nullopt;
        weight = 400;
    } else {
        bool ok = false;
        weight = weightText.toInt(&ok);
        if (!ok || weight == 0)
            return std::nullopt;
    }
    return VariantInfo{key, weight, italic, standardWeightName(weight) + (italic ? QStringLiteral(" Italic") : QString())};
}

std::vector<VariantInfo> variantList(const QStringList& keys)
{
    std::vector<VariantInfo> out;
    for (const QString& key : keys)
        if (auto info = readVariantKey(key))
            out.push_back(*info);
    // Keys that agree in weight and slant keep their catalogue order.
    std::stable_sort(out.begin(), out.end(), [](const VariantInfo& a, const VariantInfo& b) {
        return a.weight != b.weight ? a.weight < b.weight : (!a.isItalic && b.isItalic);
    });
    return out;
}

std::optional<QString> recentVariantKey(std::optional<int> weight, bool italic)
{
    // Weight 400 is not written out: 400 italic gives "italic", while 700 upright gives "700".
    if (weight && *weight != 400)
        return QString::number(*weight) + (italic ? QStringLiteral("italic") : QString());
    if (italic)
        return QStringLiteral("italic");
    return std::nullopt;
}

FontPickResult catalogueResult(const QString& family, const std::optional<QString>& key)
{
    FontPickResult r;
    r.family = family;
    // Without a key the weight and style fields stay unset.
    if (!key)
        return r;
    const bool italic = key->contains(QStringLiteral("italic"));
    QString weightText = *key;
    weightText.remove(QStringLiteral("italic"));
    weightText = weightText.trimmed();
    bool ok = false;
    int weight = weightText.toInt(&ok);
    // "regular" and the bare "italic" leave no number here, so both become 400.
    if (!ok)
        weight = 400;
    r.fontWeight = weight;
    r.isBold = weight >= 700;
    r.isItalic = italic;
    return r;
}

FontPickResult recentResult(const RecentFontEntry& entry)
{
    FontPickResult r;
    r.family = entry.family;
    r.isBold = entry.fontWeight.value_or(400) >= 700;
    r.isItalic = entry.isItalic;
    r.fontWeight = entry.fontWeight;
    return r;
}

FontPickResult bestResult(const QString& family, const FontVariant& variant)
{
    FontPickResult r;
    r.family = family;
    r.isBold = variant.weight >= 700;
    r.isItalic = variant.italic;
    r.fontWeight = variant.weight;
    return r;
}

int drawingWeight(std::optional<int> weight)
{
    // Integer division rounds down: 750 gives 7 and is drawn at 700, while 50 gives 0 and 1000
    // gives 10, both outside 1 to 9 and so drawn at 400.
    const int hundred = weight.value_or(400) / 100;
    return hundred >= 1 && hundred <= 9 ? hundred * 100 : 400;
}

} // namespace FontPickRules
