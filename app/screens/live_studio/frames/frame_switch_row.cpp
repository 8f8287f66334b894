/*
 * Builds one row from the scene and turns its taps and switch flips into requests to the canvas.
 * The constructor reads the frame state once, and painting and input use that copy, so a changed
 * scene needs a new row. Requests are queued calls that capture the canvas and not the row,
 * because carrying them out can delete the row while its own event is still running.
 */
#include "app/screens/live_studio/frames/frame_switch_row.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/studio_canvas.h"
#include "app/screens/live_studio/frames/frame_section.h"
#include "app/screens/live_studio/frames/scene_frame_data.h"
#include "app/screens/live_studio/frames/scene_frame_overlay.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

FrameSwitchRow::FrameSwitchRow(StudioCanvas& layout, const LiveScene& scene, bool editing, QWidget* parent)
    : QWidget(parent), layout_(layout), editing_(editing)
{
    setObjectName(key());
    setFixedHeight(kHeight);
    // An empty path counts as no frame, so the switch starts off and the name falls back to
    // "Frame".
    hasFrame_ = scene.framePath && !scene.framePath->isEmpty();
    highlighted_ = hasFrame_ && layout.state().desk.frameSelected;
    const ZqColors& c = ZqColors::of(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(ZqIcon(ZqIcon::Glyph::image).toIcon(16, QColor::fromRgba(c.textMuted)).pixmap(16, 16));
    name_ = new QLabel(FrameSection::frameName(hasFrame_ ? *scene.framePath : QString()), this);
    QFont f = name_->font();
    f.setBold(highlighted_);
    name_->setFont(f);
    row->addWidget(icon);
    row->addWidget(name_, 1);
    if (SceneFrameData::overlayLocked(scene)) {
        auto* lock = new QLabel(this);
        lock->setPixmap(ZqIcon(ZqIcon::Glyph::lock).toIcon(16, QColor::fromRgba(c.textMuted)).pixmap(16, 16));
        lock->setToolTip(tr("Template frame"));
        row->addWidget(lock);
    } else {
        // The start state goes in before the signal is connected, so building the row cannot call
        // flip().
        switch_ = new ZqSwitch(hasFrame_, this);
        connect(switch_, &ZqSwitch::toggled, this, [this](bool on) { flip(on); });
        row->addWidget(switch_);
    }
}

QString FrameSwitchRow::name() const { return name_->text(); }

void FrameSwitchRow::paintEvent(QPaintEvent*)
{
    if (!highlighted_)
        return;
    QPainter p(this);
    QColor tint = QColor::fromRgba(ZqColors::of(this).accent);
    tint.setAlphaF(0.12);
    p.fillRect(rect(), tint);
}

void FrameSwitchRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that slides off the row before the release does nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    StudioCanvas* layout = &layout_;
    // Both steps rebuild the desk, which replaces this row: they run after the tap.
    if (hasFrame_ && editing_)
        QMetaObject::invokeMethod(layout, [layout] { layout->overlay().selectFrame(); }, Qt::QueuedConnection);
    else
        runFrameTool();
}

// Outside editing, either direction only asks for layout mode; while editing, on runs the frame
// tool and off removes the frame.
void FrameSwitchRow::flip(bool on)
{
    StudioCanvas* layout = &layout_;
    if (!editing_)
        QMetaObject::invokeMethod(layout, [layout] { layout->enterLayoutMode(); }, Qt::QueuedConnection);
    else if (on)
        runFrameTool();
    else
        QMetaObject::invokeMethod(layout, [layout] { layout->overlay().removeFrame(); }, Qt::QueuedConnection);
}

void FrameSwitchRow::runFrameTool()
{
    // The guarded pointer goes null if the canvas is destroyed, and overlayTool is tested when the
    // call runs because the callback may be unset.
    QPointer<StudioCanvas> layout(&layout_);
    QMetaObject::invokeMethod(&layout_, [layout] {
        if (layout && layout->overlayTool)
            layout->overlayTool();
    }, Qt::QueuedConnection);
}
