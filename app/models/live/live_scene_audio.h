#pragma once
// One audio entry of a live scene: a file that plays while the scene is on, or a
// reference to one of the studio's preset channels, which the audio desk resolves.

#include "app/models/json_read.h"

#include <QString>

#include <optional>

struct LiveSceneAudio {
    QString id;
    QString path;   // empty for a preset reference
    QString name;
    double volume = 1;   // 0..1
    bool loop = true;
    std::optional<QString> preset;   // one of the preset keys
    bool muted = false;
    bool monitor = true;

    // A reference to a preset channel, with an id of "pa-<key>-<microseconds>".
    static LiveSceneAudio presetRef(const QString& key);
    // "mic1".."mic4", "audio1".."audio3" and "calls".
    static bool isPresetKey(const QString& key);

    static LiveSceneAudio fromJson(const Json& map);
    Json toJson() const;

    // The scene keeps only entries that play something.
    bool isValid() const;
    LiveSceneAudio copyWithNewId() const;
    // What the engine plays for a file entry; a muted entry plays at gain 0.
    Json toEngine() const;

    bool operator==(const LiveSceneAudio&) const = default;
};
