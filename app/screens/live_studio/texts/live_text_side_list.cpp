/*
 * Builds a panel that lists the stage scene's text boxes and passes clicks on to LiveTextBoxes.
 * The constructor lays out the parts that stay for the panel's life (header, scroll area, add
 * button) and ends with a first rebuild(), which drops the entries and makes them again from the
 * studio state. The panel connects to no change signal, so it shows new state only when rebuild()
 * is called. Its row handlers hold positions in the scene's texts, not ids, so a rebuild has to
 * follow a change of that list.
 */
#include "app/screens/live_studio/texts/live_text_side_list.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/models/live/live_text.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/widgets/clear_layout_later.h"
#include "app/widgets/desk/zq_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace {

// HexArgb writes the alpha first, the order Qt style sheets read in eight-digit colours:
// 0x80102030 becomes "#80102030". fromRgba() is needed because QColor's constructor from a plain
// QRgb ignores the alpha.
QString liveSideListHex(std::uint32_t argb)
{
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

} // namespace

LiveTextSideList::LiveTextSideList(LiveTextBoxes* boxes, QWidget* parent)
    : QFrame(parent)
    , boxes_(boxes)
{
    setObjectName(QStringLiteral("liveTextSideList"));
    setFixedWidth(LiveTextBoxes::kSideListWidth);
    const ZqColors& c = ZqColors::of(this);
    setStyleSheet(QStringLiteral("#liveTextSideList{background:%1;border-left:1px solid %2;}"
                                 "#liveTextSideList QLabel{color:%3;}")
                      .arg(liveSideListHex(c.panel), liveSideListHex(c.border), liveSideListHex(c.text)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(tr("Text boxes"), this);
    title->setStyleSheet(QStringLiteral("font-weight:700;font-size:13px;"));
    header->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("liveTextSideListClose"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(tr("Close"));
    close->setAutoRaise(true);
    // Only asks the boxes to close the list; the panel does not hide itself here. boxes_ is a
    // QPointer, so a click after the boxes are destroyed does nothing.
    connect(close, &QToolButton::clicked, this, [this] {
        if (boxes_)
            boxes_->setTextListOpen(false);
    });
    header->addWidget(close);
    layout->addLayout(header);

    auto* scroll = new QScrollArea(this);
    // The body follows the viewport's width. With the horizontal bar switched off, a row that
    // could not shrink would be cut off with no way to scroll to it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* body = new QWidget(scroll);
    entries_ = new QVBoxLayout(body);
    entries_->setContentsMargins(0, 0, 0, 0);
    entries_->setSpacing(4);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    auto* add = new ZqButton(tr("Add box"), this);
    add->setObjectName(QStringLiteral("liveTextSideListAdd"));
    add->setIcon(ZqIcon::Glyph::add);
    connect(add, &ZqButton::clicked, this, [this] {
        if (boxes_) {
            // The result is dropped, so the click does not wait for it, and the handler does not
            // refresh the list itself.
            auto adding = boxes_->addLiveText();
            Q_UNUSED(adding);
        }
    });
    layout->addWidget(add);
    // Comes last because rebuild() needs entries_ and finds the add button by its object name.
    rebuild();
}

void LiveTextSideList::rebuild()
{
    // Clearing comes before the checks, so a list whose boxes or screen are gone ends up empty
    // instead of keeping old rows.
    clearLayoutLater(entries_);
    if (!boxes_ || !boxes_->screen())
        return;
    const LiveStudioState& s = boxes_->screen()->state();
    const bool onAir = s.onAir;
    if (auto* add = findChild<ZqButton*>(QStringLiteral("liveTextSideListAdd")))
        add->setEnabled(!onAir && boxes_->canAdd());
    // The stage index is used only when the selection calls it valid. No valid stage and a stage
    // without texts both end in the same note.
    const LiveScene* stage = s.selection().stageValid ? &s.scenes().scenes[std::size_t(s.stageIdx())] : nullptr;
    if (!stage || stage->texts.empty()) {
        auto* none = new QLabel(tr("No text box yet."));
        none->setObjectName(QStringLiteral("liveTextSideListEmpty"));
        none->setAlignment(Qt::AlignCenter);
        entries_->addWidget(none);
        entries_->addStretch(1);
        return;
    }
    const ZqColors& c = ZqColors::of(this);
    for (std::size_t i = 0; i < stage->texts.size(); ++i) {
        const LiveText& t = stage->texts[i];
        // selText is an optional position in the scene's texts; without a value no row is marked.
        const bool selected = s.selText && *s.selText == int(i);
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("liveTextSideEntry"));
        row->setProperty("textId", t.id);
        row->setStyleSheet(QStringLiteral("#liveTextSideEntry{border-radius:6px;background:%1;border:1px solid %2;}")
                               .arg(liveSideListHex(selected ? c.select : c.panelHi),
                                    liveSideListHex(selected ? c.accent : c.border)));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 4, 4);
        auto* pick = new QPushButton(row);
        pick->setObjectName(QStringLiteral("liveTextSideEntryLabel"));
        pick->setText(LiveTextBoxes::sideListLabel(t, int(i)));
        pick->setFlat(true);
        // The label is cut to its words already; the row never grows past the list.
        pick->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        pick->setMinimumWidth(0);
        pick->setStyleSheet(QStringLiteral("QPushButton{text-align:left;color:%1;border:none;background:transparent;%2}")
                                .arg(liveSideListHex(c.text), selected ? QStringLiteral("font-weight:600;") : QString()));
        // A copy for the two handlers below, fixed at the time of this rebuild. After entry 0 is
        // deleted, the text once at 2 is at 1, so these rows must be replaced before they are used
        // again.
        const int index = int(i);
        connect(pick, &QPushButton::clicked, this, [this, index] {
            if (boxes_)
                boxes_->selectLiveText(index);
        });
        line->addWidget(pick, 1);
        auto* side = new ZqButton(QString(), row);
        side->setSmall(true);
        // A locked text gets a disabled lock with no handler in place of the delete button.
        // Selecting a row stays possible either way, also on air.
        if (t.locked) {
            side->setObjectName(QStringLiteral("liveTextSideEntryLock"));
            side->setIcon(ZqIcon::Glyph::lock);
            side->setToolTip(tr("Locked"));
            side->setEnabled(false);
        } else {
            side->setObjectName(QStringLiteral("liveTextSideEntryDelete"));
            side->setIcon(ZqIcon::Glyph::trash);
            side->setToolTip(tr("Delete text box"));
            side->setEnabled(!onAir);
            connect(side, &ZqButton::clicked, this, [this, index] {
                if (boxes_)
                    boxes_->deleteLiveText(index);
            });
        }
        line->addWidget(side);
        entries_->addWidget(row);
    }
    // Takes up the spare height, so a few rows stay together at the top.
    entries_->addStretch(1);
}
