#pragma once
// Frame and layout scenes: a scene turned into a frame design (a template, a ready-made
// arrangement) or into a stored blank frame, the layout maker and the "liveCustomFrame"
// page that give them, the scene thumbnail a chosen layout brings, and the blank frame
// store kept in step with a scene's rectangles.
//
// A step that waited finds its scene again by id and gives up when the studio closed or
// the book was loaded anew meanwhile.

#include "app/models/json_read.h"
#include "app/screens/live_studio/frames/live_layout_maker.h"

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class LiveScene;
class LiveStudio;
class QVariant;
struct ScenePanelHooks;

class SceneFrames {
public:
    static constexpr const char* kRoute = "liveCustomFrame";
    static constexpr const char* kThumbFolder = "live_scene_thumb";

    explicit SceneFrames(LiveStudio& screen);

    struct Frame {
        QString path;
        Json studio = Json::object();
        Json rects = Json::array();
        Json texts = Json::array();
        QString srcPath;
        bool editableBoxes = false;
    };
    // Makes the scene (the program scene when none is named) the frame's scene in one
    // change, saves, pushes when it is the program scene and renders its new texts. The
    // scene's sources stay in their boxes (those past the new boxes move into empty ones).
    void addFrameScene(const Frame& frame, const QString& sceneId = {});
    // Makes the scene (the stage scene when none is named) the blank frame's.
    void addBlankFrameScene(const QString& blankId, const Json& rects, const QString& sceneId = {});

    // Outside studio mode opens the "liveCustomFrame" page for the canvas size and applies
    // the map it closes with; in studio mode opens the desk's layout mode.
    QCoro::Task<void> addCustomFrame();
    // The layout maker for the scene, as a popup or as the "liveCustomFrame" page.
    QCoro::Task<void> openLayoutMaker(QString sceneId, bool popup = false, std::function<void()> onChosen = {});
    // Reads a result map of the custom frame page onto the stage scene.
    QCoro::Task<void> applyCustomFrameResult(Json result);
    // Fetches an http(s) picture as the scene's thumbnail; any other address, or a
    // failed fetch, keeps the thumbnail it has. True when the thumbnail changed.
    QCoro::Task<bool> applySceneThumbFromUrl(QString sceneId, QString url);

    // Gives the stored blank frame of the scene the scene's rectangles.
    static void syncBlankFrame(const LiveScene& scene, bool portrait);
    // A file directly inside `folder`, both resolved to their canonical paths.
    static bool ownedThumb(const QString& path, const QString& folder);
    // The canvas size record of the page: "720x1280" in portrait, "1280x720" else.
    static QString canvasSize(bool portrait);
    // The map a page closed with: a map, or JSON text of one; none otherwise.
    static std::optional<Json> resultMap(const QVariant& result);

private:
    LiveScene* scene(const QString& id);
    QCoro::Task<std::optional<Json>> showChooser(bool popup, bool fresh);
    // The layout chooser for the scene: pushed as a page, or as a popup that hands a
    // ready-made or blank choice back at once. A fresh scene offers no "Current".
    QCoro::Task<std::optional<Json>> showLayoutMaker(QString sceneId, bool popup, bool fresh);
    LiveLayoutMakerScreen::Options layoutMakerOptions(const QString& sceneId, bool fresh);
    QCoro::Task<void> applyChosen(QString sceneId, Json result, bool fromMaker);
    void takeThumbPath(LiveScene& scene, const QString& path);

    LiveStudio& screen_;
    QPointer<LiveStudio> guard_;
};
