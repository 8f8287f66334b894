#pragma once
// The canvas-edit state of the studio desk: layout mode, the selections beyond the
// shell's box, text and sticker, the pending new box's neighbours, the fresh blank
// scene, the hand tool and the work area's view, the undo history, snapping and the
// aids. One per studio screen, kept in its LiveStudioState; layout mode, the selection
// of boxes, texts and stickers, the pending box, the preview sync key and the aid
// toggles stay where the shell keeps them (LiveStudioState, DeskState), so the desk and
// the canvas read one flag each.

#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QTimer;

// Whose history the undo stacks hold: one scene of one orientation's list.
struct CanvasUndoScope {
    bool portrait = false;
    QString sceneId;

    bool operator==(const CanvasUndoScope&) const = default;
};

struct CanvasSnapAnchor {
    double x = 0;
    double y = 0;
};

struct CanvasEditState {
    // ---- Layout mode and panels ----
    // Layout mode itself (editBoxes) and the full screen picture are the desk's
    // (LiveStudioState): its top bar reads and clears them.
    bool bgTarget = false;       // edits of the selected box go to its background picture
    bool hideControls = false;
    bool pickingChroma = false;

    // ---- Selections the shell does not keep ----
    std::optional<QString> tableSel;   // id of the selected table
    // The body row and column the table panel's styles apply to; -1 for all.
    int tableRow = -1;
    int tableCol = -1;
    bool reflPinEdit = false;
    // Extra members of the multi-selection ("box:N", "text:<id>", "table:<id>"), in the
    // order they were added, and the primary id they were collected for.
    std::vector<QString> multiSel;
    std::optional<QString> multiAnchor;
    // Desk indices that name a box of the edited scene.
    std::optional<int> picturePanBox;
    std::optional<int> pinEditBox;
    std::optional<int> cropBox;
    std::optional<int> dropBox;
    // The box a running studio body drag moves, whichever box's body took the press.
    std::optional<int> moveBox;
    // A rotation handle's drag: the pointer's angle about the box centre and the angle
    // the box had when it started.
    double rotStartAngle = 0;
    double rotStartValue = 0;
    QString hoverKey;
    double layersScroll = 0;   // the layers list's scroll position
    // The selected box's properties segment: "source" or "place" (Box).
    QString boxPropsTab = QStringLiteral("source");
    // The scene the preview engine was last synced with.
    QString pvSceneId;

    // ---- The fresh blank scene, removed when left empty ----
    std::optional<QString> freshSceneId;

    // ---- Hand tool and the work area's view ----
    bool handTool = false;
    bool handDragging = false;
    bool ctrlHeld = false;
    bool middlePanning = false;
    double zoom = 1.0;
    double panX = 0;
    double panY = 0;
    double areaW = 0;
    double areaH = 0;
    double fitW = 0;
    double fitH = 0;
    int canvasKey = 1;
    bool lockScrollClock = false;
    bool tlFocus = false;
    bool keyPickMode = false;
    bool keyPickWasOn = true;
    QPointer<QTimer> frameTlTimer;   // the frame timeline's poll, owned by its panel

    // ---- Undo history ----
    std::optional<CanvasUndoScope> undoScope;
    QString undoSnap;
    std::vector<QString> undoStack;   // oldest first
    std::vector<QString> redoStack;   // most recently undone last
    // Grows whenever the edited scene is replaced (restore) or another scene becomes the
    // edited one (Preview or orientation switch, a book load); with the scene's id it
    // tells a step that waited whether it still works on the same scene.
    std::uint64_t editEpoch = 0;

    // ---- Snapping ----
    std::optional<CanvasSnapAnchor> snapAnchor;
    std::vector<double> guideXs;   // fractions of the canvas width
    std::vector<double> guideYs;   // fractions of the canvas height
};
