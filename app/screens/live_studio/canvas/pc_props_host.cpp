#include "app/screens/live_studio/canvas/pc_props_host.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/canvas_edit_state.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_layout_props.h"
#include "app/screens/live_studio/canvas/pc_table_sections.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/inspector_router.h"
#include "app/screens/live_studio/frames/frame_section.h"
#include "app/widgets/desk/zq_section.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"

#include <QApplication>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace {
namespace pc_props_host_parts {

QString optionalText(const std::optional<int>& v)
{
    return v ? QString::number(*v) : QStringLiteral("-");
}

} // namespace pc_props_host_parts
} // namespace

namespace pph = pc_props_host_parts;

PcPropsHost::PcPropsHost(PcLayout& layout, QWidget* parent)
    : QWidget(parent)
    , layout_(layout)
{
    setObjectName(QStringLiteral("pcPropsHost"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // Rebuilds of the screen come in bursts during a drag: one look per turn.
    connect(&layout_.screen(), &LiveStudio::studioChanged, this, [this] { queueRefresh(); });
    // A table cell's words or look changed from these sections reach the texts without
    // a rebuild of the screen: the texts' own change counts too.
    if (LiveTextBoxes* texts = LiveTextBoxes::of(&layout_.screen()))
        connect(texts, &LiveTextBoxes::changed, this, [this] { queueRefresh(); });
    // A field that kept its text while focused shows the scene's value once left.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
        if (old && isAncestorOf(old))
            queueRefresh();
    });
    refresh();
}

void PcPropsHost::queueRefresh()
{
    turn_.request(this, [this] { refresh(); });
}

QString PcPropsHost::signature() const
{
    const LiveStudioState& s = layout_.state();
    const CanvasEditState& e = layout_.edit();
    const LiveScene* scene = const_cast<PcLayout&>(layout_).draft();
    QString sig = scene ? QString::fromStdString(scene->toJson().dump()) : QStringLiteral("none");
    sig += QStringLiteral("|%1|%2|%3|%4|%5|%6|%7|%8|%9")
               .arg(pph::optionalText(s.selWindow), pph::optionalText(s.selText))
               .arg(s.desk.selectedRefl)
               .arg(s.desk.frameSelected)
               .arg(e.tableSel.value_or(QStringLiteral("-")), e.boxPropsTab)
               .arg(e.reflPinEdit)
               .arg(s.portrait())
               .arg(s.editLocked());
    return sig + QStringLiteral("|%1|%2|%3|%4").arg(e.tableRow).arg(e.tableCol).arg(s.outH()).arg(static_cast<int>(s.inspector));
}

bool PcPropsHost::busy() const
{
    const QList<QSlider*> sliders = findChildren<QSlider*>();
    if (std::any_of(sliders.begin(), sliders.end(), [](const QSlider* sl) { return sl->isSliderDown(); }))
        return true;
    QWidget* focus = QApplication::focusWidget();
    return focus && isAncestorOf(focus) && DeskKit::typingFocus();
}

QWidget* PcPropsHost::build()
{
    LiveScene* scene = layout_.draft();
    if (!scene)
        return new QWidget(this);
    if (layout_.state().desk.frameSelected && !layout_.hasSelection()) {
        // The section keeps its rows together at the top; the free height stays below it.
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(FrameSection::build(layout_, *scene, holder));
        // A set frame is placed with its own position and size rows below its section.
        if (QWidget* transform = PcLayoutProps(layout_).frameTransform(holder))
            column->addWidget(transform);
        column->addStretch(1);
        // Taller than a low window's inspector, the column scrolls rather than press its
        // rows until their words are cut.
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("frameSectionScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        scroll->setWidget(holder);
        scroll->viewport()->setAutoFillBackground(false);
        return scroll;
    }
    // The other sections' owners fill the desk's own slots, asked at build time so an
    // owner installed later is heard; a slot nobody fills leaves its section out.
    LiveStudio* screen = &layout_.screen();
    const auto ask = [screen](const QString& slot, QWidget* into) -> QWidget* {
        const auto& fill = screen->hooks().desk.fillSlot;
        return fill ? fill(slot, into) : nullptr;
    };
    PcLayoutProps props(layout_);
    // The Source tab holds the card the box's selection opened (a camera's or a source's).
    const QString card = layout_.state().inspector == StudioInspector::camera ? InspectorRouter::slotFor(StudioInspector::camera)
                                                                              : InspectorRouter::slotFor(StudioInspector::source);
    props.propsCard = [ask, card](int, QWidget* into) { return ask(card, into); };
    // The desk's text panel edits the selected text.
    props.textPanel = [ask](const QString&, QWidget* into) { return ask(QStringLiteral("mText"), into); };
    props.tableSections = [this](const QString& tableId, QWidget* into) -> QWidget* {
        return PcTableSections::build(layout_, tableId, into);
    };
    props.pictureRows = [this](const QString& textId, QWidget* into) {
        return PcTableSections::pictureRows(layout_, textId, into);
    };
    return props.props(this);
}

void PcPropsHost::refresh()
{
    const QString now = signature();
    if (now == shown_ && content_)
        return;
    if (content_ && busy())
        return;
    shown_ = now;
    QWidget* next = build();
    for (QSlider* sl : next->findChildren<QSlider*>())
        connect(sl, &QSlider::sliderReleased, this, [this] { queueRefresh(); });
    if (content_) {
        column_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    column_->addWidget(next, 1);
    content_ = next;
}
