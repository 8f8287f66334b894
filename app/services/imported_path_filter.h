#pragma once
// What an imported backup's project document may still name once its carried files are
// unpacked: files inside the new project's own folder, nothing else. Any other local path
// in it is the writing machine's, or whoever crafted the package chose it; kept, a later
// backup, export or upload would read, pack or write out whatever lies there now.
//
// A string counts as a local path in the absolute ("/…", "~/…"), drive-letter ("C:\…",
// "C:/…"), network ("\\…"), "file:" or "content:" form, under a key that names a file or
// medium (…Path, filePath, clips, bgMusicPath, …; the elements of a list take the list's
// key). Typed text, Base64 pictures and server addresses are never such keys or forms;
// a step's "templateSource", the server's record whose paths are joined to its address,
// is left as it is.

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <string>

class ImportedPathFilter {
public:
    using Json = nlohmann::ordered_json;

    // Takes every local path out of `doc` that does not lead to a file inside `folder`
    // once links are followed: an object's member is erased, a list's element removed.
    // Answers the removed paths in document order.
    static QStringList dropForeign(Json& doc, const QString& folder);

    static bool looksLikeLocalPath(const std::string& text);
    static bool keyNamesFile(const std::string& key);
    // Whether `path` is a file inside `folder` (both resolved, links followed).
    static bool leadsInto(const QString& path, const QString& folder);
};
