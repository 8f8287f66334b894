#pragma once
// The studio's audio desk as the program engine hears it: the shared preset set of the
// scene book (preset audio, extra microphones, the calls bus, preset videos), the main
// microphone and its rule, and the routing of the extra microphones, the calls bus and
// the guests' desk settings. The routing is sent only when it changed, by comparing a
// text signature of what was sent last; a send the engine did not answer forgets its
// signature, so the next push or status poll sends it again.
//
// One per studio screen (`attach`); it fills the screen's book owners and push steps.

#include "app/models/live/live_preset_set.h"
#include "app/services/live/live_device.h"

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LiveStudio;
struct LiveScene;

class LiveAudioDesk : public QObject {
    Q_OBJECT
public:
    // A file the media picker gave; `picture` when it is a still image.
    struct PickedMedia {
        QString path;
        bool picture = false;
    };
    using MediaPicker = std::function<QCoro::Task<std::optional<PickedMedia>>()>;
    // One row of the "Preset video" sheet.
    struct PresetVideoRow {
        QString title;
        QString subtitle;
        bool inScene = false;   // shown with a check and not tappable
    };
    using SlotChooser = std::function<QCoro::Task<std::optional<int>>(std::vector<PresetVideoRow> rows)>;

    // The desk of the screen, made and wired on first use.
    static LiveAudioDesk* attach(LiveStudio* screen);
    static LiveAudioDesk* of(const LiveStudio* screen);
    ~LiveAudioDesk() override;

    LivePresetSet& presets() { return presets_; }
    const LivePresetSet& presets() const { return presets_; }

    // ---- The main microphone ----
    const std::vector<LiveDevice>& mics() const { return mics_; }
    int micId() const { return micId_; }
    void setMicId(int id) { micId_ = id; }
    const QString& micName() const { return micName_; }
    bool micMuted() const { return micMuted_; }
    QCoro::Task<void> loadMics();
    QCoro::Task<void> refreshMicName();
    void applyMicSource();
    bool activeHasMic1() const;
    bool micStreamMuted() const;
    void applyMicStreamRule();
    // The user's mute of the main microphone, then its rule.
    void toggleMicMute();
    bool micMonitor() const { return micMonitor_; }
    // Hearing the main microphone on the monitor; turning it on warns of echo without
    // waiting for the answer.
    void toggleMicMonitor();
    // A box's sound on air / on the monitor (box `box` of scene `scene` of the current
    // orientation); out-of-range indices and empty boxes change and send nothing.
    void toggleSourceMute(int box, int scene);
    void toggleSourceMonitor(int box, int scene);
    // Chooses the main microphone's device for the studio's lifetime.
    void setMicSource(int id);
    // The one-time tip on choosing a microphone; the flag is written however it closes.
    QCoro::Task<void> maybeShowMicTip();

    // ---- Preset keys and the routing ----
    bool audioKeyMuted(const QString& key) const;
    bool pcMicOn(const LiveScene* scene, int slot) const;
    void pcApplyExtraMics();
    void pcApplyCallsAudio();
    void pcSyncDeskPeers();
    // Flips the mute of the scene's own audio file `audioId`; on air it is sent at once.
    void toggleOwnAudioMute(const QString& sceneId, const QString& audioId);
    QString presetDetail(const QString& key) const;
    // Switches one audio key on or off air ("mic1" is the main microphone's mute).
    void toggleAudioKeyMute(const QString& key);
    // Hearing a scene's own file (`sceneId`, `audioId`) or preset slot 0..2 (`sceneId`
    // empty, `audioId` "file:<slot>") on the monitor.
    void toggleFileMonitor(const QString& sceneId, const QString& audioId);
    // The main microphone's gain, sent at once while the preview runs.
    void setMic1Gain(double gain);
    // Gains and monitors of the preset set; each rebuilds and routes, the owner saves.
    void setExtraMicGain(int slot, double gain);
    void setExtraMicMonitor(int slot, bool on);
    void setCallsGain(double gain);
    void setCallsMonitor(bool on);
    // A preset slot's volume reaches the engine whether or not the preview runs.
    void setPresetVolume(int slot, double volume);
    // A scene's own file: sent only while the preview runs and the scene is the program.
    void setOwnVolume(const QString& sceneId, const QString& audioId, double volume);
    // Flip the loop of a preset slot (always sent) or a scene's own file (sent while the
    // preview runs); both save.
    void setPresetLoop(int slot);
    void setOwnLoop(const QString& sceneId, const QString& audioId);
    // The extra microphones' device list: the engine's devices with an id of 0 or more;
    // none until first loaded.
    const std::optional<std::vector<LiveDevice>>& deskMics() const { return deskMics_; }
    QCoro::Task<void> pcLoadMicList();
    // Fills slot 0..2 with `mic` (a filled slot keeps its gain and monitor) or empties it.
    void pcSetMicDevice(int slot, const std::optional<LiveDevice>& mic);
    // ---- The preset set ----
    // "Mic 3" for "mic3", "Background music" for "audio2", "Video call audio" for "calls".
    static QString presetTitle(const QString& key);
    // "Voice over", "Background music", "Audio 3" for slot 0..2 (clamped).
    static QString presetAudioTitle(int slot);
    // Whether the key stands for something set up: the main microphone and the call
    // always, an extra microphone or preset file while its slot is filled.
    bool presetSet(const QString& key) const;
    // Every key may be offered on the desk.
    static bool presetUsable(const QString&) { return true; }
    // Adds a preset reference to the scene unless it holds the key already.
    void addPresetToScene(const QString& sceneId, const QString& key);
    // As above, but an empty preset file slot is filled first; abandoning adds nothing.
    void pcAddAudioKey(const QString& sceneId, const QString& key);
    // Lets the user choose slot 0..2's file; `then` runs once a file was stored.
    void pcPickPresetAudio(int slot, std::function<void()> then = {});
    // The name a picked file shows: its last path segment without its extension, or the
    // slot's title when that leaves nothing.
    static QString presetAudioName(const QString& path, int slot);
    // Empty a slot; scenes keep their references to its key.
    void pcRemovePresetAudio(int slot);
    void pcRemovePresetVideo(int slot);

    // The signatures, each value written through one formatter (gains to three decimals).
    static QString gainText(double gain);
    static QString extraMicSignature(int device, bool on, bool monitor, double gain);
    static QString callsBusSignature(bool present, bool stream, bool monitor, double gain);

    // ---- Preset videos ----
    // Lets the user choose a preset video for box `box` of the edited scene.
    QCoro::Task<void> pickPresetVideoFor(int box);
    // Asks for a video file for slot 0..2; true when one was stored.
    QCoro::Task<bool> pcPickPresetVideo(int slot);
    // Every box that follows the slot takes its new file and loop (or lets go of it when
    // the slot is empty); then the book is saved and the program scene pushed.
    void pcPresetVideoSync(int slot);
    // The sheet's rows for box `box` of the edited scene.
    std::vector<PresetVideoRow> presetVideoRows(int box) const;

    // Seams: the media picker and the sheet (the desk's own by default).
    MediaPicker pickMedia;
    // The audio file picker: calls its argument with the chosen path, or never when the
    // user gives up (the scene panel's "Pick audio" sheet by default).
    std::function<void(std::function<void(QString)> done)> pickAudio;
    SlotChooser chooseSlot;
    // The echo warning: true to turn the monitor off (the desk's own dialog by default).
    std::function<QCoro::Task<bool>()> askEcho;
    // The microphone tip; completes when it has closed (the desk's own dialog by default).
    std::function<QCoro::Task<void>()> showMicTip;

private:
    explicit LiveAudioDesk(LiveStudio* screen);
    void install();
    void loadPresetAudio(const Json& value);
    void placeIntoBox(const QString& sceneId, int box, LiveSource source);
    QCoro::Task<void> warnEcho();
    LiveScene* switchTarget(int box, int scene) const;

    QPointer<LiveStudio> screen_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    LivePresetSet presets_;
    std::vector<LiveDevice> mics_{{-1, QStringLiteral("Automatic")}};
    int micId_ = -1;
    QString micName_;
    bool micMuted_ = false;
    bool micMonitor_ = false;
    std::optional<std::vector<LiveDevice>> deskMics_;
};
