#pragma once
// The centre of the studio workspace: the preview engine's picture of the studio in a
// box of the output's aspect ratio, the overlay over it, the status badges and the
// floating bars of view tools, view presets and adding.

#include "app/config/zq_colors.h"

#include <QWidget>

#include <functional>

class QLabel;
class QMimeData;
class StudioOverlayPainter;
class StudioWorkspaceModel;
namespace engine_qt {
class TextureView;
}

class StudioViewport : public QWidget {
public:
    // Pointer events over the picture box, in box coordinates.
    struct Pointer {
        std::function<void(QMouseEvent*)> down, move, up;
        std::function<void(QWheelEvent*)> wheel;
        // An add-bar item dropped on the box: its kind and the centre of its disc.
        std::function<void(const QString& kind, QPointF at)> drop;
    };

    // What an add-bar drag carries: the item's kind, and where the pointer holds its disc.
    static constexpr const char* kAddMime = "application/x-tarnwick-studio-add";
    static constexpr const char* kHotSpotMime = "application/x-tarnwick-studio-hotspot";

    StudioViewport(StudioWorkspaceModel& model, const ZqColors& colors, double aspect, QWidget* parent = nullptr);

    void setPointer(Pointer pointer) { pointer_ = std::move(pointer); }
    void setTexture(qint64 textureId);
    bool hasTexture() const { return hasTexture_; }
    // Refreshes badges, bars and the overlay from the model (after any change).
    void refresh();
    // Only the overlay (the camera moved).
    void repaintOverlay();
    QWidget* box() const { return box_; }
    // The add bar of the open tab (null for none); the viewport owns and places it.
    void setAddBar(QWidget* bar);
    QWidget* addBar() const { return addBar_; }

    // A drop of an add-bar item with the pointer at a box point; false for other data.
    bool dropItem(const QMimeData* data, QPointF pointer);

    static QWidget* badge(const ZqColors& c, const QString& text, bool warn = false);
    static QWidget* glass(const std::vector<QWidget*>& controls);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* viewTools();
    QWidget* viewCube();
    QWidget* toolButton(const QString& icon, const QString& tip, std::function<void()> press, bool on);
    void layoutBox();
    void placeFloating();

    StudioWorkspaceModel& model_;
    const ZqColors& colors_;
    double aspect_;
    bool hasTexture_ = false;
    Pointer pointer_;
    QWidget* box_;
    engine_qt::TextureView* picture_;
    QLabel* waiting_;
    StudioOverlayPainter* overlay_;
    QWidget* loadingBadge_;
    QWidget* errorBadge_;
    QWidget* placingBadge_;
    QWidget* tools_ = nullptr;
    QWidget* cube_ = nullptr;
    QWidget* addBar_ = nullptr;
    QWidget* dropFrame_;
    bool cubeHadPresenter_ = false;
    bool toolsOrbit_ = false; // the tool marked on tools_: rotate (true) or pan
};
