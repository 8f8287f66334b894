#pragma once
// What the scene panels (the Scenes dock, the Sources header, the scene inspector, the
// desk sheets and the frame and layout steps) ask of the studio's other parts: the
// channel graphics, the audio desk, box sources, guests and the canvas's layout mode.
// An empty hook is skipped or answers its plain default, so the panels run on their
// own until those parts fill them.

#include "app/models/json_read.h"
#include "app/models/live/live_text.h"

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

struct ScenePanelHooks {
    using Step = std::function<void()>;

    // ---- Channel graphics ----
    // The master switch of a graphic key ("logo", "scroll0", "scroll1", "clock",
    // "overlay", "ads") and whether it can be shown at all (a logo file is set…).
    std::function<bool(const QString& key)> masterOn;
    std::function<bool(const QString& key)> ready;
    // Sets and saves the master switch (and tells the engine).
    std::function<void(const QString& key, bool on)> setMaster;
    // Sends the per-scene preset gates again; without it the stream service does.
    Step reapplyPresetGates;

    // ---- Texts of a frame ----
    // The locked texts a template's text list gives; without it the text builder's.
    std::function<std::vector<LiveText>(const Json& texts)> lockedTexts;
    // Renders one text box now.
    std::function<void(const QString& textId)> renderText;

    // ---- Layout mode of the canvas ----
    Step changeLayout;
    Step enterLayoutMode;
    // Opens the scene of that id, emptied, for layout editing as the Preview scene.
    std::function<void(const QString& sceneId)> startBlankScene;
    // Locks the template's frame and texts on the scene with that id.
    std::function<void(const QString& sceneId)> lockTemplateParts;
    // The layout chooser as a popup over the desk: the result map, or none when closed.
    std::function<QCoro::Task<std::optional<Json>>(bool fresh)> layoutMakerPopup;

    // ---- Sources ----
    // The add button of the Sources header in studio mode, for the dock tab.
    std::function<void(const QString& tab)> addForTab;
    // The view toggle beside it outside studio mode, and the body of the panel.
    std::function<QWidget*(QWidget* parent)> srcViewToggle;
    std::function<QWidget*(const QString& view, QWidget* parent)> sourcesBody;
    // Lets the user put a source into box `box` of the scene (new or changed; the web page
    // and window steps ask for their address or window themselves); `stored` runs once
    // the source is in the box.
    std::function<void(const QString& sceneId, int box, bool change, Step stored)> pickBoxSource;
    // A Shift-click on a box row adds the box ("box:N") to the canvas's selection group or
    // takes it out; true when it did, and the click selects nothing else.
    std::function<bool(const QString& elementId)> multiToggle;
    // The look a box keeps across a source change, applied after storing.
    std::function<void(const QString& sceneId, int box)> takeBoxLook;
    // The layers list of the scene for the sources dock's Layers tab (`editable`: the
    // scene is the one being edited); none keeps the tab's placeholder.
    std::function<QWidget*(const QString& sceneId, bool editable, QWidget* parent)> layersList;
    // The graphics list of the scene in studio mode.
    std::function<QWidget*(const QString& sceneId, QWidget* parent)> sceneGraphicsList;
    // A text line of the scene's texts: selected, committed, added.
    std::function<void(const QString& sceneId, const QString& textId)> selectSrcText;
    std::function<void(const QString& sceneId, const QString& textId, int line, const QString& value)> commitSrcTextLine;
    std::function<void(const QString& sceneId, const QString& textId)> addSrcTextLine;
    // The text's lines changed under its line editor (a live variable's new values): when
    // the editor is open on that text, or `always`, it opens again on the text's current
    // lines, so no field offers the old line for committing.
    std::function<void(const QString& textId, bool always)> reopenSrcText;

    // ---- Audio ----
    // Whether preset slot `slot` of microphone 2..4 / audio file 1..3 holds something.
    std::function<bool(const QString& key)> presetSlotFilled;
    // Lets the user pick the file of an empty preset audio slot.
    std::function<void(const QString& key)> pickPresetAudio;
    // The audio file and video pickers of the "Pick audio" sheet: the chosen path.
    std::function<void(std::function<void(QString)> done)> pickAudioFile;
    std::function<void(std::function<void(QString)> done)> pickAudioFromVideo;

    // ---- Guests ----
    struct Guest {
        QString inviteId;
        QString name;
        QString label;
        std::optional<QString> photoPath;
        bool connected = false;
        // Where the guest stands while not connected ("Opened the link — admit them"), as
        // the call page's tile says it; empty when not known.
        QString stage;
    };
    std::function<std::vector<Guest>()> guests;
    std::function<void(const QString& inviteId)> openVideoCall;
    std::function<void(const QString& inviteId)> copyGuestBoxLink;
    // "pick", "adjust", "always" or "remove".
    std::function<void(const QString& inviteId, const QString& action)> guestPhotoAction;
    std::function<int(const QString& inviteId)> guestWindowIndex;
    std::function<QWidget*(const QString& inviteId, QWidget* parent)> guestDesignationRow;
    std::function<QWidget*(const QString& inviteId, QWidget* parent)> guestAudioRow;
};
