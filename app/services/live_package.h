#pragma once
// Live scene packages (kind 1) and live project packages (kind 2): one file that carries
// the caller's data and every local file it names, for moving a scene or a project to
// another computer. The body is enciphered with a key every build shares (see
// Env::livePackagePassPhrase): an obfuscation for compatibility, never a protection.

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QString>

#include <optional>

#include "app/services/live_package_reader.h"

struct LivePackageData {
    QString name;
    // The data with every packed file's reference replaced by its unpacked path.
    nlohmann::ordered_json data;
    // The folder of the unpacked files; empty when the package held none.
    QString folder;
};

class LivePackage {
public:
    static constexpr int kSceneKind = 1;
    static constexpr int kProjectKind = 2;

    // A file name made of `name`: trimmed, <>:"/\|?* and control characters other than
    // white space as "_", white space runs (tabs and line breaks too) as one blank,
    // "Untitled" when empty, at most 80 characters.
    static QString safeName(const QString& name);

    // Packs `data` with the regular files it names by absolute path (pictures anywhere;
    // videos inside presetVideo, variables and video windows stay paths) into `target`.
    // False after any failure, with an "[mbvk] export failed: " line on standard error.
    static QCoro::Task<bool> write(nlohmann::ordered_json data, int kind, QString name, QString target);

    // Kind and name from the plain header; nothing for anything else.
    static std::optional<LivePackagePeek> peek(const QString& path);

    // Unpacks into a fresh folder under "<files>/live_import" and gives the name and the
    // data with the unpacked paths; nothing for a foreign or damaged package (then with
    // an "[mbvk] import failed: " line), and the folder is removed again.
    static QCoro::Task<std::optional<LivePackageData>> read(QString path);
    // Removes what `read` unpacked, for an import that went no further; only a folder
    // below the import root is touched.
    static void discard(const LivePackageData& package);

    // SHA-256 of the configured pass phrase.
    static QByteArray key();
    // "<files>/live_import".
    static QString importRoot();
};
