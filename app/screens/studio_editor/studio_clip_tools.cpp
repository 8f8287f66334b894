/*
 * Builds the tool-bar entries from the model alone and keeps no state, so the lists must be asked
 * for again after a change of the model. toolsFor tests applies first and then takes one of the
 * two lists. An entry that opens a popup carries true as its third field and is lit while the
 * model's open tool id equals its own; an entry that acts at once carries only a label and an id.
 */
#include "app/screens/studio_editor/studio_clip_tools.h"

#include "app/screens/studio_editor/studio_editor_model.h"
#include "app/screens/studio_editor/studio_watermark_editor.h"
#include "app/screens/studio_editor/tracking_effect_editor.h"

using ClipTool = StudioToolBar::Tool;

bool StudioClipTools::applies(const StudioEditorModel& m)
{
    // Frame studio overrides both mode flags, even if one is still set.
    return !m.frameStudio && m.clipMode && (m.effectMode || m.wmMode);
}

std::vector<ClipTool> StudioClipTools::toolsFor(const StudioEditorModel& m)
{
    if (!applies(m))
        return {};
    // Effect mode wins when both are on; applies has already ruled out that neither is.
    return m.effectMode ? effectTools(m) : watermarkTools(m);
}

std::vector<ClipTool> StudioClipTools::effectTools(const StudioEditorModel& m)
{
    std::vector<ClipTool> out;
    const auto popup = [&](const QString& label, const QString& id) { out.push_back({label, id, true, m.tool == id}); };
    if (!m.imageMode)
        popup(TrackingEffectEditor::typeLabel(m.trackingType), QStringLiteral("eff_type"));
    // The circle type gets Width, Color and Rotate; the others get one strength popup, which keeps
    // the id eff_strength even when pixelate renames it Block.
    if (m.trackingType != QStringLiteral("circle")) {
        popup(m.trackingType == QStringLiteral("pixelate") ? QStringLiteral("Block") : QStringLiteral("Strength"),
              QStringLiteral("eff_strength"));
    } else {
        popup(QStringLiteral("Width"), QStringLiteral("eff_border"));
        popup(QStringLiteral("Color"), QStringLiteral("eff_color"));
        popup(QStringLiteral("Rotate"), QStringLiteral("eff_rotate"));
    }
    popup(QStringLiteral("Shape"), QStringLiteral("eff_shape"));
    // back() is the Shape entry just added, so nothing may be pushed between the two statements.
    out.back().icon = m.trackingShape == QStringLiteral("round") ? QStringLiteral("radio_button_unchecked")
                                                                 : QStringLiteral("crop_square");
    if (!m.imageMode) {
        out.push_back({QStringLiteral("Split"), QStringLiteral("eff_split")});
        out.push_back({QStringLiteral("Delete part"), QStringLiteral("eff_delete")});
        if (!m.keys.empty())
            out.push_back({QStringLiteral("Clear path"), QStringLiteral("eff_clear")});
    }
    if (m.data.effect)
        out.push_back({QStringLiteral("Remove"), QStringLiteral("eff_remove")});
    return out;
}

std::vector<ClipTool> StudioClipTools::watermarkTools(const StudioEditorModel& m)
{
    // The editor only reads here.
    const StudioWatermarkEditor wm(const_cast<StudioEditorModel&>(m));
    // Read once, so that Edit and Remove always appear together.
    const bool png = wm.pngExists();
    std::vector<ClipTool> out;
    const auto popup = [&](const QString& label, const QString& id) { out.push_back({label, id, true, m.tool == id}); };
    out.push_back({png ? QStringLiteral("Edit") : QStringLiteral("Make"), QStringLiteral("wm_make")});
    popup(QStringLiteral("Size"), QStringLiteral("wm_size"));
    popup(QStringLiteral("Opacity"), QStringLiteral("wm_opacity"));
    popup(wm.scrolling() ? QStringLiteral("Scrolling") : QStringLiteral("Fixed"), QStringLiteral("wm_scroll"));
    if (wm.scrolling())
        popup(QStringLiteral("Speed"), QStringLiteral("wm_speed"));
    if (png)
        out.push_back({QStringLiteral("Remove"), QStringLiteral("wm_remove")});
    return out;
}
