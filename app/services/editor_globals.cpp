/*
 * Keeps the editor's shared values in one flag and two function-local statics created on first
 * use; the canvas sits in a QPointer, so canvasKey gives null once that widget is destroyed.
 */
#include "app/services/editor_globals.h"

namespace {
bool g_liveFrameMode = false;
std::function<void()>& hook()
{
    static std::function<void()> h;
    return h;
}
QPointer<QWidget>& canvas()
{
    static QPointer<QWidget> c;
    return c;
}
} // namespace

namespace EditorGlobals {
bool liveFrameMode() { return g_liveFrameMode; }
void setLiveFrameMode(bool on) { g_liveFrameMode = on; }
const std::function<void()>& animationRestartHook() { return hook(); }
void setAnimationRestartHook(std::function<void()> h) { hook() = std::move(h); }
QWidget* canvasKey() { return canvas().data(); }
void setCanvasKey(QWidget* box) { canvas() = box; }
} // namespace EditorGlobals
