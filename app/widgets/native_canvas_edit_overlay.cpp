/*
 * Draws a pencil marker over each template input except the selected one and reports a press on an
 * input through a callback. setInputs stores the boxes in template units; painting and hit testing
 * convert them with scale() at the time of use, so a resize needs no new call. Markers keep their
 * pixel size at every scale.
 */
#include "app/widgets/native_canvas_edit_overlay.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/models/template_input.h"

NativeCanvasEditOverlay::NativeCanvasEditOverlay(std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent), onSelect_(std::move(onSelect))
{
    setObjectName(QStringLiteral("nativeCanvasEditOverlay"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
}

// One factor serves both axes: a 1080-wide template in a 540-pixel widget gives 0.5. Without a
// template width it falls back to 1, which avoids dividing by zero.
double NativeCanvasEditOverlay::scale() const { return templateWidth_ > 0 ? double(width()) / templateWidth_ : 1.0; }

// Each target keeps its position in inputs, since skipping the selected one shifts the list: of
// three inputs with 1 selected, the targets carry 0 and 2.
void NativeCanvasEditOverlay::setInputs(const std::vector<TemplateInput>& inputs, int templateWidth, std::optional<int> selected)
{
    targets_.clear();
    templateWidth_ = templateWidth;
    for (int i = 0; i < int(inputs.size()); ++i) {
        if (selected == i)
            continue;
        const InputPosition& p = inputs[size_t(i)].position;
        targets_.push_back({i, QRectF(p.x, p.y, p.w, p.h),
                            inputs[size_t(i)].type == InputType::textInput});
    }
    update();
}

int NativeCanvasEditOverlay::markerCount() const { return int(targets_.size()); }

// An index without a target, such as the selected input's, gives an empty rectangle, which
// contains no point.
QRectF NativeCanvasEditOverlay::markerRect(int index) const
{
    const double s = scale();
    for (const Target& t : targets_)
        if (t.index == index)
            return {t.box.center().x() * s - kMarker / 2.0, t.box.center().y() * s - kMarker / 2.0, kMarker, kMarker};
    return {};
}

// toAlignedRect rounds outwards, so partly covered pixels belong to the region.
QRegion NativeCanvasEditOverlay::targetRegion() const
{
    const double s = scale();
    QRegion region;
    for (const Target& t : targets_) {
        region += markerRect(t.index).toAlignedRect();
        if (t.text)
            region += QRectF(t.box.x() * s, t.box.y() * s, t.box.width() * s, t.box.height() * s).toAlignedRect();
    }
    return region;
}

std::optional<int> NativeCanvasEditOverlay::inputAt(const QPoint& pos) const
{
    // Markers of media inputs first: they lie over the text boxes' tap areas.
    for (const Target& t : targets_)
        if (!t.text && markerRect(t.index).contains(pos))
            return t.index;
    const double s = scale();
    for (const Target& t : targets_)
        if (t.text && QRectF(t.box.x() * s, t.box.y() * s, t.box.width() * s, t.box.height() * s).contains(pos))
            return t.index;
    return std::nullopt;
}

void NativeCanvasEditOverlay::mousePressEvent(QMouseEvent* event)
{
    const std::optional<int> index = inputAt(event->position().toPoint());
    if (!index) {
        // An ignored press goes on to the parent widget.
        event->ignore();
        return;
    }
    if (onSelect_)
        onSelect_(*index);
    event->accept();
}

void NativeCanvasEditOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (const Target& t : targets_) {
        const QRectF r = markerRect(t.index);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, int(0.54 * 255)));
        p.drawEllipse(r);
        // A small pencil, 14 px, drawn so that it needs no icon font.
        p.save();
        // In the turned coordinates the shaft runs from y = -6 to 3 and the tip from 3.5 to 7; the
        // 45 degree turn makes the tip point to the lower left.
        p.translate(r.center());
        p.rotate(45);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(-2, -6, 4, 9));
        QPainterPath tip;
        tip.moveTo(-2, 3.5);
        tip.lineTo(2, 3.5);
        tip.lineTo(0, 7);
        tip.closeSubpath();
        p.drawPath(tip);
        p.restore();
    }
}
