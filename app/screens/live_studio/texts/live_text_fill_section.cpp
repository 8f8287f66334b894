/*
 * Builds the rows that edit the background of one text box, with only the rows that fit its fill
 * mode. They are built once, in the constructor, from the values of that moment, so a new mode
 * shows its own rows only in a newly built section. Each handler looks the text up again by id
 * through a guarded pointer, writes the value into it and hands over to LiveTextFill::fillChanged.
 * Picking a colour is a coroutine that finds the text again after the wait, because the text or
 * the whole screen may have gone by then.
 */
#include "app/screens/live_studio/texts/live_text_fill_section.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_text.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/screens/live_studio/texts/live_text_fill.h"
#include "app/screens/live_studio/texts/live_text_fill_dialog.h"
#include "app/screens/live_studio/texts/live_text_renderer.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <cmath>

// Colours are 0xAARRGGBB. QT_TRANSLATE_NOOP only marks the names for translation; tr() in build()
// does the lookup, so the context string here must stay equal to the class name.
const LiveGradientPreset LiveTextFillSection::kPresets[8] = {
    {QT_TRANSLATE_NOOP("LiveTextFillSection", "News red"), 0xFFD32F2F, 0xFF7B0000},
    {QT_TRANSLATE_NOOP("LiveTextFillSection", "Royal blue"), 0xFF1E40AF, 0xFF0EA5E9},
    {QT_TRANSLATE_NOOP("LiveTextFillSection", "Gold"), 0xFFF59E0B, 0xFFB45309},
    {QT_TRANSLATE_NOOP("LiveTextFillSection", "Night"), 0xFF111827, 0xFF374151},
    {QT_TRANSLATE_NOOP("LiveTextFillSection", "Sunset"), 0xFFF97316, 0xFFDB2777},
    {QT_TRANSLATE_NOOP("LiveTextFillSection", "Emerald"), 0xFF059669, 0xFF064E3B},
    {QT_TRANSLATE_NOOP("LiveTextFillSection", "Purple"), 0xFF7C3AED, 0xFF4C1D95},
    {QT_TRANSLATE_NOOP("LiveTextFillSection", "Steel"), 0xFF64748B, 0xFF1E293B},
};

namespace {

// Starts work that nobody waits for. A QCoro task runs on after its Task object is dropped, so
// whatever the coroutine uses after a wait must live in its own frame or be guarded.
void liveFillSectionFire(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

// A swatch of one colour or a left-to-right gradient, with a plain or accent border.
class LiveFillChip : public QToolButton {
public:
    LiveFillChip(QSize size, std::uint32_t start, std::uint32_t end, bool marked, QWidget* parent)
        : QToolButton(parent)
        , start_(start)
        , end_(end)
        , marked_(marked)
    {
        setFixedSize(size);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(isEnabled() ? 1.0 : 0.45);
        const ZqColors& c = ZqColors::of(this);
        // One pixel is left free on each side because a pen is centred on its outline: the 2 px
        // accent border reaches 1 px outwards and would be cut off at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, QColor::fromRgba(start_));
        g.setColorAt(1, QColor::fromRgba(end_));
        p.setBrush(g);
        p.setPen(QPen(QColor::fromRgba(marked_ ? c.accent : c.border), marked_ ? 2 : 1));
        p.drawRoundedRect(r, 4, 4);
    }

private:
    std::uint32_t start_;
    std::uint32_t end_;
    bool marked_;
};

// Returns a row with the caption already in place; the caller appends the swatches. Callers cast
// the layout back to QHBoxLayout to add a stretch, so its type must not change. The fixed caption
// width lines the swatches up.
QWidget* liveFillRow(const QString& label, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(6);
    auto* caption = new QLabel(label, row);
    caption->setFixedWidth(92);
    line->addWidget(caption);
    return row;
}

} // namespace

LiveTextFillSection::LiveTextFillSection(LiveTextBoxes* boxes, QString textId, bool disabled, QWidget* parent)
    : QWidget(parent)
    , boxes_(boxes)
    , id_(std::move(textId))
    , disabled_(disabled)
{
    setObjectName(QStringLiteral("liveTextFillSection"));
    build();
}

// Only the alpha byte changes. With 0xFF1E40AF and an opacity of 0.5, 255 * 0.5 = 127.5 rounds to
// 128, which gives 0x801E40AF. An opacity that is not finite counts as 0, so the colour turns
// fully transparent instead of reaching lround as NaN.
std::uint32_t LiveTextFillSection::shownColor(std::uint32_t argb, const LiveText& text)
{
    const double opacity = tolerantClamp(std::isfinite(text.fillOpacity) ? text.fillOpacity : 0.0, 0.0, 1.0);
    const auto alpha = std::uint32_t(std::lround((argb >> 24) * opacity));
    return (alpha << 24) | (argb & 0x00FFFFFFu);
}

void LiveTextFillSection::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* section = new ZqSection(tr("Background"), this);
    outer->addWidget(section);
    outer->addStretch(1);
    // This pointer is used only while building. The handlers capture the id and the guarded
    // pointer instead, since the text may be moved or deleted before a click comes. If the text is
    // not found, just the section's title is left.
    const LiveText* t = boxes_ ? boxes_->stageText(id_) : nullptr;
    if (!t)
        return;
    const QString id = id_;
    QPointer<LiveTextBoxes> boxes = boxes_;
    const bool on = !disabled_;

    auto* modes = new ZqSegmented({{QStringLiteral("none"), tr("None")},
                                   {QStringLiteral("solid"), tr("Color")},
                                   {QStringLiteral("gradient"), tr("Gradient")},
                                   {QStringLiteral("image"), tr("Picture")}},
                                  t->fillMode, section);
    modes->setObjectName(QStringLiteral("liveTextFillMode"));
    modes->setEnabled(on);
    connect(modes, &ZqSegmented::tapped, this, [this](const QVariant& v) { setMode(v.toString()); });
    section->addChild(modes);

    // A picture that is not set and one that is set but empty count the same; this chooses the
    // button's label and nothing else.
    const bool hasPicture = t->fillImage && !t->fillImage->isEmpty();
    if (t->fillMode == QLatin1String("image")) {
        auto* picture = new ZqButton(hasPicture ? tr("Picture settings") : tr("Pick a picture"), section);
        picture->setObjectName(QStringLiteral("liveTextFillPicture"));
        picture->setIcon(ZqIcon::Glyph::image);
        connect(picture, &ZqButton::clicked, this, [this, boxes, id] { openFillDialog(boxes, tr("Fill"), {id}, this); });
        section->addChild(picture);
    }
    // Captures by reference, which is fine because it is called only inside build(). The click
    // handler within outlives build() and so takes copies.
    const auto swatch = [&](const QString& tip, std::uint32_t argb, bool second) {
        auto* chip = new LiveFillChip(QSize(30, 22), shownColor(argb, *t), shownColor(argb, *t), false, nullptr);
        chip->setObjectName(second ? QStringLiteral("liveTextFillEnd") : QStringLiteral("liveTextFillStart"));
        chip->setToolTip(tip.isEmpty() ? tr("Pick a colour") : tip);
        connect(chip, &QToolButton::clicked, this, [this, boxes, id, second, on] {
            // The chip itself is not disabled, so it keeps its full colour for a locked box; the
            // click is stopped here instead.
            if (on && boxes)
                liveFillSectionFire(pickFillColor(*boxes, this, id, second));
        });
        return chip;
    };
    if (t->fillMode == QLatin1String("solid")) {
        QWidget* row = liveFillRow(tr("Colour"), section);
        row->layout()->addWidget(swatch({}, std::uint32_t(t->fillColor), false));
        static_cast<QHBoxLayout*>(row->layout())->addStretch(1);
        section->addChild(row);
    }
    if (t->fillMode == QLatin1String("gradient")) {
        QWidget* row = liveFillRow(tr("Colours"), section);
        row->layout()->addWidget(swatch(tr("Start colour"), std::uint32_t(t->fillColor), false));
        row->layout()->addWidget(swatch(tr("End colour"), std::uint32_t(t->fillColor2), true));
        static_cast<QHBoxLayout*>(row->layout())->addStretch(1);
        section->addChild(row);
        auto* presets = new QWidget(section);
        presets->setObjectName(QStringLiteral("liveTextFillPresets"));
        auto* wrap = new FlowLayout(presets, 6, 6);
        for (const LiveGradientPreset& preset : kPresets) {
            // Both ends must match exactly, alpha included: a start of 0x80D32F2F with the "News
            // red" end marks no preset.
            const bool marked = std::uint32_t(t->fillColor) == preset.start && std::uint32_t(t->fillColor2) == preset.end;
            // Presets are painted with their own colours, not through shownColor, so a low opacity
            // of the box does not fade them.
            auto* chip = new LiveFillChip(QSize(38, 24), preset.start, preset.end, marked, presets);
            chip->setToolTip(tr(preset.name));
            chip->setEnabled(on);
            const std::uint32_t start = preset.start;
            const std::uint32_t end = preset.end;
            connect(chip, &QToolButton::clicked, this, [boxes, id, start, end] {
                LiveText* now = boxes ? boxes->stageText(id) : nullptr;
                if (!now)
                    return;
                // Widened from an unsigned value, so 0xFFD32F2F is stored as 4292030255 and not as
                // a negative number; the 32-bit cast in the comparison above gets the same colour
                // back. Angle and opacity are left as they were.
                now->fillColor = std::int64_t(start);
                now->fillColor2 = std::int64_t(end);
                liveFillSectionFire(LiveTextFill::fillChanged(*boxes, id, true));
            });
            wrap->addWidget(chip);
        }
        section->addChild(presets);
        auto* angle = new ZqSliderRow(tr("Direction"), t->fillAngle, 0, 360, section);
        angle->setObjectName(QStringLiteral("liveTextFillAngle"));
        // 360 / 24 gives steps of 15 degrees.
        angle->setDivisions(24);
        angle->setValueText(QStringLiteral("%1°").arg(std::lround(t->fillAngle)));
        angle->setEnabled(on);
        connect(angle, &ZqSliderRow::changed, this, [boxes, id, angle](double v) {
            if (LiveText* now = boxes ? boxes->stageText(id) : nullptr) {
                now->fillAngle = v;
                angle->setValueText(QStringLiteral("%1°").arg(std::lround(v)));
                // Steps of a drag pass false, while one-off changes such as a preset or a mode
                // pass true. The drag gets its single layoutCheckpoint from changeEnd below, so a
                // new slider needs both connections.
                liveFillSectionFire(LiveTextFill::fillChanged(*boxes, id, false));
            }
        });
        connect(angle, &ZqSliderRow::changeEnd, this, [boxes] {
            if (boxes)
                boxes->layoutCheckpoint();
        });
        section->addChild(angle);
    }
    if (t->fillMode != QLatin1String("none")) {
        // One builder for both sliders: `field` says which member of LiveText to write, and
        // `percentOf` turns the stored value into the percentage shown. Name, range and factor
        // must fit the same field.
        const auto slider = [&](const QString& label, const char* name, double value, double max, double percentOf,
                                double LiveText::*field) {
            auto* row = new ZqSliderRow(label, value, 0, max, section);
            row->setObjectName(QString::fromLatin1(name));
            row->setValueText(QStringLiteral("%1%").arg(std::lround(value * percentOf)));
            row->setEnabled(on);
            connect(row, &ZqSliderRow::changed, this, [boxes, id, row, field, percentOf](double v) {
                if (LiveText* now = boxes ? boxes->stageText(id) : nullptr) {
                    now->*field = v;
                    row->setValueText(QStringLiteral("%1%").arg(std::lround(v * percentOf)));
                    liveFillSectionFire(LiveTextFill::fillChanged(*boxes, id, false));
                }
            });
            connect(row, &ZqSliderRow::changeEnd, this, [boxes] {
                if (boxes)
                    boxes->layoutCheckpoint();
            });
            section->addChild(row);
        };
        slider(tr("Opacity"), "liveTextFillOpacity", t->fillOpacity, 1, 100, &LiveText::fillOpacity);
        // Corners are stored as 0 to 0.5 but shown as 0 to 100%, hence the factor 200: a stored
        // 0.25 reads 50%.
        slider(tr("Corners"), "liveTextFillCorners", t->fillRadius, 0.5, 200, &LiveText::fillRadius);
        auto* group = new ZqSwitchRow(tr("Animate with text"), t->fillGroup, section);
        group->setObjectName(QStringLiteral("liveTextFillGroup"));
        group->setEnabled(on);
        connect(group, &ZqSwitchRow::toggled, this, [boxes, id](bool value) {
            if (LiveText* now = boxes ? boxes->stageText(id) : nullptr) {
                now->fillGroup = value;
                liveFillSectionFire(LiveTextFill::fillChanged(*boxes, id, true));
            }
        });
        section->addChild(group);
    }
}

// Tapping the mode already set does nothing, so no change is reported. Only fillMode is written
// here; the colours, angle and picture are not touched, so they are still there for a later switch
// back.
void LiveTextFillSection::setMode(const QString& mode)
{
    LiveText* t = boxes_ ? boxes_->stageText(id_) : nullptr;
    if (!t || disabled_ || t->fillMode == mode)
        return;
    t->fillMode = mode;
    liveFillSectionFire(LiveTextFill::fillChanged(*boxes_, id_, true));
}

QCoro::Task<void> LiveTextFillSection::pickFillColor(LiveTextBoxes& boxes, QWidget* context, QString id, bool second)
{
    // `boxes` is a plain reference and may dangle after the wait. From there on only this guard
    // may be used, and `t` must not be read again.
    QPointer<LiveTextBoxes> guard(&boxes);
    const LiveText* t = boxes.stageText(id);
    // Taken before the wait, while the text can still be looked up by id; it is what finds the
    // same text afterwards.
    const std::optional<LiveTextRef> ref = boxes.renderer() ? boxes.renderer()->refOf(id) : std::nullopt;
    if (!t || !ref || !boxes.pickColor)
        co_return;
    auto picking = boxes.pickColor(context, QColor::fromRgba(quint32(second ? t->fillColor2 : t->fillColor)));
    const std::optional<QColor> chosen = co_await picking;
    // Found again where it was: the same project, orientation and scene.
    LiveText* again = guard && guard->screen() && guard->renderer() && chosen ? guard->renderer()->find(*ref) : nullptr;
    // Covers a cancelled pick as well as a screen or text that has gone in the meantime: in each
    // case nothing is written.
    if (!again)
        co_return;
    (second ? again->fillColor2 : again->fillColor) = std::int64_t(chosen->rgba());
    co_await LiveTextFill::fillChanged(*guard, id, true);
}

// Gives null when there are no boxes or no ids, since the dialog needs a first text to read its
// values from. Otherwise the returned pointer is valid only until the dialog closes, so a caller
// that keeps it should guard it.
QWidget* LiveTextFillSection::openFillDialog(LiveTextBoxes* boxes, const QString& title, const QStringList& ids,
                                             QWidget* parent)
{
    if (!boxes || ids.isEmpty())
        return nullptr;
    auto* dialog = new LiveTextFillDialog(boxes, title, ids, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}
