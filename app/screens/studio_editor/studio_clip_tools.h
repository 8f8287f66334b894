#pragma once
// The clip editor's tool bars while effect mode or watermark mode is on, in place of the
// layer tools.

#include <vector>

#include "app/screens/studio_editor/studio_tool_bar.h"

struct StudioEditorModel;

class StudioClipTools {
public:
    // Effect tools: type, strength or border controls, shape, section edits, remove.
    static std::vector<StudioToolBar::Tool> effectTools(const StudioEditorModel& m);
    // Watermark tools: Make or Edit, Size, Opacity, motion, Speed, Remove.
    static std::vector<StudioToolBar::Tool> watermarkTools(const StudioEditorModel& m);
    // Which of the two applies now; nothing (empty) outside the clip editor's modes.
    static bool applies(const StudioEditorModel& m);
    static std::vector<StudioToolBar::Tool> toolsFor(const StudioEditorModel& m);
};
