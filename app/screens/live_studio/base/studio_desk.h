#pragma once
// The desk frame as the desk areas may ask it: build again, open a side tab or a tool's
// panel, store the desk's preferences, name the graphic the inspector shows, sync the
// studio preview. The frame (`StudioDesk`, on top of the studio with the screen)
// implements it; an area reaches it through `LiveStudio::deskFrame()`, never through the
// frame's own header.

#include <QString>

#include <optional>

class QWidget;
enum class StudioInspector;

class StudioDesk {
public:
    // The frame's widget (the area a panel is laid over).
    virtual QWidget* deskWidget() = 0;
    // Asks for one build in this event-loop turn (several asks build once).
    virtual void requestBuild() = 0;
    virtual void setSideTab(const QString& tab) = 0;
    // Leaves the full screen typing view, opens the kind's panel on the Properties tab.
    virtual void zqOpenTool(StudioInspector kind) = 0;
    // Opens the ticker panel on ticker `index`.
    virtual void zqOpenScroll(int index) = 0;
    virtual std::optional<QString> pcInspectorGraphic() const = 0;
    // The device orientations a phone would allow; a desktop window has none to set.
    virtual void applyOrientationLock() = 0;
    // Stores the desk's preferences ("live_studio_prefs").
    virtual void saveStudioPrefs() = 0;
    // The studio preview sync now, when the frame has its preview.
    virtual void syncStudioPreview() = 0;

protected:
    ~StudioDesk() = default;
};
