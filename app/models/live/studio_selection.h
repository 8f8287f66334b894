#pragma once
// Which scenes the live studio's desk shows, as one function of the desk's situation:
// the program scene is the active entry of the current orientation's list; in studio
// mode the stage shows the scene chosen for editing, otherwise the program scene.

#include <QString>

#include <optional>
#include <vector>

struct StudioSelection {
    struct Situation {
        bool studioMode = false;
        bool onAir = false;     // streaming or recording runs
        int editIndex = 0;      // the desk's edit choice, not yet clamped
        int activeIndex = 0;    // the list's active (program) index
        int length = 0;         // scenes in the current orientation's list
    };

    int edit = 0;                 // editIndex held within the list; 0 for an empty list
    int stageIdx = 0;             // edit in studio mode, else the active index
    bool activeValid = false;     // a program scene exists
    bool editValid = false;       // a scene is chosen for editing
    bool stageValid = false;      // a stage scene exists
    bool editingProgram = false;  // the edited scene is the program scene
    bool stageLive = false;       // the stage shows what is on the program
    bool editLocked = false;      // studio mode, on air, and the stage is the program scene
    // Studio mode with another scene than the program's chosen for editing: the Preview
    // shows its own scene.
    bool pvSep = false;

    static StudioSelection of(const Situation& s);

    // The scene a TAKE or "next" goes to: the scene with `sceneId` when it is in the list
    // and not the program scene, else the one after the program scene; none for fewer
    // than two scenes.
    static std::optional<int> targetIndex(const std::vector<QString>& sceneIds, int activeIndex,
                                          const std::optional<QString>& sceneId);
};
