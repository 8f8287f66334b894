#include "app/services/imported_path_filter.h"

#include <nlohmann/json.hpp>

#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace {

using Json = ImportedPathFilter::Json;

// Longer texts are not paths a project stores; a Base64 picture (which may begin with
// "/") is far longer.
constexpr size_t kLongestPath = 1023;

std::string lowerAscii(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool startsWith(const std::string& s, std::string_view prefix)
{
    return s.size() >= prefix.size() && std::string_view(s).substr(0, prefix.size()) == prefix;
}

// The file a path names on this machine; empty when no file of this machine can be meant.
QString localFileOf(const std::string& text)
{
    const QString path = QString::fromStdString(text);
    if (startsWith(lowerAscii(text.substr(0, 5)), "file:"))
        return QUrl(path).toLocalFile();
    return text.front() == '/' ? path : QString();
}

struct Walk {
    const QString& folder;
    QStringList dropped;

    // Whether the value under `key` goes: a foreign path under a key that names a file.
    bool foreign(const Json& value, bool fileKey)
    {
        if (!fileKey || !value.is_string())
            return false;
        const std::string& text = value.get_ref<const std::string&>();
        if (!ImportedPathFilter::looksLikeLocalPath(text) || ImportedPathFilter::leadsInto(localFileOf(text), folder))
            return false;
        dropped << QString::fromStdString(text);
        return true;
    }

    void object(Json& doc)
    {
        for (auto it = doc.begin(); it != doc.end();) {
            // A step's template is the server's record: its files are joined to its
            // address ("/uploads/…" included) and never opened on this machine.
            if (it.key() == "templateSource") {
                ++it;
                continue;
            }
            const bool fileKey = ImportedPathFilter::keyNamesFile(it.key());
            if (foreign(*it, fileKey)) {
                it = doc.erase(it);
                continue;
            }
            value(*it, fileKey);
            ++it;
        }
    }

    void list(Json& doc, bool fileKey)
    {
        for (auto it = doc.begin(); it != doc.end();) {
            if (foreign(*it, fileKey)) {
                it = doc.erase(it);
                continue;
            }
            value(*it, fileKey);
            ++it;
        }
    }

    void value(Json& doc, bool fileKey)
    {
        if (doc.is_object())
            object(doc);
        else if (doc.is_array())
            list(doc, fileKey);
    }
};

} // namespace

bool ImportedPathFilter::looksLikeLocalPath(const std::string& text)
{
    if (text.size() < 2 || text.size() > kLongestPath || text.find('\n') != std::string::npos)
        return false;
    const std::string lower = lowerAscii(text.substr(0, 10));
    if (startsWith(lower, "file:") || startsWith(lower, "content:"))
        return true;
    if (startsWith(text, "\\\\") || startsWith(text, "~/"))
        return true;
    // "//host/…" is an address without its scheme, not a file.
    if (text[0] == '/')
        return text[1] != '/';
    const bool driveLetter = std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
    return driveLetter && text.size() > 2 && (text[2] == '\\' || text[2] == '/');
}

bool ImportedPathFilter::keyNamesFile(const std::string& key)
{
    static constexpr std::array<std::string_view, 11> kWords = {"path", "file", "clip", "url", "src", "image",
                                                                "img", "music", "voice", "audio", "video"};
    const std::string lower = lowerAscii(key);
    return std::any_of(kWords.begin(), kWords.end(), [&](std::string_view w) { return lower.find(w) != std::string::npos; });
}

bool ImportedPathFilter::leadsInto(const QString& path, const QString& folder)
{
    if (path.isEmpty())
        return false;
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    return !file.isEmpty() && !root.isEmpty() && file.startsWith(root + QLatin1Char('/')) && QFileInfo(file).isFile();
}

QStringList ImportedPathFilter::dropForeign(Json& doc, const QString& folder)
{
    Walk walk{folder, {}};
    walk.value(doc, false);
    return walk.dropped;
}
