#pragma once
// Backup packages (".ntd") of news-video projects: the project documents with the station
// logo, its thumbnail and the L-band files they use, in one file.
//
// File form: the 8 ASCII bytes "TWKKPRO1", then the gzip stream of the package JSON with
// every byte XORed with a 15-byte key. The XOR only keeps the body from being read as
// plain text (obfuscation, not encryption); its key is the setting
// "package_obfuscation_key" with a built-in default that every build shares.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QString>

class ProjectModel;

class ProjectExportService {
public:
    using Json = nlohmann::ordered_json;
    static constexpr const char* kMagic = "TWKKPRO1";
    static constexpr const char* kKeySetting = "package_obfuscation_key";
    static constexpr int kKeyLength = 15;

    // Writes a package of the one project into "<files>/exports" under
    // "<clean name>__<ms>.ntd" and answers its path. The file appears whole or not at
    // all (temporary name, then rename) and never replaces another file.
    static QCoro::Task<QString> exportSingleProject(const ProjectModel& project);

    // "Mayor's Visit: Day 2" -> "Mayors_Visit_Day_2": only ASCII letters, digits, "_",
    // "-" and white space kept, white-space runs as "_"; empty when nothing is left.
    static QString cleanName(const QString& name);
    // The key in use: the setting when it holds 15 bytes, else the built-in default.
    static QCoro::Task<QByteArray> packageKey();
    static QByteArray defaultKey();
    // The same operation scrambles and unscrambles.
    static QByteArray xorTransform(const QByteArray& bytes, const QByteArray& key);
    // Package bytes from the package JSON; the package JSON of package bytes (throws
    // std::runtime_error "Not a valid ..."/"Corrupted project file").
    static QByteArray encodePackage(const Json& package, const QByteArray& key);
    static Json decodePackage(const QByteArray& fileBytes, const QByteArray& key);
    // {"version": 1, "exported_at": ..., "projects": [{"project", "files"}]} of the projects.
    static Json packageJson(const ProjectModel& project);
};
