#pragma once
// Reads a backup package (".ntd") and checks all of it before anything is created from it:
// the magic, the size of the file and of the inflated body (inflation stops at its cap),
// the JSON shape, every carried file name (one plain name) and every Base64 body.
// Packages come from anywhere, so nothing in one is trusted.
//
// Pure work with no event loop: it runs on a worker thread. Included only by the backup
// service and its tests (it brings in the JSON library).

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <atomic>
#include <string>
#include <vector>

struct PackageLimits {
    qint64 maxFileBytes = 0;  // the package file
    qint64 maxBodyBytes = 0;  // the inflated package JSON
};

// One carried file: its role ("logo", "logo_thumb", "lband_<i>", or any other key) and
// its checked plain name.
struct PackageCarriedFile {
    std::string role;
    QString name;
    QByteArray bytes;
};

struct PackageEntry {
    nlohmann::ordered_json project;
    std::vector<PackageCarriedFile> files;
};

struct PackageContents {
    QString error; // the sentence for the user; empty when the package passed every check
    std::vector<PackageEntry> entries;
};

class ProjectPackageReader {
public:
    static constexpr int kSupportedVersion = 1;

    // `displayName` is the application's name in the messages. A set `cancelled` stops
    // the read at the next chunk with cancelledMessage().
    static PackageContents read(const QString& path, const QByteArray& key, const PackageLimits& limits,
                                const QString& displayName, const std::atomic<bool>* cancelled = nullptr);
    // The package JSON of package bytes in memory; the same checks of magic, caps and
    // gzip. Throws std::runtime_error with the user's sentence.
    static nlohmann::ordered_json decodeBytes(const QByteArray& fileBytes, const QByteArray& key,
                                              const PackageLimits& limits, const QString& displayName);
    // The package body's mask: byte i (counted from the end of the magic) XORed with
    // key[(offset + i) % key length]. The same call masks and unmasks.
    static void xorInPlace(QByteArray& bytes, const QByteArray& key, qint64 offset);
    // The carried file name as written: the name itself when it is one plain name, "file"
    // when it is missing or empty; none (refused) for "/", "\", NUL, "." or "..".
    static std::optional<QString> plainFileName(const nlohmann::ordered_json* name);

    static QString notValidMessage(const QString& displayName);
    static QString newerVersionMessage(const QString& displayName);
    static const char* corruptedMessage() { return "Corrupted project file"; }
    static const char* tooLargeMessage() { return "This package is too large to import."; }
    static const char* cancelledMessage() { return "The import was cancelled; nothing was imported."; }
    static const char* unsafeNameMessage() { return "This package contains an unsafe file name; nothing was imported."; }
};
