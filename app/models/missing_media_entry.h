#pragma once
// One media file of a project that is missing on disk, as the editor lists it. At most
// one of the two replacement actions is set; an entry with neither can only be shown.

#include <QString>

#include <functional>

struct VideoFileItem;

enum class MissingMediaKind { logo, audio, video, image };

struct MissingMediaEntry {
    QString label;
    MissingMediaKind kind = MissingMediaKind::image;
    // Called with the media item the user picked in place of the missing file.
    std::function<void(const VideoFileItem& picked)> relinkMedia;
    // Called with the file path the user picked.
    std::function<void(const QString& pickedPath)> relinkPath;
};
