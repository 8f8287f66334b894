/*
 * Fills a scroll area with the sections of the selected table, or with a hint, and replaces them
 * only when a text signature of what they show has changed. A studioChanged signal queues a single
 * refresh() for the next event loop turn; refresh() compares signature() with shown_ and lets
 * PcTableSections::build() make the new widget. While a slider is held nothing is replaced, and
 * its release queues the look that was put off.
 */
#include "app/screens/live_studio/canvas/pc_table_panel.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/models/live/live_table.h"
#include "app/models/live/live_text.h"
#include "app/screens/live_studio/base/canvas_edit_state.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_table_sections.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/widgets/desk/zq_text.h"

#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

PcTablePanel::PcTablePanel(PcLayout& layout, QWidget* parent)
    : QWidget(parent)
    , layout_(layout)
{
    setObjectName(QStringLiteral("pcTablePanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(scroll_);
    // Rebuilds of the screen come in bursts during a drag: one look per turn.
    connect(&layout_.screen(), &LiveStudio::studioChanged, this, [this] {
        if (queued_)
            return;
        queued_ = true;
        QTimer::singleShot(0, this, [this] {
            queued_ = false;
            refresh();
        });
    });
    refresh();
}

// A table selected directly wins over the table of a selected text. The text index is checked
// against the draft's texts before use, and a text outside any table gives an empty id.
QString PcTablePanel::shownTable(PcLayout& layout)
{
    if (layout.edit().tableSel)
        return *layout.edit().tableSel;
    const LiveScene* scene = layout.draft();
    const std::optional<int> sel = layout.state().selText;
    if (scene && sel && *sel >= 0 && *sel < static_cast<int>(scene->texts.size())) {
        const LiveText& t = scene->texts[static_cast<std::size_t>(*sel)];
        if (t.tableId)
            return *t.tableId;
    }
    return {};
}

// Serialises the table and its cells, so that any edit that reaches their JSON changes the string.
// It is empty when the id matches no table in the draft, which refresh() takes as "show the hint".
QString PcTablePanel::signature()
{
    const QString id = shownTable(layout_);
    const LiveScene* scene = layout_.draft();
    const LiveTable* table = nullptr;
    if (scene) {
        for (const LiveTable& t : scene->tables) {
            if (t.id == id)
                table = &t;
        }
    }
    if (!table)
        return {};
    Json all = Json::array();
    all.push_back(table->toJson());
    for (const LiveText& t : scene->texts) {
        if (t.tableId == id)
            all.push_back(t.toJson());
    }
    const CanvasEditState& e = layout_.edit();
    // The chosen row and column decide which cells the sections edit, and outH turns text sizes
    // into the pixel numbers shown, so a change of these must rebuild too.
    return QString::fromStdString(all.dump()) + QStringLiteral("|%1|%2|%3").arg(e.tableRow).arg(e.tableCol).arg(layout_.state().outH());
}

bool PcTablePanel::sliderHeld() const
{
    const QList<QSlider*> sliders = findChildren<QSlider*>();
    return std::any_of(sliders.begin(), sliders.end(), [](const QSlider* s) { return s->isSliderDown(); });
}

void PcTablePanel::refresh()
{
    if (sliderHeld())
        return;
    const QString now = signature();
    // The second test builds again for an unchanged table if its widget has been destroyed, which
    // the QPointer reveals.
    if (now == shown_ && (sections_ || now.isEmpty()))
        return;
    shown_ = now;
    QWidget* next = now.isEmpty() ? nullptr : PcTableSections::build(layout_, shownTable(layout_), scroll_);
    if (!next) {
        auto* hint = new QLabel(tr("Select a table, a box or a text on the stage to change its layout."), scroll_);
        hint->setWordWrap(true);
        hint->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        hint->setContentsMargins(12, 12, 12, 12);
        ZqText::body(ZqColors::of(this)).applyTo(hint);
        next = hint;
    }
    // The zero timer lets the other handlers of the release finish before the slider's own widget
    // may be replaced.
    for (QSlider* s : next->findChildren<QSlider*>())
        connect(s, &QSlider::sliderReleased, this, [this] { QTimer::singleShot(0, this, [this] { refresh(); }); });
    // QScrollArea::setWidget() deletes the previous widget at once. Taking it out first and using
    // deleteLater() keeps it alive while one of its signals may still be running.
    if (QWidget* old = scroll_->takeWidget())
        old->deleteLater();
    scroll_->setWidget(next);
    sections_ = next;
}
