/*
 * Works out which tools suit the current editor state and shows them as a strip of icon buttons.
 * Data runs one way: toolsFor() or railToolsFor() turns the model into a plain list of Tool
 * values, and refresh() rebuilds the buttons when that list differs from the one last shown. A
 * click changes nothing here; it hands the tool's id to onTool, so the owner must act on it,
 * update the model and call refresh() again. The ids tie everything together: they choose the
 * icon, name the button for the style sheet, and mark a tool active when equal to the model's open
 * tool.
 */
#include "app/screens/studio_editor/studio_tool_bar.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLayoutItem>
#include <QPainter>
#include <QToolButton>

#include <map>

#include "app/screens/studio_editor/studio_clip_tools.h"
#include "app/screens/studio_editor/studio_editor_model.h"
#include "app/widgets/material_icon.h"

namespace {

using Tool = StudioToolBar::Tool;

// Background and overlay share one tool set and differ in the id prefix: the size tool is
// "bg_size" for one and "ov_size" for the other. An empty layer offers just "Add", since the
// remaining tools need a picture to work on.
void studioToolsForLayer(std::vector<Tool>& out, const StudioEditorModel& m, bool background)
{
    const bool has = background ? m.data.bgPath.has_value() : m.data.overlayPath.has_value();
    const QString p = background ? QStringLiteral("bg") : QStringLiteral("ov");
    out.push_back({has ? QStringLiteral("Change") : QStringLiteral("Add"), p + QStringLiteral("_pick")});
    if (!has)
        return;
    out.push_back({QStringLiteral("Remove"), p + QStringLiteral("_remove")});
    // Active compares the model's open tool with this very id, so the button stays lit while its
    // popup is open.
    out.push_back({QStringLiteral("Size"), p + QStringLiteral("_size"), true, m.tool == p + QStringLiteral("_size")});
    out.push_back({QStringLiteral("Rotate"), p + QStringLiteral("_rotate"), true, m.tool == p + QStringLiteral("_rotate")});
    out.push_back({QStringLiteral("Reset"), p + QStringLiteral("_reset")});
}

// Tools for cutting the clip into parts. Callers add them for videos and not for images; savePart
// is false in the frame studio.
void studioPartTools(std::vector<Tool>& out, const StudioEditorModel& m, bool savePart)
{
    out.push_back({QStringLiteral("Split"), QStringLiteral("split")});
    // Deleting needs a part that remains: with one effective segment the button is disabled, with
    // two it is enabled.
    out.push_back({QStringLiteral("Delete part"), QStringLiteral("delete_part"), m.data.effectiveSegments().size() >= 2});
    if (savePart)
        out.push_back({QStringLiteral("Save part"), QStringLiteral("save_part")});
}

// The focused box's or text's own tools in place of the clip's; false when neither is focused.
bool frameFocusTools(std::vector<Tool>& out, const StudioEditorModel& m)
{
    // The index is checked against the list because focus is stored apart from the boxes and may
    // outlive one. An index out of range falls through to the text check below.
    if (m.focusedBox && *m.focusedBox >= 0 && *m.focusedBox < int(m.boxes.size())) {
        const bool locked = m.lockedBoxes.count(*m.focusedBox) > 0;
        // The first entry names what is focused and drops the focus when clicked. It is always
        // shown active, and counts from 1: box index 0 reads "Source 1".
        out.push_back({QStringLiteral("Source %1").arg(*m.focusedBox + 1), QStringLiteral("focus_none"), true, true});
        out.push_back({locked ? QStringLiteral("Locked") : QStringLiteral("Lock"), QStringLiteral("box_lock"), true, locked});
        out.push_back({QStringLiteral("Delete"), QStringLiteral("box_delete")});
        return true;
    }
    if (m.focusedText && *m.focusedText >= 0 && *m.focusedText < int(m.texts.size())) {
        const Json& t = m.texts[size_t(*m.focusedText)];
        // Text locks are kept by the text's id, while box locks are kept by list index. A text
        // without an id is looked up as the empty string.
        const bool locked = m.lockedTexts.count(QString::fromStdString(t.value("id", std::string()))) > 0;
        out.push_back({QStringLiteral("Text %1").arg(*m.focusedText + 1), QStringLiteral("focus_none"), true, true});
        out.push_back({QStringLiteral("Words"), QStringLiteral("text_words")});
        // A locked text keeps this button in place but disabled, so the strip does not shift when
        // the lock changes.
        out.push_back({QStringLiteral("Start delay"), QStringLiteral("text_delay"), !locked, m.tool == QStringLiteral("text_delay")});
        out.push_back({locked ? QStringLiteral("Locked") : QStringLiteral("Lock"), QStringLiteral("text_lock"), true, locked});
        out.push_back({QStringLiteral("Delete"), QStringLiteral("text_delete")});
        return true;
    }
    // Focus on nothing shows no tools at all; the clip's focus shows the clip's.
    return !m.clipFocused;
}

// Logical pixels: the glyph's font size, its pixmap and the button's icon size all use this one
// value, so the icon is not rescaled.
constexpr int kToolIconPx = 22;
// The widest a label may be before it is cut with an ellipsis, measured in the bold font.
constexpr int kToolLabelMaxPx = 72;

// The icon font's glyph drawn in one colour.
QPixmap toolGlyph(const QString& name, const QColor& colour, qreal dpr)
{
    // The pixmap holds device pixels but is painted in logical ones: at a ratio of 2 it is 44 x
    // 44, while the drawing below still uses a 22 x 22 square.
    QPixmap pm(QSize(kToolIconPx, kToolIconPx) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap's content is undefined, so it must be cleared before the glyph is drawn over
    // it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QFont font(MaterialIcon::family());
    font.setPixelSize(kToolIconPx);
    p.setFont(font);
    p.setPen(colour);
    // The glyph is drawn by writing its name as text in the icon font, so a name that the font
    // lacks does not give an icon.
    p.drawText(QRect(0, 0, kToolIconPx, kToolIconPx), Qt::AlignCenter, name);
    return pm;
}

// Active tools are full white, the others a little dimmed and disabled ones much more;
// the frame studio's "Add" turns amber while its popup is open. On the full canvas rail
// active tools are amber, and "Add" always is.
QIcon toolIcon(const QString& name, bool amberWhenOn, bool amberAlways, qreal dpr)
{
    const QColor amber(0xFF, 0xC1, 0x07);
    QIcon icon;
    // The alphas follow the label colours in the style sheet: 0.72 of 255 is about 184, and 0.3 of
    // 255 is about 77 for the disabled state.
    icon.addPixmap(toolGlyph(name, amberAlways ? amber : QColor(255, 255, 255, 184), dpr), QIcon::Normal, QIcon::Off);
    icon.addPixmap(toolGlyph(name, amberWhenOn || amberAlways ? amber : QColor(Qt::white), dpr), QIcon::Normal, QIcon::On);
    icon.addPixmap(toolGlyph(name, QColor(255, 255, 255, 77), dpr), QIcon::Disabled, QIcon::Off);
    // Disabled has a pixmap for On as well, so a tool that is both active and disabled looks
    // dimmed and not lit.
    icon.addPixmap(toolGlyph(name, QColor(255, 255, 255, 77), dpr), QIcon::Disabled, QIcon::On);
    return icon;
}

} // namespace

// The label matters as well as the id, because some tools keep their id while their state changes.
// The comparisons use the literal labels written by the tool lists, so rewording "Add", "Locked"
// or "Text %1" there changes the icons here.
QString StudioToolBar::iconFor(const QString& id, const QString& label)
{
    // Handles the pick ids of every layer before the table is searched: "bg_pick" labelled "Add"
    // gives "add", and labelled "Change" gives "swap_horiz".
    if (id.endsWith(QLatin1String("_pick")))
        return label == QLatin1String("Add") ? QStringLiteral("add") : QStringLiteral("swap_horiz");
    static const std::map<QString, QString> icons{
        {QStringLiteral("add_layer"), QStringLiteral("add")},
        {QStringLiteral("bg_remove"), QStringLiteral("delete")},
        {QStringLiteral("ov_remove"), QStringLiteral("delete")},
        {QStringLiteral("bg_size"), QStringLiteral("zoom_out_map")},
        {QStringLiteral("ov_size"), QStringLiteral("zoom_out_map")},
        {QStringLiteral("fg_size"), QStringLiteral("zoom_out_map")},
        {QStringLiteral("wm_size"), QStringLiteral("zoom_out_map")},
        {QStringLiteral("bg_rotate"), QStringLiteral("rotate_right")},
        {QStringLiteral("ov_rotate"), QStringLiteral("rotate_right")},
        {QStringLiteral("fg_rotate"), QStringLiteral("rotate_right")},
        {QStringLiteral("eff_rotate"), QStringLiteral("rotate_right")},
        {QStringLiteral("bg_reset"), QStringLiteral("settings_backup_restore")},
        {QStringLiteral("ov_reset"), QStringLiteral("settings_backup_restore")},
        {QStringLiteral("fg_reset"), QStringLiteral("settings_backup_restore")},
        {QStringLiteral("split"), QStringLiteral("content_cut")},
        {QStringLiteral("eff_split"), QStringLiteral("content_cut")},
        {QStringLiteral("delete_part"), QStringLiteral("delete_sweep")},
        {QStringLiteral("eff_delete"), QStringLiteral("delete_sweep")},
        {QStringLiteral("save_part"), QStringLiteral("bookmark_border")},
        {QStringLiteral("chroma"), QStringLiteral("invert_colors")},
        {QStringLiteral("fg_chroma"), QStringLiteral("invert_colors")},
        {QStringLiteral("crop"), QStringLiteral("crop")},
        {QStringLiteral("clear_splits"), QStringLiteral("layers_clear")},
        {QStringLiteral("blur"), QStringLiteral("blur_on")},
        {QStringLiteral("focus_none"), QStringLiteral("crop_free")},
        {QStringLiteral("canvas_fit"), QStringLiteral("fit_screen")},
        {QStringLiteral("box_delete"), QStringLiteral("delete")},
        {QStringLiteral("text_words"), QStringLiteral("edit")},
        {QStringLiteral("text_delay"), QStringLiteral("timer")},
        {QStringLiteral("text_delete"), QStringLiteral("delete")},
        {QStringLiteral("eff_type"), QStringLiteral("category")},
        {QStringLiteral("eff_strength"), QStringLiteral("tune")},
        {QStringLiteral("eff_border"), QStringLiteral("line_weight")},
        {QStringLiteral("eff_color"), QStringLiteral("palette")},
        {QStringLiteral("eff_shape"), QStringLiteral("crop_square")},
        {QStringLiteral("eff_clear"), QStringLiteral("clear_all")},
        {QStringLiteral("eff_remove"), QStringLiteral("delete")},
        {QStringLiteral("wm_make"), QStringLiteral("edit")},
        {QStringLiteral("wm_opacity"), QStringLiteral("opacity")},
        {QStringLiteral("wm_scroll"), QStringLiteral("swap_vert")},
        {QStringLiteral("wm_speed"), QStringLiteral("speed")},
        {QStringLiteral("wm_remove"), QStringLiteral("delete")},
    };
    if (id == QLatin1String("box_lock") || id == QLatin1String("text_lock"))
        return label == QLatin1String("Locked") ? QStringLiteral("lock") : QStringLiteral("lock_open");
    // Both kinds of focus share this id. "Text 1" gets the title glyph, while "Source 1" goes on
    // to the table and gets "crop_free".
    if (id == QLatin1String("focus_none") && label.startsWith(QLatin1String("Text")))
        return QStringLiteral("title");
    // An id without an entry yields an empty string, which refresh() takes as a button without an
    // icon.
    const auto it = icons.find(id);
    return it == icons.end() ? QString() : it->second;
}

// The checks run from the most specific state to the general one and the first match decides, so
// their order matters. A selected background or overlay, for example, wins over the frame studio,
// wipe and clip variants.
std::vector<Tool> StudioToolBar::toolsFor(const StudioEditorModel& m)
{
    if (StudioClipTools::applies(m))
        return StudioClipTools::toolsFor(m);
    std::vector<Tool> out;
    using L = StudioEditorModel::Layer;
    if (m.selLayer == L::background || m.selLayer == L::overlay) {
        studioToolsForLayer(out, m, m.selLayer == L::background);
        return out;
    }
    const bool has = !m.data.fgPath.isEmpty();
    // False for an empty layer as well as for an image, so the tools for parts need no separate
    // check.
    const bool video = has && !m.data.fgIsImage;
    if (m.frameStudio) {
        // "Add" must stay first in this list: railToolsFor() recognises the frame studio's tools
        // by it, and refresh() sets a divider after it.
        out.push_back({QStringLiteral("Add"), QStringLiteral("add_layer"), true, m.tool == QStringLiteral("add_layer")});
        // True means that the focus has settled the list, possibly with nothing after "Add". The
        // clip's own tools follow only when the clip has the focus and no box or text does.
        if (frameFocusTools(out, m))
            return out;
        out.push_back({has ? QStringLiteral("Change") : QStringLiteral("Add"), QStringLiteral("fg_pick")});
        if (!has)
            return out;
        if (video) {
            studioPartTools(out, m, false);
            // Looks at the stored segments and not at the effective ones that "Delete part"
            // counts, so it is enabled only when there are stored cuts to clear.
            out.push_back({QStringLiteral("Clear cuts"), QStringLiteral("clear_splits"), !m.data.fgSegments.empty()});
        }
        out.push_back({QStringLiteral("Chroma Key"), QStringLiteral("fg_chroma"), true, m.tool == QStringLiteral("fg_chroma")});
        return out;
    }
    if (m.wipeMode) {
        if (has)
            out.push_back({QStringLiteral("Chroma Key"), QStringLiteral("chroma")});
        return out;
    }
    // This variant has no "Add" or "Change", so without a clip the strip is empty.
    if (m.clipMode) {
        if (!has)
            return out;
        if (video)
            studioPartTools(out, m, true);
        out.push_back({QStringLiteral("Crop"), QStringLiteral("crop")});
        if (video)
            out.push_back({QStringLiteral("Clear splits"), QStringLiteral("clear_splits"), !m.data.fgSegments.empty()});
        else
            out.push_back({QStringLiteral("Blur"), QStringLiteral("blur"), true, m.effectMode});
        return out;
    }
    out.push_back({has ? QStringLiteral("Change") : QStringLiteral("Add"), QStringLiteral("fg_pick")});
    if (!has)
        return out;
    if (video && !m.logoMode)
        studioPartTools(out, m, true);
    out.push_back({QStringLiteral("Chroma Key"), QStringLiteral("chroma")});
    if (video)
        out.push_back({QStringLiteral("Crop"), QStringLiteral("crop")});
    out.push_back({QStringLiteral("Size"), QStringLiteral("fg_size"), true, m.tool == QStringLiteral("fg_size")});
    out.push_back({QStringLiteral("Rotate"), QStringLiteral("fg_rotate"), true, m.tool == QStringLiteral("fg_rotate")});
    out.push_back({QStringLiteral("Reset"), QStringLiteral("fg_reset")});
    return out;
}

// Picks from the list of toolsFor() so that the two cannot drift apart. With box 0 focused the
// rail reads Add, Source 1, Lock, Delete, Fit; with the clip focused it reads Add, Fit.
std::vector<Tool> StudioToolBar::railToolsFor(const StudioEditorModel& m, bool canvasMoved)
{
    std::vector<Tool> all = toolsFor(m);
    std::vector<Tool> out;
    // A list that does not start with "Add" came from another branch, such as a selected
    // background layer, and leaves just "Fit" on the rail.
    if (!all.empty() && all.front().id == QLatin1String("add_layer")) {
        out.push_back(all.front());
        if (!m.clipFocused)
            out.insert(out.end(), all.begin() + 1, all.end());
    }
    out.push_back({QStringLiteral("Fit"), QStringLiteral("canvas_fit"), canvasMoved});
    return out;
}

StudioToolBar::StudioToolBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("studioToolBar"));
    setFixedHeight(76);
    // A plain QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#studioToolBar{background:#121212;}"
                                 "QToolButton{color:rgba(255,255,255,0.72);background:transparent;border:none;"
                                 "padding:4px 8px;font-size:12px;border-radius:8px;}"
                                 "QToolButton:checked{color:white;font-weight:bold;background:rgba(255,255,255,0.10);}"
                                 "QToolButton#tool_add_layer:checked{color:#FFC107;}"
                                 "QToolButton:disabled{color:rgba(255,255,255,0.3);}"
                                 "#studioToolDivider{background:rgba(255,255,255,0.18);}"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
}

void StudioToolBar::setRail(bool rail)
{
    // Stops repeated calls from clearing the shown list, which would force a needless rebuild at
    // the next refresh.
    if (rail == rail_)
        return;
    rail_ = rail;
    shown_.clear(); // the dividers turn with the strip
    // The cast holds because the constructor installs a QHBoxLayout, which is a QBoxLayout.
    // Changing its direction keeps the layout and its items.
    auto* box = static_cast<QBoxLayout*>(layout());
    box->setDirection(rail ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // The marker splits the sheet: everything before it is the base, and the rail's rules are
    // appended after it. Cutting at the marker first keeps repeated switches from piling up
    // copies. The later rules win over equal selectors in the base.
    setStyleSheet(styleSheet().section(QStringLiteral("/*rail*/"), 0, 0)
                  + (rail ? QStringLiteral("/*rail*/#studioToolBar{background:rgba(18,18,18,0.82);border-radius:14px;}"
                                           "QToolButton:checked{color:#FFC107;}"
                                           "QToolButton#tool_add_layer{color:#FFC107;border:1px solid #FFC107;}")
                          : QString()));
    if (rail) {
        // The fixed height set both limits to 76, so both must be released before the rail can
        // grow with its buttons.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        setFixedHeight(76);
    }
}

void StudioToolBar::refresh(const StudioEditorModel& m)
{
    // The short list needs both the rail and the frame studio. The moved flag is read here, so
    // setCanvasMoved() shows its effect at the next refresh.
    std::vector<Tool> tools = rail_ && m.frameStudio ? railToolsFor(m, canvasMoved_) : toolsFor(m);
    // Keeps the existing buttons when nothing visible has changed, so frequent calls are cheap and
    // do not replace a button under the pointer.
    if (tools == shown_)
        return;
    shown_ = tools;
    auto* row = static_cast<QBoxLayout*>(layout());
    // Empties the layout, including the dividers and the closing stretch, which has no widget.
    // takeAt() passes ownership of the item, so it is deleted here, apart from its widget.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // Deletion is deferred because a refresh may be started by onTool from inside this
            // button's own click signal. Hiding it first takes it off the screen at once.
            w->deleteLater();
        }
        delete item;
    }
    const qreal dpr = devicePixelRatioF();
    const auto addDivider = [this, row] {
        auto* divider = new QFrame(this);
        divider->setObjectName(QStringLiteral("studioToolDivider"));
        // The divider stands across the flow: 1 x 40 between buttons in a row, 40 x 1 between
        // stacked ones.
        const bool across = row->direction() == QBoxLayout::LeftToRight;
        divider->setFixedSize(across ? QSize(1, 40) : QSize(40, 1));
        row->addWidget(divider, 0, across ? Qt::AlignVCenter : Qt::AlignHCenter);
        divider->show();
    };
    for (const Tool& t : tools) {
        if (t.id == QLatin1String("canvas_fit"))
            addDivider();
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("tool_") + t.id);
        // An icon over a one-line label, cut with an ellipsis when long.
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // A glyph set on the tool itself wins over the lookup by id.
        const QString icon = t.icon.isEmpty() ? iconFor(t.id, t.label) : t.icon;
        if (!icon.isEmpty()) {
            const bool add = t.id == QLatin1String("add_layer");
            // In the strip "Add" is amber only while active; on the rail it is always amber, and
            // the other tools turn amber when active.
            b->setIcon(toolIcon(icon, add || rail_, add && rail_, dpr));
            b->setIconSize(QSize(kToolIconPx, kToolIconPx));
        }
        QFont labelFont = b->font();
        labelFont.setPixelSize(12);
        labelFont.setBold(true); // the widest the label gets (when active)
        // Measuring in bold even for inactive tools keeps a label from being cut differently when
        // it becomes active.
        b->setText(QFontMetrics(labelFont).elidedText(t.label, Qt::ElideRight, kToolLabelMaxPx));
        // The full label moves to the tooltip only when the button could not show all of it.
        if (b->text() != t.label)
            b->setToolTip(t.label);
        b->setCheckable(true);
        b->setChecked(t.active);
        b->setEnabled(t.enabled);
        // The click handler needs its own copy, since the list being looped over is gone by the
        // time of a click.
        const QString id = t.id;
        connect(b, &QToolButton::clicked, this, [this, id] {
            if (onTool)
                onTool(id);
        });
        row->addWidget(b);
        b->show(); // at once, so that the strip's size hint counts it
        // The frame studio's "Add" stands apart from the tools of what is focused.
        if (t.id == QLatin1String("add_layer") && &t != &tools.back() && tools[1].id != QLatin1String("canvas_fit"))
            addDivider();
    }
    // Takes up the spare room so that the buttons stay packed at the left, or at the top on the
    // rail.
    row->addStretch(1);
}
