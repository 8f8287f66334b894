#pragma once
// The pop-up menu of one box of one scene in the portrait sources view: every kind of
// source the box can take (the box's present one marked), the phone-camera slots and the
// call guests (a guest shown in another box of the scene is disabled and says which),
// and "Empty". Every entry ends in the one road into a box for that scene and box, so
// the menu works on any scene, on air or not. A dialog entry keeps the scene's id and
// finds the scene again once the dialog answered; it does nothing when the scene is gone.
//
// Also the open state of the portrait sources view.

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class LiveSource;
class LiveStudio;
class QMenu;
class QWidget;
struct LiveStudioState;

struct BoxSourceEntry {
    enum class Kind { title, divider, item };
    Kind kind = Kind::item;
    QString text;
    QString note;
    QString icon;
    bool marked = false;
    bool enabled = true;
    // Runs the entry (after the menu closed).
    std::function<void()> act;
};

class BoxSourceMenu {
public:
    // The entries for box `box` of scene `sceneIndex` of the current orientation's list.
    static std::vector<BoxSourceEntry> sourceMenuItems(LiveStudio& screen, int sceneIndex, int box);
    // The menu of those entries as 38 px rows; it deletes itself once closed.
    static QMenu* menu(LiveStudio& screen, int sceneIndex, int box, QWidget* parent);

    static bool sourcesOpen(const LiveStudioState& state);
    static void closeSources(LiveStudio& screen);

    // Puts `source` (none empties the box) into box `box` of the scene with that id, when
    // the scene is still in the list.
    static void place(LiveStudio& screen, const QString& sceneId, int box, std::optional<LiveSource> source);
};
