/*
 * Builds the list of bundled font families once and names their weights. Each family's variants
 * come from a helper that turns weight numbers into named entries, and their order in the vector
 * is the display order.
 */
#include "app/data/preloaded_fonts.h"

namespace {

std::vector<FontVariant> uprightVariants(std::initializer_list<int> weights)
{
    std::vector<FontVariant> out;
    for (const int w : weights)
        out.push_back({standardWeightName(w), w, false});
    return out;
}

// Gives 18 entries, each upright weight followed by its italic.
std::vector<FontVariant> everyWeightWithItalics()
{
    std::vector<FontVariant> out;
    for (int w = 100; w <= 900; w += 100) {
        const QString name = standardWeightName(w);
        out.push_back({name, w, false});
        // At 400 the italic is plain "Italic", not "Regular Italic"; 600 gives "SemiBold Italic".
        out.push_back({w == 400 ? QStringLiteral("Italic") : name + QStringLiteral(" Italic"), w, true});
    }
    return out;
}

} // namespace

QString standardWeightName(int weight)
{
    static const char* const names[] = {"Thin", "ExtraLight", "Light", "Regular", "Medium",
                                        "SemiBold", "Bold", "ExtraBold", "Black"};
    // The range test keeps the index within the nine names: 400 gives index 3, "Regular", while 0
    // and 450 come back as numbers.
    if (weight % 100 == 0 && weight >= 100 && weight <= 900)
        return QString::fromLatin1(names[weight / 100 - 1]);
    return QString::number(weight);
}

std::span<const PreloadedFont> preloadedFonts()
{
    const QString latin = QStringLiteral("The quick brown fox jumps");
    const QString hindi = QStringLiteral("यह एक डेमो टेक्स्ट है");
    // Built on the first call and kept, so returned spans stay valid.
    static const std::vector<PreloadedFont> fonts{
        {QStringLiteral("Poppins"), latin, everyWeightWithItalics()},
        {QStringLiteral("Baloo2"), latin, uprightVariants({400, 500, 600, 700, 800})},
        {QStringLiteral("Hind"), hindi, uprightVariants({300, 400, 500, 600, 700})},
        {QStringLiteral("Mukta"), hindi, uprightVariants({200, 300, 400, 500, 600, 700, 800})},
        {QStringLiteral("Tiro Devanagari Hindi"), hindi,
         {{QStringLiteral("Regular"), 400, false}, {QStringLiteral("Italic"), 400, true}}},
    };
    return fonts;
}
