#pragma once
// Ties the engine preview control to its editor page: the page's step length, shown
// state, rebuilds, messages, quality sheet and navigator, and the page's refresh hook.

#include <memory>

class EditorPreviewControl;
class EditorScreen;

class EditorPreviewHost {
public:
    static std::unique_ptr<EditorPreviewControl> makeControl(EditorScreen& screen);
};
