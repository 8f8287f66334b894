/*
 * Edits one ShapeSpec through a column of controls that is thrown away and rebuilt from the
 * working copy. A control derives the next spec from working_; preview() stores it and redraws the
 * thumb, and set() or commit() then reports it through onChange_ and queues a rebuild, so the
 * controls match the new state. Sliders preview during a drag and report at its end, while taps
 * and switches report at once. setInput() brings in the owner's spec and replaces the working copy
 * when its JSON text differs from the last input.
 */
#include "app/widgets/live_shape_panel.h"

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_chips.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/shape_thumb.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Fallback colours for when there is no earlier one to carry over: white for strokes, icons and
// one-colour vectors, red for fills, purple for the far end of a new gradient. They are also among
// the swatches, so a fallback shows up as selected.
constexpr std::uint32_t kShapeWhite = 0xFFFFFFFF;
constexpr std::uint32_t kShapeRed = 0xFFC62828;
constexpr std::uint32_t kShapePurple = 0xFF6A1B9A;

// One 22 x 22 colour square; a click picks it.
class ShapeSwatch : public QWidget {
public:
    // The selected state is fixed for the life of the swatch. A new choice shows when the panel
    // rebuilds its controls.
    ShapeSwatch(std::uint32_t colour, bool selected, std::function<void()> pick, QWidget* parent)
        : QWidget(parent)
        , colour_(colour)
        , selected_(selected)
        , pick_(std::move(pick))
    {
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
    }
    std::uint32_t colour() const { return colour_; }
    bool isSelected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ZqColors& c = ZqColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        const double line = selected_ ? 2.5 : 1.0;
        // The pen is centred on the path, so the path moves in by half its width and the border
        // stays inside the 22 pixels. Selected, that is 1.25 pixels per side and a path 19.5 wide;
        // otherwise 0.5 and 21.
        const QRectF r = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
        QPainterPath square;
        square.addRoundedRect(r, 5, 5);
        // fromRgba keeps the alpha bits, where building a QColor straight from the number would
        // make it opaque.
        p.fillPath(square, QColor::fromRgba(colour_));
        p.strokePath(square, QPen(ZqText::color(selected_ ? c.accent : c.border), line));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // isEnabled() is also false when a parent is disabled, which is how the panel switches off
        // its swatches. Letting go outside the square cancels the click.
        if (isEnabled() && rect().contains(event->position().toPoint()) && pick_)
            pick_();
    }

private:
    std::uint32_t colour_;
    bool selected_;
    std::function<void()> pick_;
};

// Halves round away from zero, so 2.5 is shown as 3. Callers use this for the display text and
// round separately where the stored value must be whole.
QString shapeRounded(double v)
{
    return QString::number(std::lround(v));
}

// These two kinds are drawn by their stroke alone here: they get no fill section and no border
// switch, but do get the corner to corner switch.
bool shapePanelIsLine(ShapeKind kind)
{
    return kind == ShapeKind::line || kind == ShapeKind::arrow;
}

// The pointer leads into the given style, so it dangles once that fill is replaced. Null stands
// for no fill as well as for a fill of another kind.
const SolidFill* shapePanelSolid(const ElementStyle& style)
{
    return style.fill ? std::get_if<SolidFill>(&style.fill->value) : nullptr;
}

const LinearFill* shapePanelLinear(const ElementStyle& style)
{
    return style.fill ? std::get_if<LinearFill>(&style.fill->value) : nullptr;
}

// Keeps the low 32 bits, so 0xFFC62828 passes unchanged and a stored -1 becomes 0xFFFFFFFF, opaque
// white.
std::uint32_t shapeArgb(std::int64_t v)
{
    return static_cast<std::uint32_t>(v);
}

// The stroke the line controls build: the colour, width and dashes given or as they
// were (white, 6 and none without a stroke), join miter, align inside.
ElementStroke shapeStrokeFrom(const std::optional<ElementStroke>& old, std::optional<std::uint32_t> colour,
                              std::optional<double> width, std::optional<std::vector<double>> dash, LineCap cap)
{
    ElementStroke s;
    // A given value wins, then the old stroke's, then the default. With a colour given and an old
    // stroke 10 wide, the result has the new colour and is still 10 wide. For the dashes, an empty
    // list counts as given and clears them, while nullopt keeps them.
    s.color = colour ? *colour : old ? old->color : kShapeWhite;
    s.width = width ? *width : old ? old->width : 6;
    s.dash = dash ? *dash : old ? old->dash : std::vector<double>{};
    s.cap = cap;
    s.join = LineJoin::miter;
    s.align = StrokeAlign::inside;
    return s;
}

enum class ShapeDashLook { solid, dashed, dotted };

// The look is not stored but read back from the dash lengths: a first dash longer than the line is
// wide counts as dashed. At width 6, {18, 12} is dashed and {3, 9} is dotted; equal lengths count
// as dotted.
ShapeDashLook shapeDashLook(const std::optional<ElementStroke>& stroke)
{
    if (!stroke || stroke->dash.empty())
        return ShapeDashLook::solid;
    return stroke->dash.front() > stroke->width ? ShapeDashLook::dashed : ShapeDashLook::dotted;
}

} // namespace

const std::array<std::uint32_t, 12>& LiveShapePanel::swatchColours()
{
    // Static, so the returned reference stays valid for as long as the program runs.
    static const std::array<std::uint32_t, 12> colours = {0xFFFFFFFF, 0xFF111111, 0xFFC62828, 0xFFE53935,
                                                          0xFFF57C00, 0xFFFBC02D, 0xFF2E7D32, 0xFF00838F,
                                                          0xFF1565C0, 0xFF283593, 0xFF6A1B9A, 0xFF37474F};
    return colours;
}

LiveShapePanel::LiveShapePanel(const ShapeSpec& spec, Change onChange, bool enabled, double aspect, QWidget* parent)
    : QWidget(parent)
    , onChange_(std::move(onChange))
    , enabled_(enabled)
    , aspect_(aspect)
    , inputText_(spec.toJson().dump())
    , working_(spec)
{
    // The layout order matters to rebuild(), which inserts the sections at index 1: the preview
    // has to be at 0 and the stretch has to follow. That is why rebuild() is called last.
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(6);
    preview_ = new ShapeThumb(working_, false, aspect_, this);
    preview_->setObjectName(QStringLiteral("shapePreview"));
    preview_->setFixedHeight(84);
    column_->addWidget(preview_);
    // Spare height stays below the last section, so each section keeps its own height.
    column_->addStretch(1);
    rebuild();
}

// Sending the same spec again does not undo edits made here, because the comparison is with the
// last input and not with the working copy. A change of enabled or aspect alone rebuilds the
// controls from the working copy and keeps the edits as well.
void LiveShapePanel::setInput(const ShapeSpec& spec, bool enabled, double aspect)
{
    std::string text = spec.toJson().dump();
    // Worked out before the members below are overwritten, as the comparison would find no
    // difference afterwards.
    const bool changed = text != inputText_ || enabled != enabled_ || aspect != aspect_;
    if (text != inputText_) {
        inputText_ = std::move(text);
        working_ = spec;
    }
    enabled_ = enabled;
    aspect_ = aspect;
    // enabled_ and aspect_ are already updated here, since rebuild() applies enabled_ to the new
    // controls.
    if (changed) {
        preview_->setAspect(aspect_);
        preview_->setSpec(working_);
        rebuild();
    }
}

// Changes the working copy and the thumb but neither reports nor rebuilds. A slider can therefore
// call it at each step of a drag without being replaced under the mouse.
void LiveShapePanel::preview(const ShapeSpec& spec)
{
    if (!enabled_)
        return;
    working_ = spec;
    preview_->setSpec(working_);
}

// The whole edit in one step, for taps and switches. The callback comes last, after the working
// copy is stored and the rebuild is queued, so the owner may call setInput() from inside it.
void LiveShapePanel::set(const ShapeSpec& spec)
{
    if (!enabled_)
        return;
    preview(spec);
    rebuildSoon();
    if (onChange_)
        onChange_(working_);
}

// Reports the working copy as it stands. Sliders call it after a final preview(), so a drag from 6
// to 20 shows many steps but reaches the owner once.
void LiveShapePanel::commit()
{
    if (!enabled_)
        return;
    rebuildSoon();
    if (onChange_)
        onChange_(working_);
}

void LiveShapePanel::rebuildSoon()
{
    // The control that reported is still inside its own signal: rebuild after it returns.
    if (rebuildPending_)
        return;
    // Several requests before the timer fires share one rebuild. The flag is cleared before
    // rebuilding so that a later request can queue again, and the timer is dropped if the panel is
    // destroyed first.
    rebuildPending_ = true;
    QTimer::singleShot(0, this, [this] {
        rebuildPending_ = false;
        rebuild();
    });
}

// The kind decides which sections exist. A star gets Shape, Fill, Border, Shadow and Glow; a line
// has no Fill; a rectangle also gets Corners; icons and vectors have just Colour, Shadow and Glow.
void LiveShapePanel::rebuild()
{
    if (sections_) {
        // Out of the panel at once, so nothing finds the old controls; deleted later, as
        // the control that reported may still be on the stack.
        sections_->hide();
        sections_->setParent(nullptr);
        sections_->deleteLater();
    }
    sections_ = new QWidget(this);
    sections_->setObjectName(QStringLiteral("shapeSections"));
    auto* column = new QVBoxLayout(sections_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const ShapeKind kind = working_.kind;
    const bool art = kind == ShapeKind::icon || kind == ShapeKind::svg;
    if (art) {
        addColourSection(column);
    } else {
        addShapeSection(column);
        if (!shapePanelIsLine(kind))
            addFillSection(column);
        addLineSection(column);
        if (kind == ShapeKind::rect)
            addCornerSection(column);
    }
    addShadowSection(column);
    addGlowSection(column);
    // Disabling the container disables the controls inside it, so the sections need not look at
    // enabled_ while they are built.
    sections_->setEnabled(enabled_);
    // Index 1 lies between the preview and the stretch. The old container left the layout when it
    // lost its parent, so the place is free again.
    column_->insertWidget(1, sections_);
}

// Applies the change to a copy of the style and returns a new spec; working_ stays as it is until
// the caller passes the result to set() or preview(). Handlers call this when they fire, so an
// edit builds on the latest working copy and not on the one the control was built from.
ShapeSpec LiveShapePanel::withStyle(const std::function<void(ElementStyle&)>& change) const
{
    ElementStyle style = working_.style;
    change(style);
    return working_.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, style);
}

// With no selected colour, or one outside the palette such as 0xFF123456, no swatch is marked. The
// row has no parent yet; the section it is added to takes it.
QWidget* LiveShapePanel::swatches(const QString& name, std::optional<std::uint32_t> selected,
                                  std::function<void(std::uint32_t)> pick)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("shapeSwatches_") + name);
    auto* flow = new FlowLayout(row, 6, 6);
    flow->setContentsMargins(0, 4, 0, 4);
    for (const std::uint32_t colour : swatchColours())
        flow->addWidget(new ShapeSwatch(colour, selected == colour, [pick, colour] { pick(colour); }, row));
    return row;
}

// With divisions at 0 the slider moves without steps. The apply callback must just return the
// changed spec, because storing and reporting it is done by the two handlers here.
QWidget* LiveShapePanel::slider(const QString& label, double value, double min, double max, int divisions,
                                std::function<QString(double)> text, std::function<ShapeSpec(double)> apply)
{
    auto* row = new ZqSliderRow(label, value, min, max);
    row->setObjectName(QStringLiteral("shapeSlider_") + label);
    if (divisions > 0)
        row->setDivisions(divisions);
    row->setValueText(text(value));
    QPointer<ZqSliderRow> guard(row);
    connect(row, &ZqSliderRow::changed, this, [this, guard, text, apply](double v) {
        if (!enabled_)
            return;
        const ShapeSpec next = apply(v);
        preview(next);
        // The control is given the value and its text directly, as a preview does not rebuild it.
        if (guard)
            guard->setValue(v), guard->setValueText(text(v));
    });
    connect(row, &ZqSliderRow::changeEnd, this, [this, apply](double v) {
        if (!enabled_)
            return;
        // The final value is applied once more, so the reported spec matches the end of the drag
        // even if no change signal came for it.
        preview(apply(v));
        commit();
    });
    return row;
}

void LiveShapePanel::addColourSection(QVBoxLayout* column)
{
    auto* section = new ZqSection(tr("Colour"));
    // Points into working_, which the next edit replaces. It is read while building and not
    // captured by the handlers.
    const SolidFill* solid = shapePanelSolid(working_.style);
    // For a vector, having no solid fill is what "Original" means. "One colour" sets a white fill,
    // and the rebuild then brings up the swatches below.
    if (working_.kind == ShapeKind::svg) {
        auto* mode = new ZqSegmented({{0, tr("Original")}, {1, tr("One colour")}}, solid ? 1 : 0);
        mode->setObjectName(QStringLiteral("shapeSegment_Colour"));
        connect(mode, &ZqSegmented::tapped, this, [this](const QVariant& v) {
            set(withStyle([&v](ElementStyle& st) {
                if (v.toInt() == 1)
                    st.fill = ElementFill{SolidFill{kShapeWhite}};
                else
                    st.fill.reset();
            }));
        });
        section->addChild(mode);
    }
    // An icon has swatches even without a solid fill, and white is marked in that case.
    if (working_.kind == ShapeKind::icon || solid) {
        section->addChild(swatches(QStringLiteral("Colour"), solid ? shapeArgb(solid->color) : kShapeWhite,
                                   [this](std::uint32_t c) {
                                       set(withStyle([c](ElementStyle& st) { st.fill = ElementFill{SolidFill{c}}; }));
                                   }));
    }
    column->addWidget(section);
}

void LiveShapePanel::addShapeSection(QVBoxLayout* column)
{
    auto* section = new ZqSection(tr("Shape"));
    const ZqChoiceItems kinds = {{int(ShapeKind::rect), tr("Rectangle")}, {int(ShapeKind::ellipse), tr("Circle")},
                                 {int(ShapeKind::line), tr("Line")},      {int(ShapeKind::arrow), tr("Arrow")},
                                 {int(ShapeKind::triangle), tr("Triangle")}, {int(ShapeKind::polygon), tr("Polygon")},
                                 {int(ShapeKind::star), tr("Star")}};
    auto* chips = new ZqChips(kinds);
    chips->setObjectName(QStringLiteral("shapeKinds"));
    const int current = int(working_.kind);
    // Compares with the kind at build time, which is enough because a tap leads to a rebuild.
    chips->setIsOn([current](const QVariant& v) { return v.toInt() == current; });
    connect(chips, &ZqChips::tapped, this, [this](const QVariant& v) {
        // Only the kind changes. Sides, inner size and style are carried along, so going from
        // rectangle to line and back brings the fill back.
        ShapeSpec next = working_;
        next.kind = static_cast<ShapeKind>(v.toInt());
        set(next);
    });
    section->addChild(chips);
    const ShapeKind kind = working_.kind;
    if (kind == ShapeKind::polygon || kind == ShapeKind::star) {
        // Nine divisions between 3 and 12 make steps of exactly one. Star points and polygon sides
        // share one field, so a 5-pointed star turns into a pentagon.
        section->addChild(slider(kind == ShapeKind::star ? tr("Points") : tr("Sides"), working_.sides, 3, 12, 9,
                                 [](double v) { return shapeRounded(v); },
                                 [this](double v) {
                                     ShapeSpec next = working_;
                                     next.sides = int(std::lround(v));
                                     return next;
                                 }));
    }
    if (kind == ShapeKind::star) {
        // Stored as a ratio and shown as a percentage: 0.45 reads 45%. It moves freely and is not
        // rounded when stored.
        section->addChild(slider(tr("Inner size"), working_.inner, 0.2, 0.9, 0,
                                 [](double v) { return shapeRounded(100 * v) + QLatin1Char('%'); },
                                 [this](double v) {
                                     ShapeSpec next = working_;
                                     next.inner = v;
                                     return next;
                                 }));
    }
    if (shapePanelIsLine(kind)) {
        auto* diagonal = new ZqSwitchRow(tr("Corner to corner"), working_.diagonal);
        diagonal->setObjectName(QStringLiteral("shapeSwitch_Corner to corner"));
        connect(diagonal, &ZqSwitchRow::toggled, this, [this](bool on) {
            ShapeSpec next = working_;
            next.diagonal = on;
            set(next);
        });
        section->addChild(diagonal);
    }
    column->addWidget(section);
}

void LiveShapePanel::addFillSection(QVBoxLayout* column)
{
    auto* section = new ZqSection(tr("Fill"));
    const std::optional<ElementFill>& fill = working_.style.fill;
    // A radial fill is shown as Gradient too, but it gets no colour or direction controls, because
    // the code below handles solid and linear fills.
    int shown = 0;
    if (fill && std::holds_alternative<SolidFill>(fill->value))
        shown = 1;
    else if (fill && (std::holds_alternative<LinearFill>(fill->value) || std::holds_alternative<RadialFill>(fill->value)))
        shown = 2;
    auto* mode = new ZqSegmented({{0, tr("None")}, {1, tr("Colour")}, {2, tr("Gradient")}}, shown);
    mode->setObjectName(QStringLiteral("shapeSegment_Fill"));
    connect(mode, &ZqSegmented::tapped, this, [this, shown](const QVariant& v) {
        const int want = v.toInt();
        // None is let through even when it is the shown choice, since shown is also 0 for a fill
        // that matches none of the kinds tested above; the tap then clears it.
        if (want == shown && want != 0)
            return;   // a tap on the shown choice keeps its colours
        set(withStyle([want](ElementStyle& st) {
            // Both pointers lead into st.fill, so the colour to carry over is copied out before
            // the fill is assigned.
            const SolidFill* solid = shapePanelSolid(st);
            const LinearFill* linear = shapePanelLinear(st);
            if (want == 0) {
                st.fill.reset();
            } else if (want == 1) {
                // Going from gradient to colour keeps the first stop: red to purple becomes plain
                // red.
                const std::int64_t c = linear && !linear->stops.empty() ? linear->stops.front().color : kShapeRed;
                st.fill = ElementFill{SolidFill{c}};
            } else {
                LinearFill g;
                g.angle = 0;
                // A solid colour becomes the start of the gradient: 0xFF1565C0 turns into blue to
                // purple. With no fill or a radial one it starts at red.
                g.stops = {GradientStop{0, solid ? solid->color : kShapeRed}, GradientStop{1, kShapePurple}};
                st.fill = ElementFill{g};
            }
        }));
    });
    section->addChild(mode);
    if (const SolidFill* solid = shapePanelSolid(working_.style)) {
        section->addChild(swatches(QStringLiteral("Fill"), shapeArgb(solid->color), [this](std::uint32_t c) {
            set(withStyle([c](ElementStyle& st) { st.fill = ElementFill{SolidFill{c}}; }));
        }));
    } else if (const LinearFill* linear = shapePanelLinear(working_.style); linear && !linear->stops.empty()) {
        // Taken as copies, because the handlers run later and the fill behind the pointer may have
        // been replaced by then.
        const GradientStop first = linear->stops.front();
        const GradientStop last = linear->stops.back();
        const double angle = linear->angle;
        // Writes exactly two stops, so picking either end colour drops the stops between them. The
        // colour that was not picked keeps its own position.
        auto stops = [this](GradientStop a, GradientStop b) {
            return withStyle([a, b](ElementStyle& st) {
                if (auto* g = st.fill ? std::get_if<LinearFill>(&st.fill->value) : nullptr)
                    g->stops = {a, b};
            });
        };
        section->addChild(swatches(QStringLiteral("Gradient start"), shapeArgb(first.color), [this, stops, last](std::uint32_t c) {
            set(stops(GradientStop{0, c}, last));
        }));
        section->addChild(swatches(QStringLiteral("Gradient end"), shapeArgb(last.color), [this, stops, first](std::uint32_t c) {
            set(stops(first, GradientStop{1, c}));
        }));
        // The thumb sits at the angle within a turn; the text shows the angle as stored.
        const double within = std::isfinite(angle) ? std::fmod(std::fmod(angle, 360) + 360, 360) : 0;
        auto* direction = slider(tr("Direction"), within, 0, 359, 0,
                                 [](double v) { return shapeRounded(v) + QChar(0x00B0); },
                                 [this](double v) {
                                     return withStyle([v](ElementStyle& st) {
                                         if (auto* g = st.fill ? std::get_if<LinearFill>(&st.fill->value) : nullptr)
                                             g->angle = v;
                                     });
                                 });
        // Replaces the text slider() has just set from the wrapped value, so an angle of -90 reads
        // -90 while the thumb is at 270. The cast holds because slider() creates a ZqSliderRow.
        static_cast<ZqSliderRow*>(direction)->setValueText(shapeRounded(std::isfinite(angle) ? angle : 0) + QChar(0x00B0));
        section->addChild(direction);
    }
    column->addWidget(section);
}

void LiveShapePanel::addLineSection(QVBoxLayout* column)
{
    const bool line = shapePanelIsLine(working_.kind);
    auto* section = new ZqSection(line ? tr("Line") : tr("Border"));
    const std::optional<ElementStroke>& stroke = working_.style.stroke;
    // A line or arrow has no on and off switch, as its stroke is the shape itself.
    if (!line) {
        auto* border = new ZqSwitchRow(tr("Border"), stroke.has_value());
        border->setObjectName(QStringLiteral("shapeSwitch_Border"));
        connect(border, &ZqSwitchRow::toggled, this, [this](bool on) {
            set(withStyle([on](ElementStyle& st) {
                if (on)
                    st.stroke = shapeStrokeFrom(std::nullopt, kShapeWhite, 4, std::vector<double>{}, LineCap::butt);
                else
                    st.stroke.reset();
            }));
        });
        section->addChild(border);
    }
    // A closed shape without a border shows no more than the switch. A line without a stroke still
    // gets the controls, with no colour marked and the width at 6, and the first edit creates its
    // stroke.
    if (stroke || line) {
        section->addChild(swatches(QStringLiteral("Line"),
                                   stroke ? std::optional<std::uint32_t>(shapeArgb(stroke->color)) : std::nullopt,
                                   [this](std::uint32_t c) {
                                       set(withStyle([c](ElementStyle& st) {
                                           st.stroke = shapeStrokeFrom(st.stroke, c, std::nullopt, std::nullopt, LineCap::butt);
                                       }));
                                   }));
        section->addChild(slider(tr("Width"), stroke ? stroke->width : 6, 1, 60, 0,
                                 [](double v) { return shapeRounded(v); },
                                 [this](double v) {
                                     return withStyle([v](ElementStyle& st) {
                                         // Width is rounded before it is stored, so the number
                                         // shown is the number kept: 7.6 becomes 8.
                                         st.stroke = shapeStrokeFrom(st.stroke, std::nullopt, double(std::lround(v)),
                                                                     std::nullopt, LineCap::butt);
                                     });
                                 }));
        auto* look = new ZqSegmented({{int(ShapeDashLook::solid), tr("Solid")},
                                      {int(ShapeDashLook::dashed), tr("Dashed")},
                                      {int(ShapeDashLook::dotted), tr("Dotted")}},
                                     int(shapeDashLook(stroke)));
        look->setObjectName(QStringLiteral("shapeSegment_Dash"));
        connect(look, &ZqSegmented::tapped, this, [this](const QVariant& v) {
            const auto want = static_cast<ShapeDashLook>(v.toInt());
            set(withStyle([want](ElementStyle& st) {
                // Dash lengths are scaled by the width at the time of the tap. At width 6, dashed
                // gives {18, 12} and dotted {3, 9}, which shapeDashLook() reads back as the same
                // looks.
                const double w = st.stroke ? st.stroke->width : 6;
                std::vector<double> dash;
                if (want == ShapeDashLook::dashed)
                    dash = {3 * w, 2 * w};
                else if (want == ShapeDashLook::dotted)
                    dash = {0.5 * w, 1.5 * w};
                // For solid the list is empty but still given, and that is what removes the old
                // dashes. Round caps add half the width at both ends of a dash, so a dotted line
                // of width 6 has marks 9 long with gaps of 3.
                st.stroke = shapeStrokeFrom(st.stroke, std::nullopt, std::nullopt, dash,
                                            want == ShapeDashLook::dotted ? LineCap::round : LineCap::butt);
            }));
        });
        section->addChild(look);
    }
    column->addWidget(section);
}

void LiveShapePanel::addCornerSection(QVBoxLayout* column)
{
    auto* section = new ZqSection(tr("Corners"));
    // Shows the top left corner but sets all four, so corners that differ become equal at the
    // first move.
    section->addChild(slider(tr("Round"), working_.style.radius.topLeft, 0, 300, 0, [](double v) { return shapeRounded(v); },
                             [this](double v) {
                                 return withStyle([v](ElementStyle& st) { st.radius = CornerRadii::all(double(std::lround(v))); });
                             }));
    column->addWidget(section);
}

void LiveShapePanel::addShadowSection(QVBoxLayout* column)
{
    auto* section = new ZqSection(tr("Shadow"));
    const std::optional<ElementShadow>& shadow = working_.style.shadow;
    auto* on = new ZqSwitchRow(tr("Shadow"), shadow.has_value());
    on->setObjectName(QStringLiteral("shapeSwitch_Shadow"));
    connect(on, &ZqSwitchRow::toggled, this, [this](bool value) {
        set(withStyle([value](ElementStyle& st) {
            // A new shadow starts from fixed values, so switching it off and on again loses
            // earlier changes. The alpha 0x99 is 153 of 255, which makes the black 60% opaque.
            if (value)
                st.shadow = ElementShadow{0x99000000, 12, 6, 6};
            else
                st.shadow.reset();
        }));
    });
    section->addChild(on);
    // The sliders exist only while there is a shadow; the rebuild after a toggle adds or removes
    // them.
    if (shadow) {
        section->addChild(slider(tr("Softness"), shadow->blur, 0, 60, 0, [](double v) { return shapeRounded(v); },
                                 [this](double v) {
                                     return withStyle([v](ElementStyle& st) {
                                         // The style is a fresh copy of the working one at the
                                         // time of the move, so the shadow is tested again before
                                         // it is written to.
                                         if (st.shadow)
                                             st.shadow->blur = v;
                                     });
                                 }));
        // One value drives both offsets, so the shadow falls diagonally: 6 means 6 across and 6
        // down. The slider shows dx, and a different dy is overwritten at the first move.
        section->addChild(slider(tr("Distance"), shadow->dx, 0, 60, 0, [](double v) { return shapeRounded(v); },
                                 [this](double v) {
                                     return withStyle([v](ElementStyle& st) {
                                         if (st.shadow)
                                             st.shadow->dx = st.shadow->dy = v;
                                     });
                                 }));
    }
    column->addWidget(section);
}

void LiveShapePanel::addGlowSection(QVBoxLayout* column)
{
    auto* section = new ZqSection(tr("Glow"));
    const std::optional<ElementGlow>& glow = working_.style.glow;
    auto* on = new ZqSwitchRow(tr("Glow"), glow.has_value());
    on->setObjectName(QStringLiteral("shapeSwitch_Glow"));
    connect(on, &ZqSwitchRow::toggled, this, [this](bool value) {
        set(withStyle([value](ElementStyle& st) {
            // As with the shadow, switching on starts from fixed values. The yellow is one of the
            // swatches, so it is marked right away.
            if (value)
                st.glow = ElementGlow{0xFFFBC02D, 24, 0.8};
            else
                st.glow.reset();
        }));
    });
    section->addChild(on);
    if (glow) {
        section->addChild(swatches(QStringLiteral("Glow"), shapeArgb(glow->color), [this](std::uint32_t c) {
            set(withStyle([c](ElementStyle& st) {
                // Changes the colour in place, so the size and the remaining glow values stay as
                // they were.
                if (st.glow)
                    st.glow->color = c;
            }));
        }));
        // The size stops at 2 rather than 0, so the slider cannot reduce the blur to nothing; the
        // switch is the way to remove the glow.
        section->addChild(slider(tr("Size"), glow->blur, 2, 80, 0, [](double v) { return shapeRounded(v); },
                                 [this](double v) {
                                     return withStyle([v](ElementStyle& st) {
                                         if (st.glow)
                                             st.glow->blur = v;
                                     });
                                 }));
    }
    column->addWidget(section);
}
