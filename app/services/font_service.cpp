#include "app/services/font_service.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/app_assets.h"
#include "app/services/app_dirs.h"

namespace {

struct FontState {
    std::vector<FontService::Json> catalogue;
    std::map<QString, QStringList> bySubset;
    std::map<QString, QString> manifest;
    QStringList registered;
    QString assetOverride;
};

FontState& st()
{
    static FontState s;
    return s;
}

std::optional<FontService::Json> readJsonFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot open " + path).toStdString());
    const QByteArray bytes = f.readAll();
    return FontService::Json::parse(bytes.begin(), bytes.end());
}

// Registers one font file; the families it brought, none when it is no font.
QStringList registerFile(const QString& path)
{
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0)
        return {};
    return QFontDatabase::applicationFontFamilies(id);
}

} // namespace

QString FontService::fontsCacheDir()
{
    return AppDirs::files() + QStringLiteral("/cache/fonts");
}

QString FontService::customFontsDir()
{
    return fontsCacheDir() + QStringLiteral("/custom");
}

QString FontService::catalogueAssetPath()
{
    if (!st().assetOverride.isEmpty())
        return st().assetOverride;
    return AppAssets::path(QStringLiteral("assets/fonts.json"));
}

QCoro::Task<void> FontService::init()
{
    FontState& s = st();
    try {
        const std::optional<Json> doc = readJsonFile(catalogueAssetPath());
        if (!doc || !doc->is_object() || !doc->contains("items") || !(*doc)["items"].is_array())
            throw std::runtime_error("the catalogue has no \"items\" list");
        std::vector<Json> items;
        std::map<QString, QStringList> bySubset;
        for (const Json& item : (*doc)["items"]) {
            if (!item.is_object())
                throw std::runtime_error("a catalogue entry is not an object");
            auto family = item.find("family");
            if (family == item.end() || !family->is_string())
                throw std::runtime_error("a catalogue entry has no family");
            const QString name = QString::fromStdString(family->get<std::string>());
            if (auto subsets = item.find("subsets"); subsets != item.end()) {
                if (!subsets->is_array())
                    throw std::runtime_error("\"subsets\" is not a list");
                for (const Json& sub : *subsets)
                    if (sub.is_string())
                        bySubset[QString::fromStdString(sub.get<std::string>())].append(name);
            }
            items.push_back(item);
        }
        s.catalogue = std::move(items);
        s.bySubset = std::move(bySubset);
    } catch (const std::exception& e) {
        qDebug().noquote() << "FontService.init() error:" << e.what();
    }
    co_return;
}

QCoro::Task<void> FontService::loadCachedFonts()
{
    FontState& s = st();
    try {
        const QString path = fontsCacheDir() + QStringLiteral("/font_manifest.json");
        if (!QFileInfo::exists(path))
            co_return;
        const std::optional<Json> doc = readJsonFile(path);
        if (!doc || !doc->is_object())
            throw std::runtime_error("the manifest is not a JSON object");
        std::map<QString, QString> manifest;
        for (const auto& [key, value] : doc->items())
            manifest[QString::fromStdString(key)] =
                value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
        s.manifest = manifest;
        for (const auto& [key, file] : manifest) {
            if (!QFileInfo::exists(file))
                continue;
            s.registered.append(registerFile(file));
        }
        qDebug().noquote() << QStringLiteral("FontService: loaded %1 cached fonts").arg(manifest.size());
    } catch (const std::exception& e) {
        qDebug().noquote() << "FontService.loadCachedFonts error:" << e.what();
    }
}

QCoro::Task<void> FontService::loadCustomFonts()
{
    FontState& s = st();
    try {
        const QString path = customFontsDir() + QStringLiteral("/custom_fonts.json");
        if (!QFileInfo::exists(path))
            co_return;
        const std::optional<Json> doc = readJsonFile(path);
        if (!doc || !doc->is_array())
            co_return;
        int loaded = 0;
        for (const Json& entry : *doc) {
            if (!entry.is_object())
                continue;
            auto file = entry.find("filePath");
            if (file == entry.end() || !file->is_string())
                continue;
            const QString p = QString::fromStdString(file->get<std::string>());
            if (QFileInfo::exists(p)) {
                s.registered.append(registerFile(p));
                ++loaded;
            }
        }
        qDebug().noquote() << QStringLiteral("FontService: loaded %1 custom fonts").arg(loaded);
    } catch (...) {
        // the user's fonts are optional; a broken list registers nothing
    }
}

const std::vector<FontService::Json>& FontService::catalogue()
{
    return st().catalogue;
}

QStringList FontService::familiesFor(const QString& subset)
{
    auto it = st().bySubset.find(subset);
    return it == st().bySubset.end() ? QStringList() : it->second;
}

const std::map<QString, QString>& FontService::manifest()
{
    return st().manifest;
}

QStringList FontService::registeredFamilies()
{
    return st().registered;
}

void FontService::setCatalogueAssetForTesting(const QString& path)
{
    st().assetOverride = path;
}

void FontService::resetForTesting()
{
    const QString keep = st().assetOverride;
    st() = FontState{};
    st().assetOverride = keep;
}
