#pragma once
// The reading side of live packages, synchronous, for a worker thread (and the fuzzer).
//
// Layout (little-endian): "MBVK", version 1 (16 bits), kind (16 bits), header length H
// (32 bits), H bytes of plain header JSON, a 16-byte first counter block, then the body
// in AES-256 counter mode: manifest length M (32 bits), M bytes of manifest JSON
// {data, files: [{n, ext, len}]}, and the packed files one after another.
//
// Nothing in the body is authenticated, so every field is read as hostile: lengths are
// bounded and must fit in the bytes the file holds, file numbers must be in range and
// unique, all before anything is written; unpacked names are "f<n>[.<a-z0-9 ext>]" in
// the given folder only.

#include "app/utils/json_reader.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct LivePackagePeek {
    int kind = 0;
    QString name;
};

struct LivePackageUnpacked {
    int kind = 0;
    QString name;
    // The manifest's data with every file reference replaced by its unpacked path.
    nlohmann::ordered_json data;
    int files = 0;
    // Local paths in the data that were not references and were cleared.
    int clearedPaths = 0;
};

class LivePackageReader {
public:
    static constexpr std::uint32_t kMaxHeaderBytes = 1u << 20;
    static constexpr std::uint32_t kMaxManifestBytes = 64u << 20;
    static constexpr std::int64_t kPieceBytes = 1 << 20;
    static constexpr char kReferencePrefix[] = "mbvk-file://";
    // What a manifest may build: a scene book of a thousand full scenes stays far below,
    // while the 64 MiB text cap alone lets twenty million empty lists through.
    static constexpr JsonBuildBound kManifestBound{1'000'000, kMaxManifestBytes};

    // Kind and name from the plain header, without deciphering; nothing for a short,
    // foreign or malformed file, or a header length of 0 or over 1 MiB.
    static std::optional<LivePackagePeek> peek(const QString& path);

    struct Outcome {
        std::optional<LivePackageUnpacked> result;
        // Why there is no result; empty for a file that is plainly not a package of
        // this version, or a manifest without object data (refused without a report).
        QString error;
    };
    // Unpacks the package at `path` into `folder` (created when the package holds files)
    // with the 32-byte `key`. In the data, a local path that is not a reference is kept
    // only when it names a video outside `ownFolders` (the writer leaves those as paths);
    // any other becomes "" so that a package cannot point the studio at the importing
    // user's own files; a relative path is read against `folder` and becomes "" when it
    // leads outside. On failure files written so far may remain in `folder`.
    static Outcome unpack(const QString& path, const QString& folder, const QByteArray& key,
                          const QStringList& ownFolders);
};
