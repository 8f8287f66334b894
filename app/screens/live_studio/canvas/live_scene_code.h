#pragma once
// Scene markup on the canvas: the "Scene code" dialog for the shape scene (its markup,
// with the channel graphics the layers list shows in studio mode, and the design guide
// for an assistant), and applying pasted markup to that scene: its texts, shapes and
// bound pictures, its boxes with their looks and sources, the background colour and
// the channel graphics' places, reported in one sentence.
//
// Markup is outside input, so applying is all or nothing: the waits (the shapes'
// bakes) run on the new texts while they are still apart from the scene; then, only if
// the shape scene is still the same scene, everything is applied in one step and
// committed once. Otherwise nothing changes and the answer is none.

#include "app/models/live/elements/scene_code_result.h"
#include "app/widgets/live_scene_code_dialog.h"

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class LiveScene;
class LiveSource;
class LiveStudio;
class PcLayout;
class QWidget;
struct LiveText;

class LiveSceneCode : public QObject {
    Q_OBJECT
public:
    explicit LiveSceneCode(PcLayout& layout);
    // Creates the one scene-code part of the screen and fills the desk's "Code" action.
    static LiveSceneCode* install(LiveStudio& screen);
    static LiveSceneCode* of(const LiveStudio& screen);

    // The dialog; tests answer it.
    std::function<QCoro::Task<void>(QWidget* context, QString code, QString guide, SceneCodeApply apply)> dialog;

    QCoro::Task<void> openSceneCode();
    QString sceneCodeGuide();
    QCoro::Task<std::optional<QString>> applySceneCode(QString markup, bool replace);
    // Binds a text of the markup to its variable (or drops the binding); for a picture
    // box answers the picture to show, once the text is in the scene.
    std::optional<QString> sceneCodeBind(LiveText& text);

    // ---- Boxes, looks and graphics ----
    void sceneCodeBoxes(LiveScene& scene, const std::vector<SceneCodeBox>& boxes);
    bool sceneCodeFills(const SceneCodeBox& box) const;
    std::optional<LiveSource> sceneCodeSource(const SceneCodeBox& box, QStringList& usedVariables) const;
    void sceneCodeGraphics(LiveScene& scene, const std::map<QString, ElementRect>& graphics);
    void sceneCodeLook(const LiveSource& look, LiveSource& source) const;
    // A waiting look taken by the first source put into box `index`.
    void takeBoxLook(LiveScene& scene, int index);
    // A look is default: full opacity, cover, no blur, no turn, under the frame, no reflection.
    static bool defaultLook(const LiveSource& look);
    // The outcome's sentence.
    static QString outcome(int added, int unused, int emptyBoxes);

private:
    PcLayout& layout_;
};
