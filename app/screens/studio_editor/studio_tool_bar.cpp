#include "app/screens/studio_editor/studio_tool_bar.h"

#include <QHBoxLayout>
#include <QLayoutItem>
#include <QToolButton>

#include "app/screens/studio_editor/studio_clip_tools.h"
#include "app/screens/studio_editor/studio_editor_model.h"

namespace {

using Tool = StudioToolBar::Tool;

void studioToolsForLayer(std::vector<Tool>& out, const StudioEditorModel& m, bool background)
{
    const bool has = background ? m.data.bgPath.has_value() : m.data.overlayPath.has_value();
    const QString p = background ? QStringLiteral("bg") : QStringLiteral("ov");
    out.push_back({has ? QStringLiteral("Change") : QStringLiteral("Add"), p + QStringLiteral("_pick")});
    if (!has)
        return;
    out.push_back({QStringLiteral("Remove"), p + QStringLiteral("_remove")});
    out.push_back({QStringLiteral("Size"), p + QStringLiteral("_size"), true, m.tool == p + QStringLiteral("_size")});
    out.push_back({QStringLiteral("Rotate"), p + QStringLiteral("_rotate"), true, m.tool == p + QStringLiteral("_rotate")});
    out.push_back({QStringLiteral("Reset"), p + QStringLiteral("_reset")});
}

void studioPartTools(std::vector<Tool>& out, const StudioEditorModel& m, bool savePart)
{
    out.push_back({QStringLiteral("Split"), QStringLiteral("split")});
    out.push_back({QStringLiteral("Delete part"), QStringLiteral("delete_part"), m.data.effectiveSegments().size() >= 2});
    if (savePart)
        out.push_back({QStringLiteral("Save part"), QStringLiteral("save_part")});
}

// The focused box's or text's own tools in place of the clip's; false when neither is focused.
bool frameFocusTools(std::vector<Tool>& out, const StudioEditorModel& m)
{
    if (m.focusedBox && *m.focusedBox >= 0 && *m.focusedBox < int(m.boxes.size())) {
        const bool locked = m.lockedBoxes.count(*m.focusedBox) > 0;
        out.push_back({QStringLiteral("Source %1").arg(*m.focusedBox + 1), QStringLiteral("focus_none"), true, true});
        out.push_back({locked ? QStringLiteral("Locked") : QStringLiteral("Lock"), QStringLiteral("box_lock"), true, locked});
        out.push_back({QStringLiteral("Delete"), QStringLiteral("box_delete")});
        return true;
    }
    if (m.focusedText && *m.focusedText >= 0 && *m.focusedText < int(m.texts.size())) {
        const Json& t = m.texts[size_t(*m.focusedText)];
        const bool locked = m.lockedTexts.count(QString::fromStdString(t.value("id", std::string()))) > 0;
        out.push_back({QStringLiteral("Text %1").arg(*m.focusedText + 1), QStringLiteral("focus_none"), true, true});
        out.push_back({QStringLiteral("Words"), QStringLiteral("text_words")});
        out.push_back({QStringLiteral("Start delay"), QStringLiteral("text_delay"), !locked, m.tool == QStringLiteral("text_delay")});
        out.push_back({locked ? QStringLiteral("Locked") : QStringLiteral("Lock"), QStringLiteral("text_lock"), true, locked});
        out.push_back({QStringLiteral("Delete"), QStringLiteral("text_delete")});
        return true;
    }
    // Focus on nothing shows no tools at all; the clip's focus shows the clip's.
    return !m.clipFocused;
}

} // namespace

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
    const bool video = has && !m.data.fgIsImage;
    if (m.frameStudio) {
        out.push_back({QStringLiteral("Add"), QStringLiteral("add_layer"), true, m.tool == QStringLiteral("add_layer")});
        if (frameFocusTools(out, m))
            return out;
        out.push_back({has ? QStringLiteral("Change") : QStringLiteral("Add"), QStringLiteral("fg_pick")});
        if (!has)
            return out;
        if (video) {
            studioPartTools(out, m, false);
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

StudioToolBar::StudioToolBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("studioToolBar"));
    setFixedHeight(76);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#studioToolBar{background:#121212;}"
                                 "QToolButton{color:white;border:none;padding:6px 10px;font-size:12px;border-radius:8px;}"
                                 "QToolButton:checked{background:#3A4A5A;}"
                                 "QToolButton:disabled{color:rgba(255,255,255,0.3);}"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
}

void StudioToolBar::setVertical(bool vertical)
{
    auto* box = static_cast<QBoxLayout*>(layout());
    box->setDirection(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (vertical) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        setFixedHeight(76);
    }
}

void StudioToolBar::refresh(const StudioEditorModel& m)
{
    std::vector<Tool> tools = toolsFor(m);
    if (tools == shown_)
        return;
    shown_ = tools;
    auto* row = static_cast<QBoxLayout*>(layout());
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const Tool& t : tools) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("tool_") + t.id);
        b->setText(t.label);
        b->setCheckable(true);
        b->setChecked(t.active);
        b->setEnabled(t.enabled);
        const QString id = t.id;
        connect(b, &QToolButton::clicked, this, [this, id] {
            if (onTool)
                onTool(id);
        });
        row->addWidget(b);
    }
    row->addStretch(1);
}
