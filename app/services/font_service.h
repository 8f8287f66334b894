#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class QRawFont;

// One family of the downloadable catalogue ("assets/fonts.json", list under "items").
struct FontEntry {
    QString family;
    QStringList variants;                          // "regular", "italic", "700", "700italic"
    QStringList subsets;                           // "latin", "devanagari", ...
    std::vector<std::pair<QString, QString>> files; // variant -> address, in catalogue order
    QString menu;                                  // the small menu face

    // The "regular" address, else the first one, else "".
    QString regularUrl() const;
    QString fileFor(const QString& variant) const;
    // Raises std::invalid_argument for a present key of the wrong type.
    static FontEntry fromJson(const nlohmann::ordered_json& item);
};

// Where a registered name really lives: the toolkit's family (a face registers under
// the family of its own name table, whatever name we asked for), its weight and style,
// and the file that both the toolkit and fontconfig (native text) loaded.
struct FontFace {
    QString qtFamily;
    int weight = 400;
    bool italic = false;
    QString file;
};

// A font the user imported; the copy lives in "<files>/cache/fonts/custom".
struct CustomFontEntry {
    QString family;
    QString fileName; // as picked
    QString filePath; // the copy
    QDateTime addedAt;
};

struct LiveFontSource {
    QString path; // "file:<path>", "asset:<asset path>" or ""
    bool bold = false;
};

// Raised by one after every registration, recorded failure and custom-font change;
// font lists redraw on it.
class FontStateNotifier : public QObject {
    Q_OBJECT
public:
    static FontStateNotifier& instance();
    int value() const { return value_; }
    void raise();

signals:
    void changed(int value);

private:
    int value_ = 0;
};

// The fonts of the text panel: the five preloaded families, the downloadable catalogue
// with its disk cache ("<files>/cache/fonts", index "font_manifest.json"), the faces the
// font picker previews, and the user's own fonts. Every face is registered from a file,
// with the toolkit and with fontconfig, and recorded in a name map; menu preview faces
// ("<family>_preview") are held only as raw fonts for the picker, since they share
// their internal family name with the full face.
class FontService {
public:
    using Json = nlohmann::ordered_json;

    static QCoro::Task<void> init();
    static QCoro::Task<void> loadCachedFonts();
    static QCoro::Task<void> loadCustomFonts();

    static const std::vector<FontEntry>& catalogue();
    static std::vector<const FontEntry*> fontsForSubset(const QString& subset);
    static QStringList familiesFor(const QString& subset);
    static const FontEntry* findEntry(const QString& family);
    // Cache key ("Roboto", "Roboto|700italic") -> file.
    static const std::map<QString, QString>& manifest();

    static bool isFontRegistered(const QString& name);
    static bool isFontFailed(const QString& name);
    static QStringList registeredFamilies();
    // The face behind a registered name; nothing for an unknown name.
    static std::optional<FontFace> face(const QString& name);
    // A menu preview face of the picker ("<family>_preview").
    static std::optional<QRawFont> previewFont(const QString& name, qreal pixelSize);

    // Picker downloads: at most 3 at once, first in first out, one per name.
    static int startNewPreviewSession();
    static int previewSession();
    static QCoro::Task<void> ensureFontReady(FontEntry entry, int session, bool preview);

    static QCoro::Task<void> cacheFont(FontEntry entry);
    static QCoro::Task<void> cacheFontVariant(FontEntry entry, QString variant);
    static QList<int> getWeightsForFamily(const QString& family);
    // Makes the family drawable; logs a warning naming it when it cannot.
    static QCoro::Task<void> ensureFontReadyForExport(QString family);
    static std::optional<QByteArray> getFontBytes(const QString& family, bool italic, int weight);
    static LiveFontSource liveFontSource(const QString& fontFamily);

    // Imports a TrueType, OpenType or collection file: copied, registered and listed
    // only when it is a font that registers; the entry already listed for its family;
    // nothing for anything else.
    static QCoro::Task<std::optional<CustomFontEntry>> addCustomFont(QString path);
    static QCoro::Task<void> removeCustomFont(QString family);
    static QList<CustomFontEntry> customFonts();

    static bool isPreloadedFamily(const QString& family);
    static bool isSystemFamily(const QString& family);
    // "assets/preloaded_fonts/<Name>-<WeightName>[Italic].ttf"; "" outside the five.
    static QString preloadedAssetPath(const QString& family, int weight, bool italic);
    // Registers the shipped preloaded faces by path; never fails.
    static void registerPreloadedFonts();
    // Registers one font file under `name` (a family or "<family>|<variant>"); false
    // when it is no font the toolkit accepts.
    static bool registerFontFile(const QString& name, const QString& path);
    // "Noto Sans JP" -> "Noto_Sans_JP".
    static QString safeName(const QString& family);

    static QString fontsCacheDir();      // <files>/cache/fonts
    static QString customFontsDir();     // <files>/cache/fonts/custom
    static QString manifestPath();
    static QString catalogueAssetPath(); // where assets/fonts.json is looked for

    static void setCatalogueAssetForTesting(const QString& path);
    static void setHttpTimeoutForTesting(int ms);
    static void resetForTesting();
};
