#pragma once
// Short texts and measures of the scene panels: a scene name cut for a tile, a running
// time as the clock row shows it, the height-to-width ratio of a picture, and the words
// a box's source is listed by.

#include <qcoro/qcorofwd.h>

#include <QString>

class LiveSource;

class SceneWords {
public:
    static constexpr int kShortNameChars = 18;

    // A name longer than 18 characters: its first 18, trailing white space cut, then "…".
    static QString shortName(const QString& name);
    // Whole seconds as "m:ss", the minutes neither padded nor limited.
    static QString clock(int seconds);
    // Height ÷ width of the picture; 1.0 when it cannot be read or is under a pixel wide.
    static double imageAspectNow(const QString& path);
    static QCoro::Task<double> imageAspect(QString path);

    // A source as lists and layers name it: its kind, and its device, page, camera or
    // guest where it has one ("Web page · example.org").
    static QString sourceLabel(const LiveSource& source);
    // The host of a web address, or the text itself when it has none.
    static QString shortHost(const QString& text);
    static QString studioLabel(const LiveSource& source);
    static QString screenLabel(const LiveSource& source);

    // A preset key as every list of the studio names it: "Mic 1" .. "Mic 4", "Voice over",
    // "Background music", "Audio 3", "Video call audio".
    static QString presetTitle(const QString& key);
    // The title of preset audio slot 0 .. 2 (clamped).
    static QString presetAudioTitle(int slot);
};
