#pragma once
// Arranging the studio on the viewport: drags on empty space turn or pan the camera, the
// wheel zooms, presenter places move over the floor and their two handles set height and
// facing, lights move, a click asks the engine what was hit, a double click brings the
// camera to the point, and the add bar adds presenter places, screens and lights.

#include "app/config/zq_colors.h"
#include "app/screens/live_studio_workspace/studio_vec.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QPointF>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class LiveStudioWorkspace;
class QMouseEvent;
class QWheelEvent;
class QWidget;

class StudioPointer {
public:
    struct Hit {
        QString kind;  // "light", "height", "turn", "move" or empty
        QString id;
    };

    explicit StudioPointer(LiveStudioWorkspace& ws);
    ~StudioPointer();

    // Hooks for what other panels own: making an object a screen, saving a view.
    std::function<void(const QString& object, const StudioVec3& hit)> makeScreen;
    std::function<void()> saveView;

    // Positions in viewport-box coordinates; buttons as Qt's bits (1, 2, 4).
    void down(QPointF pos, int buttons, Qt::KeyboardModifiers mods);
    void move(QPointF pos, Qt::KeyboardModifiers mods);
    void up(QPointF pos);
    void wheel(QPointF pos, double dy, Qt::KeyboardModifiers mods);
    void onMouse(QMouseEvent* event);
    void onWheel(QWheelEvent* event);

    Hit hitHandle(QPointF q) const;
    StudioVec3 floorAt(std::optional<QPointF> point) const;
    void addPresenter(std::optional<QPointF> point);
    void addLight(std::optional<QPointF> point);
    QCoro::Task<void> dropScreen(QPointF point);
    // A drop of an add-bar item ("presenter", "screen", "light") at a box point.
    void drop(const QString& kind, QPointF point);

    // The add bar for the open tab, or null when the tab adds nothing.
    QWidget* addBar(const ZqColors& c);

    bool dragMoved() const { return dragMoved_; }

private:
    struct PickAnswer {
        std::optional<nlohmann::ordered_json> answer;
        bool isDouble = false;
        bool forDrop = false;
    };
    QCoro::Task<void> pick(QPointF pos, bool isDouble, bool forDrop);
    void applyPicks();
    void applyPick(const PickAnswer& a);

    LiveStudioWorkspace& ws_;
    QString dragId_;
    QPointF downPos_, lastPos_;
    bool dragMoved_ = false;
    int downButtons_ = 0;
    StudioVec3 grabOffset_{0, 0, 0};
    qint64 lastClickAt_ = 0;
    // Picks are applied in the order of their clicks, whatever order they answer in.
    int picksAsked_ = 0;
    int picksApplied_ = 0;
    std::map<int, PickAnswer> answered_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
