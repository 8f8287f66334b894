/*
 * Answers questions about the kinds of the properties panel without any state of its own. Slot
 * names and titles come from one table, searched by kind, while the grouping of kinds and their
 * graphic keys come from switches. The functions that take the studio state combine the open kind
 * with the stage scene: graphicGone turns the kind into a graphic key and looks that up on the
 * scene, and backFrom looks at the selected box.
 */
#include "app/screens/live_studio/base/inspector_router.h"

#include <QCoreApplication>

#include "app/screens/live_studio/base/live_studio_state.h"

namespace {
namespace inspector_router_parts {

// The title is the untranslated source text. QT_TRANSLATE_NOOP only marks it for extraction;
// titleFor translates it on each call, so a newly installed language applies at the next call.
struct RouteRow {
    StudioInspector kind;
    const char* slot;
    const char* title;
};

// The context string in these rows must stay the same as the one in titleFor, or the lookup finds
// no translation.
constexpr RouteRow kRouteRows[] = {
    {StudioInspector::scene, "mScene", QT_TRANSLATE_NOOP("InspectorRouter", "Scene")},
    {StudioInspector::logo, "mLogo", QT_TRANSLATE_NOOP("InspectorRouter", "Logo")},
    {StudioInspector::sticker, "mSticker", QT_TRANSLATE_NOOP("InspectorRouter", "Sticker")},
    {StudioInspector::overlay, "mOverlay", QT_TRANSLATE_NOOP("InspectorRouter", "Overlay")},
    {StudioInspector::scroll, "mScroll", QT_TRANSLATE_NOOP("InspectorRouter", "Ticker")},
    {StudioInspector::stamp, "mStamp", QT_TRANSLATE_NOOP("InspectorRouter", "Clock")},
    {StudioInspector::background, "mBackground", QT_TRANSLATE_NOOP("InspectorRouter", "Background")},
    {StudioInspector::audio, "pcAudioSourcePanel", QT_TRANSLATE_NOOP("InspectorRouter", "Audio source")},
    {StudioInspector::camera, "mCamera", QT_TRANSLATE_NOOP("InspectorRouter", "Camera")},
    {StudioInspector::source, "mSource", QT_TRANSLATE_NOOP("InspectorRouter", "Source")},
    {StudioInspector::chroma, "mChroma", QT_TRANSLATE_NOOP("InspectorRouter", "Chroma key")},
    {StudioInspector::text, "mText", QT_TRANSLATE_NOOP("InspectorRouter", "Text")},
    {StudioInspector::settings, "mSettings", QT_TRANSLATE_NOOP("InspectorRouter", "Output settings")},
    {StudioInspector::transition, "mTransition", QT_TRANSLATE_NOOP("InspectorRouter", "Transition")},
    {StudioInspector::ads, "mAds", QT_TRANSLATE_NOOP("InspectorRouter", "Advertisements")},
};

// Searches by kind, so the order of the rows is free except for the first: a kind without a row
// falls back to it, the scene panel.
const RouteRow& routeOf(StudioInspector kind)
{
    for (const RouteRow& row : kRouteRows) {
        if (row.kind == kind)
            return row;
    }
    return kRouteRows[0];
}

} // namespace inspector_router_parts
} // namespace

namespace irp = inspector_router_parts;

QString InspectorRouter::slotFor(StudioInspector kind)
{
    return QString::fromLatin1(irp::routeOf(kind).slot);
}

QString InspectorRouter::titleFor(StudioInspector kind)
{
    return QCoreApplication::translate("InspectorRouter", irp::routeOf(kind).title);
}

bool InspectorRouter::itemPanel(StudioInspector kind)
{
    switch (kind) {
    case StudioInspector::logo:
    case StudioInspector::overlay:
    case StudioInspector::sticker:
    case StudioInspector::stamp:
    case StudioInspector::scroll:
    case StudioInspector::source:
    case StudioInspector::camera:
    case StudioInspector::chroma:
    case StudioInspector::text:
        return true;
    // A kind added to the enum counts as no item panel until it is listed above.
    default:
        return false;
    }
}

std::optional<QString> InspectorRouter::inspectorGraphic(StudioInspector kind, int scrollTab)
{
    switch (kind) {
    case StudioInspector::logo:
        return QStringLiteral("logo");
    case StudioInspector::stamp:
        return QStringLiteral("clock");
    case StudioInspector::scroll:
        // The key carries the ticker's index, so tab 1 gives "scroll1", the form that
        // livePresetMasterOn also compares with.
        return QStringLiteral("scroll%1").arg(scrollTab);
    case StudioInspector::ads:
        return QStringLiteral("ads");
    // The overlay ends here too: it has a graphic key elsewhere, but its panel reports none.
    default:
        return std::nullopt;
    }
}

// Without a graphic key or a stage scene there is nothing to be switched off, so the answer is
// false.
bool InspectorRouter::graphicGone(const LiveStudioState& state)
{
    const std::optional<QString> key = inspectorGraphic(state.inspector, state.desk.scrollTab);
    const LiveScene* stage = state.stageScene();
    if (!key || !stage)
        return false;
    // The advertisement band has a flag of its own on the scene; the other keys are looked up in
    // presetOff.
    if (*key == QLatin1String("ads"))
        return stage->adsOff;
    return stage->presetOff.contains(*key);
}

StudioInspector InspectorRouter::backFrom(const LiveStudioState& state)
{
    // Only the chroma panel has a choice of where to return.
    if (state.inspector != StudioInspector::chroma)
        return StudioInspector::scene;
    const LiveScene* stage = state.stageScene();
    // The selection is an index stored apart from the scene, so it is checked against this scene's
    // windows first: index 2 with two windows leads to the source panel. The entry itself can also
    // be empty, hence the second test.
    if (stage && state.selWindow && *state.selWindow >= 0 && *state.selWindow < static_cast<int>(stage->windows.size())) {
        const std::optional<LiveSource>& box = stage->windows[static_cast<std::size_t>(*state.selWindow)];
        if (box && box->type == LiveSourceType::camera)
            return StudioInspector::camera;
    }
    return StudioInspector::source;
}
