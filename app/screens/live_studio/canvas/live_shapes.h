#pragma once
// Vector shapes on the canvas. The live engine draws no vectors, so a shape is a text box
// that carries the shape's description and shows, as its picture fill, a PNG the shape
// was baked into at output resolution. This adds shapes from the gallery, bakes them,
// gives the shape panel its changes, and bakes every shape again 350 ms after the scene
// book was saved, so a resized shape is drawn sharp at its new size. An unchanged shape
// bakes to the file it already shows, so the re-bake's own save ends the chain.
//
// The gallery, the bake and the re-bake wait; after each wait the shape scene is found
// again by its id and epoch, and nothing is changed when it is another scene by then.

#include "app/models/live/elements/shape_spec.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class LiveScene;
class LiveShapeBakeQueue;
class QWidget;
struct LiveText;
struct ShapePreset;

class LiveShapes : public QObject {
public:
    static constexpr int kRebakeMs = 350;
    static constexpr double kPortraitMaxWidthPx = 864;

    explicit LiveShapes(PcLayout& layout);

    // ---- Seams ----
    std::function<QCoro::Task<std::optional<ShapePreset>>(QWidget* context)> gallery;
    // Set `cancelled` to stop the bake before it paints or writes (it then gives nothing).
    using BakeCancel = std::shared_ptr<std::atomic<bool>>;
    std::function<QCoro::Task<std::optional<QString>>(ShapeSpec spec, double width, double height, double scale,
                                                      BakeCancel cancelled)>
        bake;
    // Starts the one pending re-bake: `fire` runs once after `ms` unless a later start
    // came first (the shapes drop a stale fire themselves).
    std::function<void(int ms, std::function<void()> fire)> startTimer;
    // Renders a text's pictures for the engine again.
    std::function<void(const QString& textId)> renderText;

    // ---- Arithmetic ----
    // Pixels of the output per pixel of the design canvas (1920 wide, 1080 in portrait).
    static double pxPerCanvasPx(int outW, bool portrait);
    // A gallery preset's size (fractions of a landscape canvas) on this orientation: in
    // portrait the pixel size and proportions are kept, at most 864 px wide.
    static std::pair<double, double> presetSize(double w, double h, bool portrait);

    // ---- The shape scene: the edited scene in studio mode, else the stage scene ----
    LiveScene* shapeScene();
    double shapePxPerCanvasPx() const;
    PcEditTicket shapeTicket();
    LiveScene* stillSameShapeScene(const PcEditTicket& ticket);

    // Bakes the text's shape at its output size; true when its picture changed.
    QCoro::Task<bool> shapeBake(PcEditTicket ticket, QString textId);
    // (Re)starts the re-bake; nothing without a shape in the shape scene.
    void shapesSchedule();
    bool rebakePending() const { return pending_; }
    QCoro::Task<void> addShape(QWidget* context = nullptr);
    // The panel of the shape text (disabled for a locked or pinned one).
    QWidget* shapePanel(const QString& textId, QWidget* parent);
    QCoro::Task<void> shapeSet(QString textId, ShapeSpec spec);
    void shapeCommit(LiveScene& scene);

private:
    void installHooks();
    QCoro::Task<void> rebake(std::uint64_t generation);
    void forgetGoneShapes(const LiveScene* scene);
    LiveText* textIn(LiveScene& scene, const QString& textId);

    PcLayout& layout_;
    // One shape's bakes in request order: a newer bake of the same shape cancels the one
    // still running. Shared, so a bake that outlives the desk still finds its queue.
    std::shared_ptr<LiveShapeBakeQueue> queue_;
    std::vector<QString> shapeIds_; // the shapes of the shape scene at the last schedule
    std::uint64_t timerGeneration_ = 0;
    bool pending_ = false;
};
