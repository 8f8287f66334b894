#pragma once
// The canvas editing as the areas below the canvas see it (the frames and the channel
// graphics): the edited scene and its tickets, commits, layout mode, selection, undo
// checkpoints, the rebuild, and the frame tools the canvas holds for them. `PcLayout`
// (canvas/) implements it; `LiveStudio::canvas()` hands it out.

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class FramePlacement;
class FrameTimelinePlayback;
class LiveScene;
class LiveSource;
class LiveStudio;
class SceneFrameOverlay;
struct CanvasEditState;
struct LiveStudioState;

// Which edited scene a waiting step started on.
struct PcEditTicket {
    bool portrait = false;
    QString sceneId;                 // empty when there was no edited scene
    std::uint64_t loadEpoch = 0;
    std::uint64_t editEpoch = 0;
};

class StudioCanvas : public QObject {
public:
    using QObject::QObject;

    virtual LiveStudioState& state() = 0;
    virtual const LiveStudioState& state() const = 0;
    virtual LiveStudio& screen() = 0;
    virtual CanvasEditState& edit() = 0;
    virtual const CanvasEditState& edit() const = 0;

    // ---- The edited scene ----
    virtual LiveScene* draft() = 0;
    virtual PcEditTicket editTicket() = 0;
    // The edited scene again when it is still the scene the ticket was taken on (same
    // book, same orientation, same id, not replaced or left meanwhile); else none.
    virtual LiveScene* stillSameDraft(const PcEditTicket& ticket) = 0;
    // Saves the book; pushes the scene to the program engine when it is the program scene.
    virtual void editCommit(LiveScene& scene) = 0;
    // After any change of the edited scene: preview resend, checkpoint, thumbnail.
    virtual void layoutChanged() = 0;
    virtual void enterLayoutMode() = 0;
    virtual void materialize(LiveScene& scene) = 0;
    // A text's canvas lock: a locked text is freed, else its pin flips; one undo step.
    virtual void toggleTextLock(int index) = 0;

    // ---- Selection and undo ----
    virtual void selectOnly(std::optional<int> sticker = std::nullopt) = 0;
    virtual void deselectAll() = 0;
    // Selects box `index` of the edited scene and shows its properties (the Source
    // segment unless it was already the selected box).
    virtual void layoutSelectBox(int index) = 0;
    // True when it recorded (and committed) a change.
    virtual bool layoutCheckpoint() = 0;
    virtual void rebuild() = 0;

    // ---- The frame tools the canvas holds ----
    // The clip under the timeline: time state, seeks, scrubs, play and the poll.
    virtual FrameTimelinePlayback& playback() = 0;
    // Source boxes into the frame's places.
    virtual FramePlacement& placement() = 0;
    // The edited scene's frame: pick, trim, remove, select, key pick and baking.
    virtual SceneFrameOverlay& overlay() = 0;

    // The words a box's source is listed by; the sources' owner may give its own.
    std::function<QString(const LiveSource&)> sourceLabel;
    // A drop of a graphic on the canvas (its owner fills it).
    std::function<void(const QString& kind)> addGraphic;
    // The frame tool of the source picker: picks a frame for the edited scene (the
    // picker fills it).
    std::function<void()> overlayTool;

protected:
    ~StudioCanvas() override = default;
};
