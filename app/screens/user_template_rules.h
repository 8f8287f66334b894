#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

// How one account's template records read on its templates screen: the id, the
// graphics addresses and the small labels of a card.
class UserTemplateRules {
public:
    using Json = nlohmann::ordered_json;

    // A file label: no file named, the backend holds it, or it names a file the
    // backend does not hold.
    enum class FileState { none, present, missing };

    // A number as it stands, else its text read as one; 0 when neither works.
    static qint64 templateId(const Json& record);
    static bool hasGfx(const Json& record);
    // "gfx_mp4" when set, else an ".mp4" "gfx_path" (any case, before a query) kept
    // as it stands; made absolute. Nothing for other graphics.
    static std::optional<QString> gfxVideoUrl(const Json& record);
    // Whether a path names an MP4 file, whatever its case and query.
    static bool isVideoGfx(const QString& path);
    // Only the boolean true counts as present: 1 or "true" name a missing file.
    static FileState fileState(const Json& record, const char* pathKey, const char* presentKey);
    // "Chroma" for a chroma key in any case, else "Luma".
    static QString keyTypeLabel(const Json& record);
    // Where a job downloads "gfx_path" from: an http(s) address unchanged, else the
    // file server's address with the path.
    static QString gfxDownloadUrl(const Json& record);
};
