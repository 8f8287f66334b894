#pragma once
// What a media tile or a guest card carries when it is dragged onto the canvas: a file
// (its path and whether it is a video) or a call guest (its slot id in `path`). It travels
// as JSON under a MIME type of this program's own, so nothing else offers it.

#include <QByteArray>
#include <QString>

#include <optional>

class QMimeData;

struct PcDrop {
    static constexpr const char* kMime = "application/x-live-desk-item";

    QString kind;   // "file" or "guest"
    QString path;
    bool video = false;
    // The media library item a tile carries; empty for a guest.
    QString id{};

    bool guest() const { return kind == QLatin1String("guest"); }
    // The payload of a drag; none when it holds no such item or one of another kind.
    static std::optional<PcDrop> fromMime(const QMimeData* mime);
    QByteArray encoded() const;
};
