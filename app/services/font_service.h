#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

// The fonts of the text panel: the built-in catalogue (asset "assets/fonts.json", list
// under "items"), the faces downloaded earlier ("<files>/cache/fonts/font_manifest.json")
// and the user's own fonts ("<files>/cache/fonts/custom/custom_fonts.json"). The three
// start-up loads never fail towards the caller.
class FontService {
public:
    using Json = nlohmann::ordered_json;

    static QCoro::Task<void> init();
    static QCoro::Task<void> loadCachedFonts();
    static QCoro::Task<void> loadCustomFonts();

    // The catalogue entries (objects of "items") and the index from language subset
    // ("latin", "devanagari", ...) to family names.
    static const std::vector<Json>& catalogue();
    static QStringList familiesFor(const QString& subset);
    // Cache key ("Roboto", "Roboto|700italic") -> file, as read from the manifest.
    static const std::map<QString, QString>& manifest();
    // Family names registered with the text renderer by the loads above.
    static QStringList registeredFamilies();

    static QString fontsCacheDir();      // <files>/cache/fonts
    static QString customFontsDir();     // <files>/cache/fonts/custom
    static QString catalogueAssetPath(); // where assets/fonts.json is looked for

    static void setCatalogueAssetForTesting(const QString& path);
    static void resetForTesting();
};
