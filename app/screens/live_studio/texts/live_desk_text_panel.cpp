/*
 * Edits the selected text box from the side of the desk: a strip of chips picks the box, and the
 * body below shows its words, its box settings, a shape's panel or a hint. Changes go to the boxes
 * object, which announces them, and that signal or the studio's own queues one rebuild. The strip
 * is built anew each time, while the body is kept as long as bodyKey() gives the same non-blank
 * key, so typing does not replace the editor in use. Handlers hold a box's id and look the box up
 * again when they run, because a pointer to it could be stale by then.
 */
#include "app/screens/live_studio/texts/live_desk_text_panel.h"

#include "app/screens/live_studio/base/desk_kit.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/models/live/live_text.h"
#include "app/models/live/live_variable.h"
#include "app/models/template_input.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/screens/live_studio/texts/live_text_fill_section.h"
#include "app/screens/live_studio/texts/live_text_link_sync.h"
#include "app/screens/live_studio/texts/live_text_renderer.h"
#include "app/screens/live_studio/texts/live_text_source_section.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/clear_layout_later.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_color_row.h"
#include "app/widgets/desk/zq_empty.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_tile.h"
#include "app/widgets/text_edit_panel.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <qcoro/qcorotask.h>

#include <cmath>

namespace {

// Starts work that nobody waits for. A QCoro task runs from the moment it is created and carries
// on after its handle is dropped, so letting the handle go here does not cancel it.
void liveDeskTextFire(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

QString liveDeskHex(std::uint32_t argb)
{
    // Gives "#aarrggbb", a form Qt style sheets accept, so translucent theme colours keep their
    // alpha.
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

// The strip scrolls sideways by dragging with any pointer and by either wheel direction.
class LiveDeskChipStrip : public QScrollArea {
public:
    explicit LiveDeskChipStrip(QWidget* parent)
        : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The row inside keeps its own width instead of being squeezed to the viewport; without
        // this there would be nothing to scroll.
        setWidgetResizable(false);
        setFixedHeight(LiveDeskTextPanel::kStripHeight);
        QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
        QScroller::grabGesture(viewport(), QScroller::TouchGesture);
    }

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        const QPoint d = event->angleDelta();
        // The stronger axis wins, so a tilted wheel or a touchpad works as well as a plain wheel.
        // One notch down is -120, which moves the strip 60 pixels to the right; the scroll bar
        // itself stops at both ends.
        const int step = std::abs(d.x()) > std::abs(d.y()) ? d.x() : d.y();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
        // Accepted even at either end of the strip, so the wheel does not go on to scroll a
        // surrounding widget.
        event->accept();
    }
};

QToolButton* liveDeskToolChip(const QString& name, QWidget* parent)
{
    auto* chip = new QToolButton(parent);
    chip->setObjectName(name);
    chip->setFixedHeight(24);
    chip->setCursor(Qt::PointingHandCursor);
    return chip;
}

QString liveDeskChipCss(const QWidget* at, bool on)
{
    const ZqColors& c = ZqColors::of(at);
    return QStringLiteral("QToolButton{border:1px solid %1;border-radius:6px;background:%2;color:%3;padding:0 6px;}")
        .arg(liveDeskHex(on ? c.accent : c.border), liveDeskHex(on ? c.accent : c.panelHi),
             liveDeskHex(on ? c.onAccent : c.text));
}

} // namespace

LiveDeskTextPanel::LiveDeskTextPanel(LiveTextBoxes* boxes, LiveTextLinkSync* links, QWidget* parent)
    : QWidget(parent)
    , boxes_(boxes)
    , links_(links)
{
    setObjectName(QStringLiteral("liveDeskTextPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    strip_ = new QVBoxLayout;
    strip_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(strip_);
    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(body_, 1);
    // One rebuild per turn however many changes a step made; never inside them.
    const auto queueRebuild = [this] {
        if (rebuildQueued_)
            return;
        rebuildQueued_ = true;
        // The panel is the timer's context object, so a rebuild still queued when the panel is
        // destroyed is dropped with it.
        QTimer::singleShot(0, this, [this] {
            rebuildQueued_ = false;
            rebuild();
        });
    };
    if (boxes_)
        connect(boxes_, &LiveTextBoxes::changed, this, queueRebuild);
    // The selection also moves without the boxes (a shape added from the canvas, a pick on
    // the canvas); the body follows whatever is selected.
    if (boxes_ && boxes_->screen())
        connect(boxes_->screen(), &LiveStudio::studioChanged, this, queueRebuild);
    rebuild();
}

LiveDeskTextPanel::~LiveDeskTextPanel()
{
    if (typePanel_)
        typePanel_->closePanel(false);
}

// One value shared by all panels for the run of the program, starting on the type tab. It comes
// back as a reference so that callers can assign it, and the chosen tab outlasts the widgets and
// applies to the next selected box too.
bool& LiveDeskTextPanel::boxTab()
{
    static bool open = false;
    return open;
}

// On air, most controls are locked outside the studio PC mode; in that mode they stay usable while
// the programme runs.
bool LiveDeskTextPanel::frozen(const LiveStudioState& state)
{
    return state.onAir && !state.studioPc();
}

// Line breaks become spaces so that a chip stays on one line. A box without words is named by its
// place counted from one: index 0 gives "Box 1".
QString LiveDeskTextPanel::chipLabel(const LiveText& text, int place)
{
    const QString label = text.joined().trimmed().replace(QLatin1Char('\n'), QLatin1Char(' '));
    return label.isEmpty() ? tr("Box %1").arg(place + 1) : label;
}

void LiveDeskTextPanel::setPlate(LiveTextBoxes& boxes, const QString& id, std::optional<std::uint32_t> argb)
{
    LiveText* t = boxes.stageText(id);
    if (!t || !boxes.renderer())
        return;
    if (!argb) {
        // Only the flag is cleared. The stored colour and opacity stay, so switching the plate on
        // again brings back the same look.
        t->plateEnabled = false;
    } else {
        // The new colour takes over the opacity the plate had: 0x80112233 with a pick of
        // 0xFFAA0000 becomes 0x80AA0000. A fully transparent plate is made opaque, because
        // otherwise switching it on would show nothing.
        std::uint32_t alpha = std::uint32_t(t->plateColor) >> 24;
        if (alpha == 0)
            alpha = 255;
        t->plateEnabled = true;
        t->plateColor = std::int64_t((alpha << 24) | (*argb & 0x00FFFFFFu));
    }
    emit boxes.changed();
    boxes.renderer()->scheduleLiveTextRender(id, 0);
}

// The id is taken by value because the caller's string may be gone while the dialog is open. The
// boxes object comes as a reference, so after the wait only its guard is used.
QCoro::Task<void> LiveDeskTextPanel::pickTextPlateColor(LiveTextBoxes& boxes, QWidget* context, QString id)
{
    QPointer<LiveTextBoxes> guard(&boxes);
    const LiveText* t = boxes.stageText(id);
    // The place of the box is noted before the dialog opens, since the scene or project on stage
    // can change before a colour is chosen.
    const std::optional<LiveTextRef> ref = boxes.renderer() ? boxes.renderer()->refOf(id) : std::nullopt;
    if (!t || !ref || !boxes.pickColor)
        co_return;
    auto picking = boxes.pickColor(context, QColor::fromRgba(quint32(t->plateColor)));
    const std::optional<QColor> chosen = co_await picking;
    // Found again where it was: the same project, orientation and scene.
    LiveText* again = guard && guard->screen() && guard->renderer() && chosen ? guard->renderer()->find(*ref) : nullptr;
    if (!again)
        co_return;
    again->plateEnabled = true;
    // The chosen colour is stored whole with its own alpha, unlike in setPlate(), which keeps the
    // old opacity.
    again->plateColor = std::int64_t(chosen->rgba());
    emit guard->changed();
    guard->renderer()->scheduleLiveTextRender(id, 0);
}

void LiveDeskTextPanel::nudgeText(LiveTextBoxes& boxes, const QString& id, double dx, double dy)
{
    LiveText* t = boxes.stageText(id);
    LiveStudio* screen = boxes.screen();
    if (!t || !screen || !boxes.renderer())
        return;
    // Positions are fractions of the frame, and the limit of 0.98 keeps a box's origin inside it:
    // x 0.97 moved by 0.05 stops at 0.98, and a move below zero stops at 0.
    t->x = tolerantClamp(t->x + dx, 0.0, 0.98);
    t->y = tolerantClamp(t->y + dy, 0.0, 0.98);
    emit boxes.changed();
    // A negative index means the engine has no such text at the moment, so only the stored
    // position changes.
    const int index = boxes.renderer()->engineTextIndex(id);
    // A move changes no pixels of the text itself, so the engine gets the new position and no
    // render is scheduled.
    if (screen->state().stageLive() && index >= 0)
        liveDeskTextFire(LiveStreamService::updateText(index, t->x, t->y));
    screen->saveScenes();
}

// Names what the body shows, so that rebuild() can tell whether it still fits. A blank key matches
// nothing, which makes the body build afresh on each rebuild; this is the case while the box tab
// is open, as its controls show values that can change at any time.
QString LiveDeskTextPanel::bodyKey() const
{
    if (!boxes_ || !boxes_->screen())
        return {};
    const LiveStudioState& s = boxes_->screen()->state();
    const LiveText* t = boxes_->activeText();
    if (!t)
        return QStringLiteral("empty");
    // The type tab keeps its panel while the words change; anything else builds afresh.
    // A shape's panel shows that shape as it stands: another shape or an edit made
    // elsewhere (an undo) builds it afresh.
    if (t->shape)
        return QStringLiteral("shape|%1|%2|%3|%4")
            .arg(t->id, QString::fromStdString(t->shape->dump()))
            .arg(t->locked)
            .arg(t->pinned);
    // The words are left out on purpose, since a key that changed with them would replace the
    // editor at each keystroke. The line mode, the studio mode and the automatic size are in it
    // because they decide which tools the tab offers.
    if (!boxTab())
        return QStringLiteral("type|%1|%2|%3|%4|%5")
            .arg(boxes_->panelKey(t->id), t->multiline ? QStringLiteral("m") : QStringLiteral("s"))
            .arg(s.studioPc())
            .arg(frozen(s))
            .arg(t->autoSize);
    return {};
}

void LiveDeskTextPanel::rebuild()
{
    if (!boxes_ || !boxes_->screen())
        return;
    // A held slider stays; its release commits and a rebuild follows.
    for (const QSlider* slider : findChildren<QSlider*>())
        if (slider->isSliderDown())
            return;
    // The strip has no key and is renewed even when the body stays, because a label, a lock or the
    // selection may have changed.
    rebuildStrip();
    const QString key = bodyKey();
    // An empty body is tried again even under an unchanged key, which matters when a shape's panel
    // could not be built the last time.
    if (!key.isEmpty() && key == bodyKey_ && body_->count() > 0)
        return;
    bodyKey_ = key;
    rebuildBody();
}

void LiveDeskTextPanel::rebuildStrip()
{
    clearLayoutLater(strip_);
    const LiveStudioState& s = boxes_->screen()->state();
    const StudioSelection sel = s.selection();
    // The index of the stage scene may be used only when stageValid is set, so this check has to
    // come before the scene is looked up.
    if (s.studioPc() || !sel.stageValid)
        return;
    const LiveScene& scene = s.scenes().scenes[std::size_t(sel.stageIdx)];
    // With one box or none there is nothing to choose between, so no strip is shown.
    if (scene.texts.size() < 2)
        return;
    auto* strip = new LiveDeskChipStrip(this);
    strip->setObjectName(QStringLiteral("liveDeskTextStrip"));
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(4);
    for (int i = 0; i < int(scene.texts.size()); ++i) {
        const LiveText& t = scene.texts[std::size_t(i)];
        auto* chip = new QToolButton(row);
        chip->setObjectName(QStringLiteral("liveDeskTextChip"));
        const QString label = QFontMetrics(chip->font()).elidedText(chipLabel(t, i), Qt::ElideRight, kChipLabelWidth);
        // The lock is put in front after the label has been shortened, so a long label cannot push
        // it out.
        chip->setText(t.locked ? QStringLiteral("🔒 ") + label : label);
        chip->setToolTip(chipLabel(t, i));
        // The four pixels are the row's margins, two above and two below, so chip and margins fill
        // the strip's height exactly.
        chip->setFixedHeight(kStripHeight - 4);
        chip->setStyleSheet(liveDeskChipCss(this, s.selText == i));
        // The chip holds an index, not an id. That works because each change of the boxes queues a
        // new strip with fresh indexes.
        connect(chip, &QToolButton::clicked, this, [this, i] {
            if (boxes_)
                boxes_->selectLiveText(i);
        });
        line->addWidget(chip);
    }
    // The scroll area does not resize this row, so it must take its full size before it is handed
    // over.
    row->adjustSize();
    strip->setWidget(row);
    strip_->addWidget(strip);
}

// The panel is closed before the input is released, as it was built on that input. The pointers
// are cleared here so that the next type tab starts from nothing.
void LiveDeskTextPanel::dropTypePanel()
{
    if (typePanel_) {
        typePanel_->closePanel(false);
        typePanel_ = nullptr;
    }
    typeInput_.reset();
}

void LiveDeskTextPanel::rebuildBody()
{
    // The editor has to be closed before the layout that holds its card is cleared.
    dropTypePanel();
    clearLayoutLater(body_);
    const LiveStudioState& s = boxes_->screen()->state();
    const StudioSelection sel = s.selection();
    if (!sel.stageValid) {
        body_->addWidget(buildEmpty(tr("Open a scene first."), false));
        return;
    }
    const LiveScene& scene = s.scenes().scenes[std::size_t(sel.stageIdx)];
    LiveText* t = boxes_->activeText();
    if (!t) {
        // The add buttons are offered only outside the studio PC mode; there the hint stands
        // alone.
        body_->addWidget(buildEmpty(scene.texts.empty() ? tr("No text box yet.") : tr("Pick a text box."), !s.studioPc()));
        return;
    }
    if (t->shape) {
        // The callback may be unset or return null. The body then stays empty, and the next
        // rebuild asks again.
        if (QWidget* panel = shapePanel ? shapePanel(t->id, this) : nullptr)
            body_->addWidget(panel, 1);
        return;
    }
    if (boxTab()) {
        // The back row sits outside the scroll area, so the way back stays visible however far the
        // settings are scrolled.
        body_->addWidget(buildBackRow());
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("liveDeskTextBoxTab"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(buildBoxTab(*t));
        body_->addWidget(scroll, 1);
        return;
    }
    // A short side panel scrolls the type tab rather than cutting its tool rows.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("liveDeskTextTypeScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget* card = buildTypeTab(*t);
    // Together with the resizable scroll area this sets when scrolling begins: the card grows with
    // a tall panel and scrolls once the view is lower than this height.
    card->setMinimumHeight(kTypeTabMinHeight);
    scroll->setWidget(card);
    body_->addWidget(scroll, 1);
}

QWidget* LiveDeskTextPanel::buildEmpty(const QString& message, bool withAdds)
{
    auto* empty = new ZqEmpty(ZqIcon::Glyph::text, message, this);
    empty->setObjectName(QStringLiteral("liveDeskTextEmpty"));
    if (!withAdds)
        return empty;
    const bool onAir = boxes_->screen()->state().onAir;
    auto* adds = new QWidget(empty);
    adds->setFixedWidth(180);
    auto* column = new QVBoxLayout(adds);
    column->setContentsMargins(0, 0, 0, 0);
    auto* addText = new ZqButton(tr("Add a text box"), adds);
    addText->setObjectName(QStringLiteral("liveDeskTextAdd"));
    addText->setPrimary(true);
    addText->setIcon(ZqIcon::Glyph::add);
    // Boxes and shapes cannot be added from here while on air.
    addText->setEnabled(!onAir);
    connect(addText, &ZqButton::clicked, this, [this] {
        if (boxes_)
            liveDeskTextFire(boxes_->addLiveText());
    });
    column->addWidget(addText);
    auto* addShapeButton = new ZqButton(tr("Add a shape"), adds);
    addShapeButton->setObjectName(QStringLiteral("liveDeskShapeAdd"));
    addShapeButton->setEnabled(!onAir);
    connect(addShapeButton, &ZqButton::clicked, this, [this] {
        if (addShape)
            addShape();
    });
    column->addWidget(addShapeButton);
    empty->setAction(adds);
    return empty;
}

// Builds the word editor for one box. The handlers capture the id and a guarded pointer to the
// boxes, not the text reference, because the editor can outlast the place in the scene that the
// reference points to.
QWidget* LiveDeskTextPanel::buildTypeTab(LiveText& text)
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("liveDeskTextTypeTab"));
    const ZqColors& c = ZqColors::of(this);
    card->setStyleSheet(QStringLiteral("#liveDeskTextTypeTab{border:1px solid %1;border-radius:8px;background:%2;}")
                            .arg(liveDeskHex(c.border), liveDeskHex(c.panel)));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(4, 4, 4, 4);
    const QString id = text.id;
    typeInput_ = boxes_->inputForLiveText(id);
    // Without an input there is nothing to edit, and the bare card is returned so that the caller
    // still has a widget to place.
    if (!typeInput_)
        return card;
    QPointer<LiveTextBoxes> boxes = boxes_;
    TextEditPanelOptions options;
    options.onItemDeleted = [boxes, id](int line) {
        if (boxes)
            boxes->onLiveTextItemDeleted(id, line);
    };
    options.onDraftChanged = [boxes, id](const QString& typed, std::optional<int> item) {
        if (boxes)
            boxes->onLiveTextDraftChanged(id, typed, item);
    };
    // Automatic size is offered for single-line boxes only; a box with several lines gets no
    // handler for it.
    if (!text.multiline)
        options.onAutoSize = [boxes, id] {
            if (boxes)
                boxes->setAutoSize(id);
        };
    // A box may keep its automatic size flag after it was switched to several lines, and the
    // editor must then show it as off.
    options.autoSize = text.autoSize && !text.multiline;
    options.extraTools = {buildToolbarActions(text)};
    options.look = DeskKit::textPanelLook(this);
    typePanel_ = new TextEditPanel(*typeInput_, [boxes, id] {
        if (boxes)
            boxes->onLiveTextPanelChanged(id);
    }, options, card);
    // The name carries the box id and the renderer's panel generation, so editors of the same box
    // from different generations can be told apart.
    typePanel_->setObjectName(QStringLiteral("livetext_land_%1_%2").arg(id).arg(boxes_->renderer()->panelGeneration(id)));
    column->addWidget(typePanel_);
    return card;
}

// The row goes into the editor's own toolbar. In the studio PC mode one "More" chip leads to the
// settings; otherwise there is a chip for the variable and one for the background.
QWidget* LiveDeskTextPanel::buildToolbarActions(const LiveText& text)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    // Changing the tab sends no signal, so rebuild() is called directly. The box tab leaves a
    // blank stored key, which differs from any type key, so the body is built anew in both
    // directions, even for the same box.
    const auto flip = [this] {
        boxTab() = !boxTab();
        rebuild();
    };
    if (boxes_->screen()->state().studioPc()) {
        QToolButton* more = liveDeskToolChip(QStringLiteral("liveDeskTextMore"), row);
        more->setText(QStringLiteral("⚙ ") + tr("More"));
        more->setToolTip(boxTab() ? tr("Back to the text") : tr("More settings"));
        more->setStyleSheet(liveDeskChipCss(this, boxTab()));
        connect(more, &QToolButton::clicked, this, flip);
        line->addWidget(more);
        return row;
    }
    const std::optional<QString> bound = boxes_->boundVariableName(text.id);
    QToolButton* variable = liveDeskToolChip(QStringLiteral("liveDeskTextVariable"), row);
    if (bound) {
        QFont f = variable->font();
        f.setBold(true);
        variable->setFont(f);
        // Measured with the bold font the chip will use; the normal font would underestimate the
        // width and let a long name run past 70 pixels.
        variable->setText(QStringLiteral("⛁ ") + QFontMetrics(f).elidedText(*bound, Qt::ElideRight, 70));
        variable->setToolTip(tr("Variable: %1").arg(*bound));
    } else {
        variable->setText(QStringLiteral("⛁"));
        variable->setToolTip(tr("Set a variable"));
    }
    variable->setStyleSheet(liveDeskChipCss(this, bound.has_value()));
    const QString id = text.id;
    connect(variable, &QToolButton::clicked, this, [this, id] {
        if (boxes_)
            liveDeskTextFire(boxes_->pickTextVariable(this, id));
    });
    line->addWidget(variable);
    QToolButton* plate = liveDeskToolChip(QStringLiteral("liveDeskTextPlateButton"), row);
    plate->setFixedSize(28, 24);
    plate->setText(QStringLiteral("◧"));
    plate->setToolTip(tr("Background"));
    plate->setStyleSheet(liveDeskChipCss(this, boxTab()));
    connect(plate, &QToolButton::clicked, this, flip);
    line->addWidget(plate);
    return row;
}

QWidget* LiveDeskTextPanel::buildBackRow()
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("liveDeskTextBackRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* back = new QToolButton(row);
    back->setObjectName(QStringLiteral("liveDeskTextBack"));
    back->setText(QStringLiteral("←  ") + tr("Text"));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    // In the desk's ink: the app's own button ink is the app's look, not the studio's, and
    // is lost on a dark desk under a light app.
    back->setStyleSheet(QStringLiteral("QToolButton{color:%1;background:transparent;border:none;padding:2px 4px;}")
                            .arg(liveDeskHex(ZqColors::of(this).text)));
    connect(back, &QToolButton::clicked, this, [this] {
        boxTab() = false;
        rebuild();
    });
    line->addWidget(back);
    line->addStretch(1);
    auto* title = new QLabel(QStringLiteral("◧  ") + tr("Background"), row);
    line->addWidget(title);
    return row;
}

// Puts together the settings for the box and its data. The studio PC mode brings its own fill and
// source sections, and the other mode uses the simpler data tiles in place of the source section.
QWidget* LiveDeskTextPanel::buildBoxTab(LiveText& text)
{
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("liveDeskTextBoxBody"));
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(8);
    const LiveStudioState& s = boxes_->screen()->state();
    const bool studio = s.studioPc();
    // A pinned box counts as locked for the fill section, just like one the user locked.
    if (studio)
        column->addWidget(new LiveTextFillSection(boxes_, text.id, text.pinned || text.locked, inner));
    // In the studio PC mode the plate section appears only while the plate is on; otherwise it is
    // always there, since its switch is the way to turn the plate on.
    if (!studio || text.plateEnabled)
        column->addWidget(buildPlateSection(text));
    column->addWidget(buildLinesSection(text));
    column->addWidget(buildPositionSection(text));
    if (studio)
        column->addWidget(new LiveTextSourceSection(boxes_, links_, text.id, frozen(s), inner));
    else
        column->addWidget(buildDataSection(text));
    // A locked box gets no delete button at all, while going on air only disables it.
    if (!text.locked) {
        auto* remove = new ZqButton(tr("Delete text box"), inner);
        remove->setObjectName(QStringLiteral("liveDeskTextDelete"));
        remove->setDanger(true);
        remove->setIcon(ZqIcon::Glyph::trash);
        remove->setEnabled(!s.onAir);
        connect(remove, &ZqButton::clicked, this, [this] {
            if (!boxes_ || !boxes_->screen())
                return;
            // The selected index is read at the press, because earlier deletions can shift the
            // boxes after the button was built.
            if (const std::optional<int> sel = boxes_->screen()->state().selText)
                boxes_->deleteLiveText(*sel);
        });
        column->addWidget(remove);
    }
    column->addStretch(1);
    return inner;
}

QWidget* LiveDeskTextPanel::buildPlateSection(const LiveText& text)
{
    const LiveStudioState& s = boxes_->screen()->state();
    const bool isFrozen = frozen(s);
    auto* section = new ZqSection(s.studioPc() ? tr("Plate behind the words") : tr("Background"));
    section->setObjectName(QStringLiteral("liveDeskTextPlate"));
    const QString id = text.id;
    const std::uint32_t plate = std::uint32_t(text.plateColor);
    // Shows the colour without its translucence, so 0x80112233 appears as 0xFF112233. Passing this
    // to setPlate() does not make the plate opaque, as that method keeps the stored opacity.
    const std::uint32_t opaque = plate | 0xFF000000u;
    auto* on = new ZqSwitchRow(tr("Background"), text.plateEnabled, section);
    on->setObjectName(QStringLiteral("liveDeskTextPlateSwitch"));
    // The switch is locked on air in either mode, which is stricter than the colours below: they
    // stay open on air in the studio PC mode.
    on->setEnabled(!s.onAir);
    connect(on, &ZqSwitchRow::toggled, this, [this, id, opaque](bool value) {
        if (boxes_)
            setPlate(*boxes_, id, value ? std::optional<std::uint32_t>(opaque) : std::nullopt);
    });
    section->addChild(on);

    auto* colours = new ZqColorRow(QList<quint32>(std::begin(kPlateSwatches), std::end(kPlateSwatches)), section);
    colours->setObjectName(QStringLiteral("liveDeskTextPlateColours"));
    colours->setCustomSwatch(!isFrozen);
    // With the plate off no colour is marked as chosen, even though one is still stored.
    colours->setValue(text.plateEnabled ? std::optional<quint32>(opaque) : std::nullopt);
    connect(colours, &ZqColorRow::picked, this, [this, id](quint32 argb) {
        // Checked again at the press, because the studio may have gone on air since this section
        // was built.
        if (boxes_ && !frozen(boxes_->screen()->state()))
            setPlate(*boxes_, id, argb);
    });
    connect(colours, &ZqColorRow::customRequested, this, [this, id] {
        if (boxes_ && !frozen(boxes_->screen()->state()))
            liveDeskTextFire(pickTextPlateColor(*boxes_, this, id));
    });
    section->addChild(colours);

    if (text.plateEnabled) {
        // The slider runs over the alpha byte itself: 0x80 in the top byte starts it at 128.
        auto* solid = new ZqSliderRow(tr("Solid"), double(plate >> 24), 0, 255, section);
        solid->setObjectName(QStringLiteral("liveDeskTextPlateSolid"));
        solid->setValueText(LiveTextBoxes::plateOpacityLabel(text.plateColor));
        solid->setEnabled(!isFrozen);
        // The drag keeps the colour the plate had when the panel was built.
        const std::uint32_t rgb = plate & 0x00FFFFFFu;
        // During the drag only the stored colour, the label and the studio's own drawing change.
        // The text is not rendered for each step; that waits for the release.
        connect(solid, &ZqSliderRow::changed, this, [this, id, rgb, solid](double value) {
            LiveText* now = boxes_ ? boxes_->stageText(id) : nullptr;
            if (!now)
                return;
            // Rounded and limited to one byte, so that no bits spill over: 127.6 becomes 128, and
            // with a colour of 0x112233 the plate is 0x80112233.
            const auto alpha = std::uint32_t(tolerantClamp<long>(std::lround(value), 0, 255));
            now->plateColor = std::int64_t((alpha << 24) | rgb);
            solid->setValueText(LiveTextBoxes::plateOpacityLabel(now->plateColor));
            boxes_->screen()->update();
        });
        // The release schedules a single render with the final opacity, however many steps the
        // drag had.
        connect(solid, &ZqSliderRow::changeEnd, this, [this, id] {
            if (boxes_ && boxes_->renderer())
                boxes_->renderer()->scheduleLiveTextRender(id, 0);
        });
        section->addChild(solid);
    }
    return section;
}

QWidget* LiveDeskTextPanel::buildLinesSection(const LiveText& text)
{
    auto* section = new ZqSection(tr("Lines"));
    auto* lines = new ZqSegmented({{false, tr("Single")}, {true, tr("Multiple")}}, text.multiline, section);
    lines->setObjectName(QStringLiteral("liveDeskTextLines"));
    lines->setEnabled(!frozen(boxes_->screen()->state()) && !text.locked);
    const QString id = text.id;
    connect(lines, &ZqSegmented::tapped, this, [this, id](const QVariant& value) {
        LiveText* now = boxes_ ? boxes_->stageText(id) : nullptr;
        // A tap on the choice already in force does nothing, which spares the input and a render.
        if (!now || now->multiline == value.toBool())
            return;
        now->multiline = value.toBool();
        // The input was made for the former line mode. It is dropped before the change is
        // announced, so the next type tab asks for one that fits the new mode.
        boxes_->dropInput(id);
        emit boxes_->changed();
        boxes_->renderer()->scheduleLiveTextRender(id, 0);
    });
    section->addChild(lines);
    return section;
}

QWidget* LiveDeskTextPanel::buildPositionSection(const LiveText& text)
{
    auto* section = new ZqSection(tr("Position"));
    auto* grid = new QWidget(section);
    grid->setObjectName(QStringLiteral("liveDeskTextNudges"));
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(4);
    struct Nudge {
        const char* arrow;
        const char* label;
        double dx;
        double dy;
    };
    // Vertical positions grow downwards, so "Up" is the negative step. QT_TR_NOOP only marks the
    // labels for translation; the table keeps the source words.
    const Nudge nudges[] = {{"↑", QT_TR_NOOP("Up"), 0, -kNudgeStep},
                            {"↓", QT_TR_NOOP("Down"), 0, kNudgeStep},
                            {"←", QT_TR_NOOP("Left"), -kNudgeStep, 0},
                            {"→", QT_TR_NOOP("Right"), kNudgeStep, 0}};
    const bool isFrozen = frozen(boxes_->screen()->state());
    const QString id = text.id;
    for (int i = 0; i < 4; ++i) {
        const Nudge& n = nudges[i];
        auto* tile = new ZqButton(QString::fromUtf8(n.arrow) + QStringLiteral("  ") + tr(n.label), grid);
        // The name uses the untranslated label, so the upper tile is "liveDeskTextNudgeUp" in
        // whatever language the button is shown.
        tile->setObjectName(QStringLiteral("liveDeskTextNudge%1").arg(QString::fromLatin1(n.label)));
        tile->setEnabled(!isFrozen);
        // Copied so that the handler does not refer to the table, which is gone when this method
        // returns.
        const double dx = n.dx;
        const double dy = n.dy;
        connect(tile, &ZqButton::clicked, this, [this, id, dx, dy] {
            if (boxes_)
                nudgeText(*boxes_, id, dx, dy);
        });
        // Two tiles to a row: Up and Down fill the first, and index 2, Left, starts the second at
        // column 0.
        cells->addWidget(tile, i / 2, i % 2);
    }
    section->addChild(grid);
    return section;
}

QWidget* LiveDeskTextPanel::buildDataSection(const LiveText& text)
{
    auto* section = new ZqSection(tr("Data"));
    const std::optional<QString> bound = boxes_->boundVariableName(text.id);
    auto* variable = new ZqTile(bound.value_or(tr("No variable")), section);
    variable->setObjectName(QStringLiteral("liveDeskTextDataVariable"));
    variable->setIcon(ZqIcon::Glyph::inbox);
    // The tile is marked only while a variable is bound, and it opens the same picker either way,
    // so it serves for setting and for changing one.
    variable->setSelected(bound.has_value());
    const QString id = text.id;
    connect(variable, &ZqTile::clicked, this, [this, id] {
        if (boxes_)
            liveDeskTextFire(boxes_->pickTextVariable(this, id));
    });
    section->addChild(variable);
    auto* open = new ZqTile(tr("Open Characters"), section);
    open->setObjectName(QStringLiteral("liveDeskTextOpenCharacters"));
    open->setIcon(ZqIcon::Glyph::folder);
    connect(open, &ZqTile::clicked, this, [this] {
        // The callback is optional; while it is unset the tile does nothing.
        if (boxes_ && boxes_->openVariables)
            boxes_->openVariables();
    });
    section->addChild(open);
    return section;
}
