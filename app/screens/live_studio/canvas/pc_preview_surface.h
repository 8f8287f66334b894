#pragma once
// One preview surface of the studio: the engine's picture at the bottom (or, without
// one, the start card or a spinner), the canvas aids on the stage, and the painted
// overlay with the border, the LIVE badge, the status line and the chroma-pick layer,
// each shown by the surface's situation. The wheel zooms the selected picture.

#include "app/screens/live_studio/canvas/canvas_view.h"
#include "app/screens/live_studio/canvas/pc_overlay_item.h"

#include <QPointer>
#include <QWidget>

class LiveScrollFrameLayer;
#include <vector>

class PcAidsLayer;
class PcLayout;
class PcOverlay;
class QLabel;
class QProgressBar;
class QPushButton;

namespace engine_qt {
class Embedding;
class TextureView;
} // namespace engine_qt

class PcPreviewSurface : public QWidget {
public:
    // `stage`: the desk's stage surface (studio mode); otherwise a program preview.
    PcPreviewSurface(PcLayout& layout, engine_qt::Embedding* embedding, bool stage, QWidget* parent = nullptr);

    void build();
    PcOverlay* overlay() const { return overlay_; }
    QPushButton* startButton() const { return start_; }
    engine_qt::TextureView* picture() const { return picture_; }
    // The ticker frames of the stage surface (none elsewhere).
    LiveScrollFrameLayer* scrollFrames() const;
    // The texture shown now, or −1 for the card.
    qint64 shownTexture() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCard();
    // Boxes, the program's source controls and the text controls, by the surface's layers.
    void appendHandles(std::vector<PcOverlayItem>& items, const PreviewSurfaceLayers& layers);
    // Which channel graphics are shown, for the layers of their handles.
    void fillGraphicsSituation(PreviewSurfaceSituation& sit) const;

    PcLayout& layout_;
    bool stage_ = false;
    engine_qt::TextureView* picture_ = nullptr;
    QWidget* card_ = nullptr;
    QPushButton* start_ = nullptr;
    QLabel* caption_ = nullptr;
    QLabel* cameraIcon_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    PcAidsLayer* aids_ = nullptr;
    PcOverlay* overlay_ = nullptr;
    QString shownStatus_;   // the status text the overlay was built with
};
