#pragma once
// The font picker's rules that do not need the dialog: reading catalogue variant keys,
// the key a recent entry is picked again with, and the result of each kind of pick.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct FontPickResult;
struct RecentFontEntry;
struct FontVariant;

namespace FontPickRules {

// One usable variant of a catalogue font ("700italic" -> 700, italic, "Bold Italic").
struct VariantInfo {
    QString variant;
    int weight = 400;
    bool isItalic = false;
    QString label;
};

// Nothing for a key whose weight text is neither "regular", a whole number nor empty.
std::optional<VariantInfo> readVariantKey(const QString& key);
// The usable variants, lightest first, upright before italic at one weight.
std::vector<VariantInfo> variantList(const QStringList& keys);
// "700", "300italic", "italic", or none (weight 400 or none, upright).
std::optional<QString> recentVariantKey(std::optional<int> weight, bool italic);
// A catalogue pick: only the family without a key; else the key's weight and styles.
FontPickResult catalogueResult(const QString& family, const std::optional<QString>& key);
// A recent entry of a family outside the catalogue, picked again.
FontPickResult recentResult(const RecentFontEntry& entry);
FontPickResult bestResult(const QString& family, const FontVariant& variant);
// The weight a recent row is drawn in: the hundred of its weight (400 when none or out of range).
int drawingWeight(std::optional<int> weight);

} // namespace FontPickRules
