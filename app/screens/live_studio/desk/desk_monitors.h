#pragma once
// The monitors of the desk. Outside studio mode one monitor: the program picture, or a
// card with "Start preview" while the engine preview is off. In studio mode, laid out
// "side" (Program and Preview side by side with TAKE between them) or "stage" (the tool
// rail, the work area on the Preview scene with its view tools and the shot bar, TAKE and
// a smaller Program monitor); the "Work area" toggle switches between them. The Preview monitor carries
// the "PREVIEW" row with the canvas-aid toggles, "IN PROGRAM" while it shows the program
// scene, and the "On air · locked" chip while that scene is on air.

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class DeskAspectBox;
class LiveStudioDesk;
class PcViewTools;
class QBoxLayout;
struct LiveStudioState;

class DeskMonitors : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAidsRowHeight = 28;
    static constexpr int kHealthStripH = 15;
    static constexpr int kWebPlayerBarH = 34;
    static constexpr int kBlinkMs = 600;

    // What a monitor of a scene shows.
    enum class Picture { card, program, previewEngine, darkBox };

    // Neither the engine preview nor the output runs: a card; the program scene: the
    // program picture (the preview engine's during a scene transition); another scene:
    // the preview engine's picture, or a dark box while it has none.
    // A trial advertisement shows the preview engine's picture whatever the scene.
    static Picture livePreview(const LiveStudioState& state, int sceneIndex, bool previewEngineTexture,
                               bool inTransition = false, bool adTrial = false);

    explicit DeskMonitors(LiveStudioDesk& desk, QWidget* parent = nullptr);

    // Rebuilt when what the monitors are made of changed, or always with `force`.
    void refresh(bool force = false);
    // Takes the Preview scene to program with the desk's transition.
    void take();
    bool takeEnabled() const;
    QString shapeKey() const { return key_; }
    // In studio mode, whether the stage scene switches the preset graphic `layerKey` off.
    bool stageOff(const QString& layerKey) const;
    // The picture area of the largest Preview monitor shown, in device pixels; empty
    // while none is shown and laid out.
    QSize previewMonitorPixels() const;

private:
    // The switch itself, once the scene's texts are drawn.
    QCoro::Task<void> takeWhole(QString sceneId);
    // Width ÷ height of the output picture: 9:16 upright, else 16:9.
    double pictureAspect() const;
    // The picture in a box of the output's shape.
    // The picture `build` makes, in a box of the output's shape inside `parent`.
    QWidget* shaped(const std::function<QWidget*(QWidget*)>& build, QWidget* parent);
    QWidget* buildStage(QWidget* parent);
    // The canvas aids over a stage surface.
    void overlayAids(DeskAspectBox* stage);
    // The Preview monitor's surface: the canvas's stage surface when it builds one, else
    // the plain picture.
    QWidget* previewStage(Picture picture, QWidget* parent);
    QWidget* buildProgram(QWidget* parent);
    // The Program monitor under its caption; `besideAids` keeps it level with a Preview
    // that has the aids row above its picture.
    QWidget* buildProgramColumn(QWidget* parent, bool besideAids);
    // The picture with what stands under it: the health line on air, the web page player bars.
    QWidget* withHealth(QWidget* picture);
    int webPlayerBarCount() const;
    QWidget* buildCard(QWidget* parent);
    QWidget* buildPicture(Picture picture, QWidget* parent);
    QWidget* buildPreviewLabel(QWidget* parent);
    QWidget* buildTakeButton(QWidget* parent);
    // "IN PROGRAM" with its blinking dot.
    QWidget* buildProgramTag(QWidget* parent);
    QString currentKey() const;
    // Parks the kept widgets the old body still holds and deletes it.
    void dropBody(QWidget* old);

    LiveStudioDesk& desk_;
    QBoxLayout* layout_ = nullptr;
    // The work area's view tools while the stage layout shows them.
    QPointer<PcViewTools> viewTools_;
    QWidget* body_ = nullptr;
    // The scrub bars while on air, kept under the body across its rebuilds.
    QPointer<QWidget> scrub_;
    QString key_;
};
