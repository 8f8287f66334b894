#pragma once
// Backup packages (".ntd") of news-video projects: the project documents with the station
// logo, its thumbnail and the L-band files they use, in one file.
//
// File form: the 8 ASCII bytes "TWKKPRO1", then the gzip stream of the package JSON with
// every byte XORed with a 15-byte key. The XOR only keeps the body from being read as
// plain text (obfuscation, not encryption); its key is the setting
// "package_obfuscation_key" with a built-in default that every build shares.
//
// Importing trusts nothing in a package: it is read and checked whole (size caps, shape,
// file names, Base64) before the first project is created, and every carried file is
// written only inside its new project's folder.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

class ProjectModel;
struct PackageLimits;

// A refusal of the backup service (a package that is damaged, not a package or from a
// newer version; nothing to export): its text is the sentence the user sees.
struct ProjectPackageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What an import brought in: the new projects in package order, and the local paths
// their documents named that did not lead into the package, which were left out.
struct ProjectImport {
    std::vector<ProjectModel> projects;
    QStringList droppedPaths;
};

class ProjectExportService {
public:
    using Json = nlohmann::ordered_json;
    static constexpr const char* kMagic = "TWKKPRO1";
    static constexpr const char* kKeySetting = "package_obfuscation_key";
    static constexpr int kKeyLength = 15;
    // Caps of a package to import, in bytes: settings with these defaults.
    static constexpr const char* kMaxFileSetting = "package_max_file_bytes";
    static constexpr const char* kMaxBodySetting = "package_max_inflated_bytes";
    static constexpr qint64 kDefaultMaxFileBytes = qint64(1) << 30;  // 1 GiB
    static constexpr qint64 kDefaultMaxBodyBytes = qint64(512) << 20; // 512 MiB

    // A package of every stored project (newest first) as "tke_backup__<ms>.ntd";
    // fails with "No projects to export" when the store is empty.
    static QCoro::Task<QString> exportAllProjects();
    // Writes a package of the one project into "<files>/exports" under
    // "<clean name>__<ms>.ntd" and answers its path. The file appears whole or not at
    // all (temporary name, then rename) and never replaces another file.
    static QCoro::Task<QString> exportSingleProject(const ProjectModel& project);
    // The projects of the package, each saved as a new project named "<name> (Imported)",
    // in package order. Each names only the files the package carried: every other local
    // path in its document is left out and listed in the answer. A refused package fails
    // with the sentence for the user and creates nothing. A write failure part-way removes that project's folder and fails
    // with a sentence that says how many projects came in (those stay). Setting
    // `cancelled` stops the import at its next chunk or project and removes what it had
    // created; it then fails with the cancel sentence.
    static QCoro::Task<ProjectImport> importProjects(QString path, std::shared_ptr<std::atomic<bool>> cancelled = {});

    // "Mayor's Visit: Day 2" -> "Mayors_Visit_Day_2": only ASCII letters, digits, "_",
    // "-" and white space kept, white-space runs as "_"; empty when nothing is left.
    static QString cleanName(const QString& name);
    // The key in use: the setting when it holds 15 bytes, else the built-in default.
    static QCoro::Task<QByteArray> packageKey();
    static QByteArray defaultKey();
    // The caps in use: each setting when it holds a whole number above 0, else its default.
    static QCoro::Task<PackageLimits> packageLimits();
    // The same operation scrambles and unscrambles. `offset` is the position of the
    // first byte within the body, for a body handled in pieces.
    static QByteArray xorTransform(const QByteArray& bytes, const QByteArray& key);
    static void xorInPlace(QByteArray& bytes, const QByteArray& key, qint64 offset);
    // Package bytes from the package JSON; the package JSON of package bytes (throws
    // std::runtime_error "Not a valid ..."/"Corrupted project file"/the newer-version
    // sentence).
    static QByteArray encodePackage(const Json& package, const QByteArray& key);
    static Json decodePackage(const QByteArray& fileBytes, const QByteArray& key);
    // {"version": 1, "exported_at": ..., "projects": [{"project", "files"}]} of the projects.
    static Json packageJson(const std::vector<ProjectModel>& projects);
    // The application's name in the package messages.
    static QString displayName();
};
