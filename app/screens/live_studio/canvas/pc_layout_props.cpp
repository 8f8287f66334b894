/*
 * Builds the property panel for whatever is selected on the canvas. props() picks between the
 * reflection panel, the tabs of a box with a source, and panel(), which stacks sections for boxes,
 * texts, tables, images and the frame. Widgets are built from the present state, and a click or a
 * slider changes that state and calls for a rebuild. Several parts come from functions set from
 * outside, such as propsCard and textPanel, and are tested before use. Transform rows are asked
 * for by string ids such as "box:0", "text:" with an id, or "frame".
 */
#include "app/screens/live_studio/canvas/pc_layout_props.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/canvas_edit_state.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/live_shapes.h"
#include "app/screens/live_studio/canvas/pc_box_controls.h"
#include "app/screens/live_studio/canvas/pc_box_handles.h"
#include "app/screens/live_studio/canvas/pc_box_panel.h"
#include "app/screens/live_studio/canvas/pc_refl_panel.h"
#include "app/screens/live_studio/canvas/pc_transform.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_panel_body.h"
#include "app/widgets/desk/zq_slider_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {
namespace pc_layout_props_parts {

// A selection can outlast the text it meant, so an index out of range counts as no selection.
const LiveText* textAt(const LiveScene& scene, std::optional<int> index)
{
    if (!index || *index < 0 || *index >= static_cast<int>(scene.texts.size()))
        return nullptr;
    return &scene.texts[static_cast<std::size_t>(*index)];
}

// Tells whether a remembered table id still names a table of this scene.
bool hasTable(const LiveScene& scene, const QString& id)
{
    return std::any_of(scene.tables.begin(), scene.tables.end(), [&](const auto& t) { return t.id == id; });
}

// Style sheets need the colour as text, with the alpha as a fraction.
QString rgba(std::uint32_t argb)
{
    const QColor c = QColor::fromRgba(argb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

// The chosen tab has the thicker accent line over a faint accent fill; the other keeps a thin
// border and muted text.
QPushButton* tabButton(const QString& label, bool chosen, QWidget* parent)
{
    const ZqColors& c = ZqColors::of(parent);
    auto* b = new QPushButton(label, parent);
    b->setCursor(Qt::PointingHandCursor);
    QColor fill = QColor::fromRgba(c.accent);
    fill.setAlphaF(0.08);
    b->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-bottom: %1px solid %2; background: %3; color: %4;"
                       " min-height: 28px; font-weight: bold; }")
            .arg(chosen ? 2 : 1)
            .arg(chosen ? rgba(c.accent) : rgba(c.border))
            .arg(chosen ? QStringLiteral("rgba(%1,%2,%3,%4)").arg(fill.red()).arg(fill.green()).arg(fill.blue()).arg(fill.alphaF())
                        : QStringLiteral("transparent"))
            .arg(chosen ? rgba(c.accent) : rgba(c.textMuted)));
    return b;
}

} // namespace pc_layout_props_parts
} // namespace

namespace plp = pc_layout_props_parts;

PcLayoutProps::PcLayoutProps(PcLayout& layout)
    : layout_(layout)
{
}

// The table is static, so the slider handlers can keep pointers into it after the panel's build
// has ended. Width and height have lower bounds above zero, which keeps an image from shrinking to
// nothing.
const PcImageSlider (&PcLayoutProps::imageSliders())[4]
{
    static const PcImageSlider sliders[4] = {
        {"Left", &LiveText::x, 0.0, 1.0},
        {"Top", &LiveText::y, 0.0, 1.0},
        {"Width", &LiveText::boxW, 0.05, 1.0},
        {"Height", &LiveText::boxH, 0.02, 1.0},
    };
    return sliders;
}

double PcLayoutProps::imageClamp(const PcImageSlider& slider, const LiveText& text, double value)
{
    // Each side stops where the box would leave the canvas; stored values beyond the
    // assumed range cross the bounds, and the lower one (inside the range) wins.
    double hi = slider.max;
    // An image 0.3 wide can start at 0.7 at most, so a slider at 0.9 stores 0.7. Position and size
    // bound each other: at x 0.7 the width in turn stops at 0.3.
    if (slider.key == &LiveText::x)
        hi = 1 - text.boxW;
    else if (slider.key == &LiveText::y)
        hi = 1 - text.boxH;
    else if (slider.key == &LiveText::boxW)
        hi = 1 - text.x;
    else if (slider.key == &LiveText::boxH)
        hi = 1 - text.y;
    return tolerantClamp(value, slider.min, hi);
}

// Chooses the panel by what is selected, the most specific case first. What fits no special case
// goes to panel(), which also has the hint for an empty selection.
QWidget* PcLayoutProps::props(QWidget* parent)
{
    LiveStudioState& s = layout_.state();
    const CanvasEditState& e = layout_.edit();
    // A selected text, frame or table goes before a box and a reflection that are still marked.
    const bool others = s.selText || s.desk.frameSelected || e.tableSel;
    if (!s.selWindow && !others && s.desk.selectedRefl >= 0)
        return PcReflPanel::build(layout_, parent);
    LiveScene* scene = layout_.draft();
    // The program scene on air is locked against layout edits, but its box still shows
    // its source card (settings, status): only the Box tab needs the editable draft.
    const LiveScene* shown = scene ? scene : (s.editLocked() ? s.stageScene() : nullptr);
    if (shown && s.selWindow && !others) {
        const int i = *s.selWindow;
        // The index is checked against the sources and not the boxes: a box without a source has
        // no card to show and gets the plain panel.
        if (i >= 0 && i < static_cast<int>(shown->windows.size()) && shown->windows[static_cast<std::size_t>(i)])
            return boxTabs(i, scene != nullptr, parent);
    }
    return panel(parent);
}

// Builds the tab strip and the content below it. `window` is an index into the scene's sources
// that props() has checked; `placeable` is false for a scene that is shown but cannot be edited.
QWidget* PcLayoutProps::boxTabs(int window, bool placeable, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("boxPropsTabs"));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* strip = new QWidget(holder);
    auto* line = new QHBoxLayout(strip);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    const QString chosen = layout_.edit().boxPropsTab;
    PcLayout* pc = &layout_;
    for (const auto& [label, value] : {std::pair{QObject::tr("Source"), QStringLiteral("source")},
                                       std::pair{QObject::tr("Box"), QStringLiteral("place")}}) {
        // Both sides are compared with "source", so any other stored value lights the Box tab, in
        // line with the choice of content below.
        const bool on = (value == QLatin1String("source")) == (chosen == QLatin1String("source"));
        QPushButton* tab = plp::tabButton(label, on, strip);
        // The layout is captured instead of this object, and the value by copy, as the loop's pair
        // is gone when the click comes. The tab is kept in the edit state and so survives the
        // rebuild that replaces these buttons.
        QObject::connect(tab, &QPushButton::clicked, tab, [pc, v = value] {
            pc->edit().boxPropsTab = v;
            pc->rebuild();
        });
        line->addWidget(tab, 1);
    }
    // A locked box has no Box tab to offer: its place cannot change.
    if (placeable)
        column->addWidget(strip);
    else
        delete strip;
    QWidget* content = nullptr;
    // A scene that cannot be edited shows its source whatever tab is stored. No propsCard gives an
    // empty widget, while a propsCard that answers null leads to the plain panel below.
    if (!placeable || chosen == QLatin1String("source"))
        content = propsCard ? propsCard(window, holder) : new QWidget(holder);
    else
        content = PcBoxPanel::build(layout_, holder);
    if (!content)
        content = panel(holder);
    // A tab taller than the panel scrolls instead of being squeezed until its rows cut
    // (the 3D studio's start view and motion lists, the box panel in a low window).
    auto* scroll = new QScrollArea(holder);
    scroll->setObjectName(QStringLiteral("boxPropsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // The scroll area takes all the height the strip leaves.
    column->addWidget(scroll, 1);
    return holder;
}

// Null without a draft or a frame, so the caller adds no section.
QWidget* PcLayoutProps::frameTransform(QWidget* parent)
{
    LiveScene* scene = layout_.draft();
    if (!scene || !scene->framePath || scene->framePath->isEmpty())
        return nullptr;
    QWidget* sec = section(QObject::tr("Transform"), parent);
    PcTransform transform(layout_);
    for (QWidget* row : PcTransform::widgets(transform.rows(*scene, QStringLiteral("frame")), sec))
        sec->layout()->addWidget(row);
    return sec;
}

// Expects the id of a text in `scene`, since the rows are asked for under that id.
QWidget* PcLayoutProps::shapeTransform(const LiveScene& scene, const QString& textId, QWidget* parent)
{
    QWidget* sec = section(QObject::tr("Transform"), parent);
    sec->setObjectName(QStringLiteral("shapeTransform"));
    PcTransform transform(layout_);
    for (QWidget* row : PcTransform::widgets(transform.rows(scene, QStringLiteral("text:") + textId), sec))
        sec->layout()->addWidget(row);
    return sec;
}

// The transform and the shape's own panel as one card. Null when there is no draft, the id names
// no free shape, or the shape has no panel.
QWidget* PcLayoutProps::shapeSections(const QString& textId, QWidget* parent)
{
    LiveScene* scene = layout_.draft();
    // An empty table id means the same as none: the text stands free.
    const auto shape = [&textId](const LiveText& t) { return t.id == textId && t.shape && (!t.tableId || t.tableId->isEmpty()); };
    if (!scene || std::none_of(scene->texts.begin(), scene->texts.end(), shape))
        return nullptr;
    // Asked for before the card is made, so a null leaves no empty card behind. Once the card
    // exists the panel is moved into it.
    QWidget* panel = layout_.shapes().shapePanel(textId, parent);
    if (!panel)
        return nullptr;
    auto* both = new QWidget(parent);
    both->setObjectName(QStringLiteral("shapeCard"));
    auto* column = new QVBoxLayout(both);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(shapeTransform(*scene, textId, both));
    panel->setParent(both);
    column->addWidget(panel, 1);
    return both;
}

// An empty titled block; callers add their rows through its layout.
QWidget* PcLayoutProps::section(const QString& title, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 8, 12, 4);
    column->setSpacing(4);
    column->addWidget(PcBoxControls::head(title, nullptr, box));
    return box;
}

// Collects a section for each part of the selection and stacks them. A text panel of its own
// replaces the whole stack, and table or frame sections appear only when neither a box nor a free
// text is selected. Without a draft nothing is collected and the hint is shown.
QWidget* PcLayoutProps::panel(QWidget* parent)
{
    LiveStudioState& s = layout_.state();
    const CanvasEditState& e = layout_.edit();
    LiveScene* scene = layout_.draft();
    std::vector<QWidget*> sections;
    PcTransform transform(layout_);
    PcLayout* pc = &layout_;
    const auto addRows = [&](QWidget* sec, const QString& id) {
        for (QWidget* row : PcTransform::widgets(transform.rows(*scene, id), sec))
            sec->layout()->addWidget(row);
    };
    // Null without a draft, which lets the tests of `freeText` below stand for the scene too.
    const LiveText* text = scene ? plp::textAt(*scene, s.selText) : nullptr;
    const bool freeText = text && (!text->tableId || text->tableId->isEmpty());
    const bool boxRect = scene && scene->customRects && s.selWindow && *s.selWindow >= 0
                         && *s.selWindow < static_cast<int>(scene->customRects->size());

    // Plain texts only; shapes and images have sections of their own. If the function answers
    // null, the building goes on.
    if (scene && freeText && !text->imageBox && !text->shape && textPanel)
        if (QWidget* own = textPanel(text->id, parent))
            return own;

    if (boxRect) {
        const int i = *s.selWindow;
        // Counted from 1 for the user, while the row id below keeps the index from 0.
        QWidget* sec = section(QObject::tr("Source %1").arg(i + 1), parent);
        addRows(sec, QStringLiteral("box:%1").arg(i));
        sec->layout()->addItem(new QSpacerItem(0, 6));
        const bool locked = (*scene->customRects)[static_cast<std::size_t>(i)].pinned;
        const ZqIcon fit(ZqIcon::Glyph::place);
        PcBoxControls::Tap fillTap;
        // The tap stays empty for a pinned box, so the button is there but has nothing to run.
        if (!locked)
            fillTap = [pc, i] {
                // The whole area inside the pads, as box fractions are measured there. The
                // checkpoint follows the change so that it holds the new place.
                PcBoxHandles::layoutSetRect(*pc, i, 0.0, 0.0, 1.0, 1.0);
                pc->layoutCheckpoint();
            };
        auto* fill = PcBoxControls::button(fit, QObject::tr("Fill canvas"), fillTap, sec);
        sec->layout()->addWidget(fill);
        sections.push_back(sec);
    }
    if (scene && freeText && text->shape) {
        sections.push_back(shapeTransform(*scene, text->id, parent));
        sections.push_back(layout_.shapes().shapePanel(text->id, parent));
    }
    if (scene && !boxRect && !freeText) {
        // The table of a selected cell goes before a table selected by itself. An id whose table
        // is gone is passed over, which lets the frame have its turn.
        std::optional<QString> table;
        if (text && text->tableId && plp::hasTable(*scene, *text->tableId))
            table = text->tableId;
        else if (e.tableSel && plp::hasTable(*scene, *e.tableSel))
            table = e.tableSel;
        QWidget* tableOwn = table && tableSections ? tableSections(*table, parent) : nullptr;
        // The frame is tried only when no table was found; a table without sections does not fall
        // back to it.
        if (tableOwn)
            sections.push_back(tableOwn);
        else if (!table && s.desk.frameSelected) {
            if (QWidget* own = frameSection ? frameSection(parent) : nullptr)
                sections.push_back(own);
            if (QWidget* sec = frameTransform(parent))
                sections.push_back(sec);
        }
    }
    if (scene && freeText && text->imageBox && !text->shape) {
        QWidget* sec = section(QObject::tr("Image"), parent);
        // A pinned or locked image shows its values with the sliders turned off.
        const bool held = text->pinned || text->locked;
        const QString id = text->id;
        for (const PcImageSlider& sl : imageSliders()) {
            const double v = text->*sl.key;
            auto* row = new ZqSliderRow(QObject::tr(sl.label), v, sl.min, sl.max, sec);
            row->setObjectName(QStringLiteral("image%1").arg(QLatin1String(sl.label)));
            // Whole percentages: one slider step per percent of its range.
            row->setDivisions(static_cast<int>(std::lround((sl.max - sl.min) * 100)));
            row->setValueText(QStringLiteral("%1%").arg(std::lround(v * 100)));
            row->setEnabled(!held);
            // Points into the static table, not at the loop's own storage.
            const PcImageSlider* slider = &sl;
            // Finds the draft and the text again by id at every change, since the panel may
            // outlive the edit it was built for. If either is gone, nothing is written.
            QObject::connect(row, &ZqSliderRow::changed, row, [pc, id, slider, row](double to) {
                LiveScene* now = pc->draft();
                if (!now)
                    return;
                for (LiveText& t : now->texts)
                    if (t.id == id) {
                        t.*(slider->key) = imageClamp(*slider, t, to);
                        // Shows the stored value and not the slider's: an attempt at 90% that was
                        // stopped at 0.7 reads 70%.
                        row->setValueText(QStringLiteral("%1%").arg(std::lround(t.*(slider->key) * 100)));
                    }
                pc->rebuild();
            });
            // One checkpoint when the slider is let go, not one for each value passed on the way.
            QObject::connect(row, &ZqSliderRow::changeEnd, row, [pc](double) { pc->layoutCheckpoint(); });
            sec->layout()->addWidget(row);
        }
        sections.push_back(sec);
        QWidget* pic = section(QObject::tr("Picture"), parent);
        // The section keeps its title even when no rows come for it.
        if (QWidget* own = pictureRows ? pictureRows(id, pic) : nullptr)
            pic->layout()->addWidget(own);
        sections.push_back(pic);
    }

    // Also reached when something is selected but none of the parts had anything to show.
    if (sections.empty()) {
        auto* empty = new QWidget(parent);
        empty->setObjectName(QStringLiteral("layoutPanelEmpty"));
        auto* column = new QVBoxLayout(empty);
        column->addStretch(1);
        auto* icon = new QLabel(empty);
        icon->setPixmap(ZqIcon(ZqIcon::Glyph::place).toIcon(28, QColor::fromRgba(ZqColors::of().textMuted)).pixmap(28, 28));
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        auto* label = new QLabel(QObject::tr("Select a source, a text or the frame."), empty);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        column->addWidget(label);
        column->addStretch(1);
        return empty;
    }
    auto* body = new ZqPanelBody(parent);
    body->setObjectName(QStringLiteral("layoutPanel"));
    // The order in which the sections were collected is their order on the screen.
    for (QWidget* sec : sections)
        body->addChild(sec);
    return body;
}
