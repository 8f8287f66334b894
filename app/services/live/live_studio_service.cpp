#include "app/services/live/live_studio_service.h"

#include "app/config/reseller_registry.h"

#include <QDir>
#include <QRegularExpression>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The canonical form of `path` when it exists, else empty.
fs::path liveStudioCanonical(const fs::path& path)
{
    std::error_code ec;
    fs::path out = fs::canonical(path, ec);
    return ec ? fs::path() : out;
}

// `inner` lies inside `outer` (both canonical), compared by path components.
bool liveStudioInside(const fs::path& outer, const fs::path& inner)
{
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *o != *i)
            return false;
    }
    return i != inner.end();
}

// The studio folder named by `dir`: a direct child of the library, else empty.
fs::path liveStudioFolder(const QString& library, const Json& vstudio)
{
    const auto dirValue = vstudio.is_object() ? vstudio.find("dir") : vstudio.end();
    if (!vstudio.is_object() || dirValue == vstudio.end() || !dirValue->is_string())
        return {};
    const fs::path dir(dirValue->get<std::string>());
    if (dir.empty() || dir.is_absolute())
        return {};
    const fs::path root = liveStudioCanonical(library.toStdString());
    if (root.empty())
        return {};
    const fs::path folder = liveStudioCanonical(root / dir);
    if (folder.empty() || folder.parent_path() != root || !fs::is_directory(folder))
        return {};
    return folder;
}

std::optional<Json> liveStudioReadDocument(const fs::path& folder)
{
    std::ifstream in(folder / "studio.json", std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    try {
        Json doc = jsonread::parseDocument(text.str());
        if (doc.is_object())
            return doc;
    } catch (const JsonReadError&) {
    }
    return std::nullopt;
}

} // namespace

QString LiveStudioService::libraryFolder()
{
    const QString edition = _safeName(QString::fromUtf8(ResellerRegistry::current().displayName.data(),
                                                        static_cast<qsizetype>(ResellerRegistry::current().displayName.size())));
    return QDir(QDir::homePath()).filePath(edition + QStringLiteral("/My Studios"));
}

QString LiveStudioService::_safeName(const QString& name)
{
    QString out = name;
    for (QChar& c : out) {
        if (c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c))
            c = QLatin1Char(' ');
    }
    out = out.trimmed();
    if (out.isEmpty())
        return QStringLiteral("Studio");
    out.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    if (out == QLatin1String(".") || out == QLatin1String(".."))
        return QStringLiteral("Studio");
    return out;
}

std::vector<int> LiveStudioService::slotWins(const Json& vstudio)
{
    std::vector<int> out;
    if (!vstudio.is_object() || !vstudio.contains("slots") || !vstudio["slots"].is_object())
        return out;
    for (const auto& [key, value] : vstudio["slots"].items()) {
        if (!value.is_number())
            continue;
        const double n = value.get<double>();
        if (n >= 0 && n <= std::numeric_limits<int>::max())
            out.push_back(static_cast<int>(n));
    }
    return out;
}

QString LiveStudioService::modelPath(const QString& folder, const Json& doc)
{
    std::string model = "model.glb";
    if (doc.is_object() && doc.contains("model") && doc["model"].is_string())
        model = doc["model"].get<std::string>();
    const fs::path root = liveStudioCanonical(folder.toStdString());
    const fs::path file = liveStudioCanonical(root / fs::path(model));
    if (root.empty() || file.empty() || fs::path(model).is_absolute() || !liveStudioInside(root, file)
        || !fs::is_regular_file(file))
        return {};
    return QString::fromStdString(file.string());
}

QString LiveStudioService::engineJsonIn(const QString& library, const Json& vstudio)
{
    const fs::path folder = liveStudioFolder(library, vstudio);
    if (folder.empty())
        return QStringLiteral("{}");
    std::optional<Json> doc = liveStudioReadDocument(folder);
    if (!doc)
        return QStringLiteral("{}");
    Json out = *doc;
    for (const char* key : {"objectNames", "labels", "bounds", "triangles", "name"})
        out.erase(key);
    out["model"] = modelPath(QString::fromStdString(folder.string()), *doc).toStdString();
    const Json bind = vstudio.contains("slots") && vstudio["slots"].is_object() ? vstudio["slots"] : Json::object();
    if (doc->contains("slots") && (*doc)["slots"].is_array()) {
        Json slotList = Json::array();
        for (const Json& slot : (*doc)["slots"]) {
            if (!slot.is_object())
                continue;
            Json s = slot;
            int win = -1;
            if (slot.contains("id") && slot["id"].is_string() && bind.contains(slot["id"].get<std::string>())) {
                const Json& v = bind[slot["id"].get<std::string>()];
                if (v.is_number()) {
                    const double n = v.get<double>();
                    if (std::isfinite(n) && n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
                        win = static_cast<int>(n);
                }
            }
            s["win"] = win;
            slotList.push_back(std::move(s));
        }
        out["slots"] = std::move(slotList);
    }
    return QString::fromStdString(out.dump());
}

QString LiveStudioService::engineJson(const Json& vstudio)
{
    return engineJsonIn(libraryFolder(), vstudio);
}

const LiveStudioLink& LiveStudioService::link()
{
    static const LiveStudioLink studio{&LiveStudioService::slotWins, &LiveStudioService::engineJson};
    return studio;
}
