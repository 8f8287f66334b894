#pragma once
// Process-wide values set while an editor page is open (one editor is open at a time):
// panels, recorders and the export read them instead of holding the page.

#include <QPointer>
#include <QWidget>

#include <functional>

namespace EditorGlobals {

// True while an editor opened on a live frame is open.
bool liveFrameMode();
void setLiveFrameMode(bool on);

// Restarts the canvas animations of the open editor (empty when none is open).
const std::function<void()>& animationRestartHook();
void setAnimationRestartHook(std::function<void()> hook);

// The box that holds the open editor's canvas (null when none is open).
QWidget* canvasKey();
void setCanvasKey(QWidget* box);

} // namespace EditorGlobals
