#pragma once
// The scene book of one live project: the landscape and portrait scene lists, the
// project's live variables and the members that other desks own (bulletins, election
// board, preset audio and preset video), stored on the project as one JSON text:
// {"v": 2, "landscape", "portrait", "variables", "bulletins", "election",
//  "presetAudio", "presetVideo"} in that order, then any member a later version wrote.

#include "app/models/json_read.h"
#include "app/models/live/live_scene.h"
#include "app/models/live/live_variable.h"

#include <QString>
#include <QStringList>

#include <functional>

// How the book reaches the owner of one of its members. `load` gets the stored value
// (null when the book has none) and may throw to say it could not read it; `save`
// answers the value to store. A member without an owner is written back as it was read.
struct SceneBookMember {
    std::function<void(const Json&)> load;
    std::function<Json()> save;
};

struct SceneBookOwners {
    SceneBookMember bulletins;
    SceneBookMember election;
    SceneBookMember presetAudio;
    SceneBookMember presetVideo;
    // Runs after both lists are read, with the book's "presetAudio" value (null when the
    // book is not an object): older books kept the microphone rule and the call audio on
    // the scenes.
    std::function<void(const Json& presetAudio, LiveScenes& landscape, LiveScenes& portrait)> migrate;
};

struct SceneBook {
    static constexpr int kVersion = 2;

    LiveScenes landscape;
    LiveScenes portrait;
    LiveVariables variables = LiveVariables::fresh();
    // The owned members as read; written back when their owner is absent.
    Json bulletins;
    Json election;
    Json presetAudio;
    Json presetVideo;
    // Members this version does not know, in their stored order.
    Json later = Json::object();

    struct Decoded;
    // Never fails. What reads is kept; a book that does not read whole (not an object, or
    // a member that fails) is marked damaged with one problem line per cause, so the
    // caller keeps the stored text before the next save replaces it. An empty text is a
    // new book, not damage.
    static Decoded decode(const QString& text, const SceneBookOwners& owners = {});
    QString encode(const SceneBookOwners& owners = {}) const;

    LiveScenes& scenes(bool portraitList) { return portraitList ? portrait : landscape; }
    const LiveScenes& scenes(bool portraitList) const { return portraitList ? portrait : landscape; }
};

struct SceneBook::Decoded {
    SceneBook book;
    bool damaged = false;
    QStringList problems;
};
