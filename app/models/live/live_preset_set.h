#pragma once
// The sound and picture sources that every scene of a live project shares: three preset
// audio files, three extra microphones, the sound of the call guests (the calls bus), the
// main microphone's gain and three preset videos. Scenes do not copy them; they refer to
// them by key ("mic1".."mic4", "audio1".."audio3", "calls"; "video1".."video3"). The
// audio desk and the preset editor edit the same set, so it is a record of its own,
// stored as the scene book's "presetAudio" and "presetVideo" members.

#include "app/models/json_read.h"
#include "app/models/live/live_scene.h"
#include "app/models/live/live_scene_audio.h"
#include "app/models/live/live_source.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

struct LiveExtraMic {
    int device = -1;   // the engine's stable id of the device
    QString label = QStringLiteral("Microphone");
    double gain = 1.0;   // 0..2
    bool monitor = false;

    bool operator==(const LiveExtraMic&) const = default;
};

struct LiveCallsAudio {
    double gain = 1.0;   // 0..2
    bool monitor = true;

    bool operator==(const LiveCallsAudio&) const = default;
};

class LivePresetSet {
public:
    static constexpr int kSlots = 3;

    std::array<std::optional<LiveSceneAudio>, kSlots> presetAudioSlots;
    std::array<std::optional<LiveExtraMic>, kSlots> extraMics;
    LiveCallsAudio callsAudio;
    // Keys muted for the whole project, in the order they were muted; never "mic1".
    QStringList presetMuted;
    std::array<std::optional<LiveSource>, kSlots> presetVideos;
    double mic1Gain = 1.0;

    // What the desk last sent of its routing; empty text forces the next send.
    QString extraMicsSent;
    QString callsBusSent;
    QString deskPeersSent;

    // ---- The scene book's members ----
    Json pcPresetAudioJson() const;
    Json pcPresetVideoJson() const;
    // Each resets its part of the set, then reads what it can of `value` member by
    // member: a wrong-typed member keeps its default, never empties the rest.
    void pcPresetAudioLoad(const Json& value);
    void pcPresetVideoLoad(const Json& value);

    // ---- Books written under older rules (both idempotent) ----
    // The switches of a book before rule 2 become scene references; run after both loaders.
    void pcMigrateAudioRule(const Json& presetAudio, LiveScenes& landscape, LiveScenes& portrait) const;
    // A book before calls rule 1 gets "calls" in every scene that holds a guest box.
    static void pcMigrateCallsAudio(const Json& presetAudio, LiveScenes& landscape, LiveScenes& portrait);
    // Adds a "calls" reference at the end of the scene's audio unless it has one.
    static void pcCallsWithGuest(LiveScene& scene);
    static bool sceneHasAudio(const LiveScene& scene, const QString& key);

    // ---- What the engine and the desk get ----
    bool isMuted(const QString& key) const { return presetMuted.contains(key); }
    void setMuted(const QString& key, bool muted);
    // The gain preset audio slot 0..2 plays at: 0 when empty or muted.
    double presetGain(int slot) const;
    // The engine entries of the scene's preset audio references; a file missing on disk
    // is left out (the slot and the references stay).
    Json pcPresetAudioEngine(const LiveScene& scene) const;
    // The line shown under a preset key on the desk.
    QString presetDetail(const QString& key, const QString& micName, int connectedGuests) const;
    QString pcPresetVideoName(int slot) const;
    static QString presetVideoKey(int slot) { return QStringLiteral("video") + QString::number(slot + 1); }
};
