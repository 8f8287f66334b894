#pragma once
// The one road by which a source goes into a box of a scene or leaves it: the look of
// the replaced source carried over (in studio mode), a stored box look taken once, the
// "calls" sound for a guest, the selection and panel, the save, the push, the camera
// switched on, the media library told of the file and the fresh box fitted to the
// picture. Also the binding of a video or picture box to a live variable and the one
// human label every desk list gives a box source.
//
// A step that waits keeps the scene id and box index it started with and finds the
// scene again by id afterwards; it stops when the scene is gone or the box is out of range.

#include "app/screens/live_studio/sources/screen_part.h"

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class LiveScene;
class LiveSource;
class LiveStudio;
struct LiveStudioState;
class QWidget;

class BoxSources : public QObject {
public:
    static BoxSources* attach(LiveStudio* screen);
    static BoxSources* of(const LiveStudio* screen);

    // Puts `source` (none empties the box) into box `window` of the edited scene.
    void setWindowSource(int window, std::optional<LiveSource> source);
    // The same for box `window` of scene `sceneIndex` of the current orientation; it
    // pushes and switches the camera only for the program scene, and leaves the
    // selection, the library and the pending box alone.
    void setSceneWindowSource(int sceneIndex, int window, std::optional<LiveSource> source);
    // The source in box `window` of the state's edited scene; null outside its boxes or
    // when the box is empty.
    static LiveSource* editedBox(LiveStudioState& state, int window);
    // Box `window` of the scene with id `sceneId`, null when that scene is gone or the box
    // is empty: a step that waited puts its answer where it started.
    static LiveSource* sceneBox(LiveStudioState& state, const QString& sceneId, int window);
    // The id of the edited scene; empty when there is none.
    static QString editedSceneId(const LiveStudioState& state);
    // Opens the source picker for box `window` of the edited scene.
    void pickSourceForWindow(int window);
    // The same for box `box` of the scene with id `sceneId` (edited from then on);
    // `stored` runs once a source went into that box.
    void pickSourceForBox(const QString& sceneId, int box, std::function<void()> stored);
    // Asks for a live variable and puts a video or picture bound to it into the box.
    QCoro::Task<void> addDynamicSource(int window, bool videosFull);
    // Chooses, changes or clears the variable of the video or picture in box `window`
    // of the scene with id `sceneId`.
    QCoro::Task<void> pickSourceVariable(QString sceneId, int window);
    // Binds that box to the variable named `name` (an unknown name or none unbinds; the
    // box keeps the values it has).
    void bindSourceToVariable(const QString& sceneId, int window, const std::optional<QString>& name);

    // ---- Labels ----
    static QString srcLabel(const LiveSource& source);
    // The host of an address (lower case), else the trimmed text itself.
    static QString shortHost(const QString& text);
    static QString pcScreenLabel(const LiveSource& source);

    // A look stored for box `window` (scene markup) goes onto the source now in it and
    // leaves the scene; in studio mode every carried field, else alpha, fit and blurred fill.
    static void takeBoxLook(LiveScene& scene, int window, bool studioMode);

    // ---- Seams ----
    // The live variable picker for box sources: a name, "" for "None", none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(std::optional<QString> current)> pickVariable;
    // Tells the media library of a file put into a box (not awaited).
    std::function<void(const QString& path, bool video)> addToLibrary;

private:
    explicit BoxSources(LiveStudio* screen);
    template <class Part, class Screen>
    friend Part* screen_part::attach(Screen* screen);
    void install();
    // Step 4 of both roads: the box, the call sound for a guest and a stored look.
    void placeInBox(LiveScene& scene, int window, std::optional<LiveSource> source);
    void save();
    void push();
    void cameraOnFor(const std::optional<LiveSource>& source);
    void syncElection();

    LiveStudio* screen_;
    // What the asker of the last pick runs once its box took a source.
    std::function<void()> storedAfterPick_;
    QString storedScene_;
    int storedBox_ = -1;
};
