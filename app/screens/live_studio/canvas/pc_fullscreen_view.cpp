/*
 * Shows a preview stage centred on a black background and refits it on each resize and each
 * studioChanged signal. The stage is created in the constructor before anything can call place,
 * which uses it unchecked; as a child widget it is deleted with the view.
 */
#include "app/screens/live_studio/canvas/pc_fullscreen_view.h"

#include "app/screens/live_studio/canvas/canvas_view.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_preview_stage.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"

#include <cmath>

PcFullscreenView::PcFullscreenView(PcLayout& layout, engine_qt::Embedding* embedding, QWidget* parent)
    : QWidget(parent)
    , layout_(layout)
{
    // The style sheet selects by this object name, so the two must stay the same or the background
    // is lost.
    setObjectName(QStringLiteral("pcFullscreenView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#pcFullscreenView{background:#000;}"));
    stage_ = new PcPreviewStage(layout, embedding, false, this);
    // The meter and the bars come and go with the state: the picture makes room for them.
    connect(&layout_.screen(), &LiveStudio::studioChanged, this, [this] { place(); });
}

void PcFullscreenView::resizeEvent(QResizeEvent*)
{
    place();
}

void PcFullscreenView::place()
{
    const double aspect = layout_.state().portrait() ? 9.0 / 16.0 : 16.0 / 9.0;
    const CanvasFullscreenFit fit = canvasFullscreenFit(width(), height(), aspect, stage_->underH(), false);
    const int w = static_cast<int>(std::lround(fit.picture.width()));
    const int h = static_cast<int>(std::lround(fit.picture.height()));
    stage_->setPictureSize(w, h);
    // Picture and bars are centred as one block: a 1600 × 900 picture with 60 px under it, in a
    // 1920 × 1000 view, goes to x 160, y 20. A block that is too tall starts at 0.
    const int total = h + static_cast<int>(stage_->underH());
    stage_->setGeometry((width() - w) / 2, std::max(0, (height() - total) / 2), w, total);
}
