#pragma once
// Which desk panel shows each kind of the properties panel, and its title: scene
// `mScene`, logo `mLogo`, sticker `mSticker`, overlay `mOverlay`, scroll `mScroll`,
// stamp `mStamp`, background `mBackground`, audio `pcAudioSourcePanel`, camera
// `mCamera`, source `mSource`, chroma `mChroma`, text `mText`, settings `mSettings`,
// transition `mTransition`, ads `mAds`.

#include <QString>

#include <optional>

enum class StudioInspector;
struct LiveStudioState;

class InspectorRouter {
public:
    static constexpr int kKinds = 15;

    // The slot name of the kind's panel.
    static QString slotFor(StudioInspector kind);
    static QString titleFor(StudioInspector kind);
    // An item panel: logo, overlay, sticker, stamp, scroll, source, camera, chroma or text.
    static bool itemPanel(StudioInspector kind);
    // The channel graphic whose panel is open: "logo", "clock", "scroll" with the
    // ticker's index, or "ads"; none for the other panels.
    static std::optional<QString> inspectorGraphic(StudioInspector kind, int scrollTab);
    // That graphic is switched off on the stage scene.
    static bool graphicGone(const LiveStudioState& state);
    // Where the back arrow of the chroma panel leads: the camera panel when the selected
    // box holds a camera, else the source panel; other panels go back to the scene.
    static StudioInspector backFrom(const LiveStudioState& state);
};
