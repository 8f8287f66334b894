/*
 * Lays out the full screen typing view: a button bar, a sketch of the stage, the editor of the
 * selected text and a side list that floats over them. The buttons and the panel's callbacks call
 * LiveTextBoxes rather than change the view, and its `changed` signal brings the view up to date
 * through rebuild(). That refreshes the buttons, list and sketch each time, but replaces the text
 * panel only when the selected box or its line mode differs, so typing is not interrupted by its
 * own changes.
 */
#include "app/screens/live_studio/texts/live_text_full_screen_view.h"

#include "app/screens/live_studio/base/desk_kit.h"

#include "app/screens/live_studio/texts/live_move_bar.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/models/live/live_text.h"
#include "app/models/template_input.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/screens/live_studio/texts/live_text_side_list.h"
#include "app/screens/live_studio/texts/live_text_var_chip.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/text_edit_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace {

// Gives "#aarrggbb", the order Qt reads back in a style sheet: 0xFF1E293B becomes "#ff1e293b".
QString liveFullHex(std::uint32_t argb)
{
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

// The stage as the desk sketches it while typing: the output frame with the stage
// scene's text boxes in place, the selected one outlined.
class LiveTextStageSketch : public QWidget {
public:
    explicit LiveTextStageSketch(LiveTextBoxes* boxes, QWidget* parent)
        : QWidget(parent)
        , boxes_(boxes)
    {
        setObjectName(QStringLiteral("liveTextStage"));
        setMinimumHeight(80);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!boxes_ || !boxes_->screen())
            return;
        const LiveStudioState& s = boxes_->screen()->state();
        const double w = s.outW();
        const double h = s.outH();
        // Fitted into the width less 16 px and the height less 8 px.
        const QSizeF room(width() - 16.0, height() - 8.0);
        const double scale = std::min(room.width() / w, room.height() / h);
        // Centred across, 4 px from the top. A widget of 816 x 368 with a 1920 x 1080 output has
        // room for 800 x 360, so the scale is 1/3 and the frame is 640 x 360 at x = 88.
        const QRectF frame(QPointF((width() - w * scale) / 2, 4), QSizeF(w * scale, h * scale));
        p.fillRect(frame, QColor(0x20, 0x24, 0x2c));
        p.setPen(QColor(0x3a, 0x40, 0x4c));
        p.drawRect(frame);
        // stageIdx is used as an index only after stageValid is checked; without a valid stage
        // scene the empty frame is all that is drawn.
        const LiveScene* stage = s.selection().stageValid ? &s.scenes().scenes[std::size_t(s.stageIdx())] : nullptr;
        if (!stage)
            return;
        const ZqColors& c = ZqColors::of(this);
        for (std::size_t i = 0; i < stage->texts.size(); ++i) {
            const LiveText& t = stage->texts[i];
            // Position and size are fractions of the output frame, so they hold at any scale: x =
            // 0.1 in a 640 px frame starting at 88 lands at 152.
            const QRectF box(frame.x() + t.x * frame.width(), frame.y() + t.y * frame.height(), t.boxW * frame.width(),
                             t.boxH * frame.height());
            if (t.plateEnabled)
                p.fillRect(box, QColor::fromRgba(quint32(t.plateColor)));
            // The typed items are drawn only when there are no engine lines.
            const QStringList lines = t.engineLines.isEmpty() ? t.items : t.engineLines;
            // fontFamily may be a comma-separated list; only its first name is used.
            QFont f(t.fontFamily.section(QLatin1Char(','), 0, 0).trimmed());
            f.setBold(true);
            // The size is a fraction of the frame's height, at least 6 px: 0.05 of 360 gives 18,
            // while 0.01 gives 3 and is raised to 6. QFont also needs a pixel size above zero.
            f.setPixelSize(std::max(6, int(t.sizeFrac * frame.height())));
            p.setFont(f);
            p.setPen(QColor::fromRgba(quint32(t.color)));
            const int align = t.align == 0 ? Qt::AlignLeft : t.align == 2 ? Qt::AlignRight : Qt::AlignHCenter;
            p.drawText(box, align | Qt::AlignVCenter | (t.multiline ? Qt::TextWordWrap : 0),
                       lines.join(QLatin1Char('\n')));
            // selText is an index into the stage scene's texts, not an id, so it must be compared
            // with the loop position.
            const bool selected = s.selText && *s.selText == int(i);
            p.setPen(QPen(QColor::fromRgba(selected ? c.accent : 0x66FFFFFF), selected ? 2 : 1,
                          selected ? Qt::SolidLine : Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(box);
        }
    }

private:
    QPointer<LiveTextBoxes> boxes_;
};

} // namespace

LiveTextFullScreenView::LiveTextFullScreenView(LiveTextBoxes* boxes, QWidget* parent)
    : QWidget(parent)
    , boxes_(boxes)
{
    setObjectName(QStringLiteral("liveTextFullScreen"));
    const ZqColors& c = ZqColors::of(this);
    // A plain child widget paints no background of its own; this and the palette below keep what
    // lies behind from showing through.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(c.bg));
    pal.setColor(QPalette::WindowText, QColor::fromRgba(c.text));
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    auto* bar = new QHBoxLayout;
    auto* exit = new ZqButton(QString(), this);
    exit->setObjectName(QStringLiteral("liveTextExitFullScreen"));
    exit->setIcon(ZqIcon::Glyph::close);
    exit->setToolTip(tr("Exit full screen"));
    connect(exit, &ZqButton::clicked, this, [this] {
        if (boxes_)
            boxes_->toggleFullScreenTyping();
    });
    bar->addWidget(exit);
    auto* title = new QLabel(tr("Text"), this);
    title->setStyleSheet(QStringLiteral("font-weight:700;font-size:15px;color:%1;").arg(liveFullHex(c.text)));
    bar->addWidget(title, 1);
    delete_ = new ZqButton(QString(), this);
    delete_->setObjectName(QStringLiteral("liveTextDeleteSelected"));
    delete_->setIcon(ZqIcon::Glyph::trash);
    delete_->setDanger(true);
    delete_->setToolTip(tr("Delete text box"));
    connect(delete_, &ZqButton::clicked, this, [this] {
        // Checked at the moment of the click, because the selection can change after the button
        // was last refreshed.
        if (boxes_ && boxes_->screen() && boxes_->screen()->state().selText)
            boxes_->deleteLiveText(*boxes_->screen()->state().selText);
    });
    bar->addWidget(delete_);
    add_ = new ZqButton(tr("Box"), this);
    add_->setObjectName(QStringLiteral("liveTextAddBox"));
    add_->setIcon(ZqIcon::Glyph::add);
    connect(add_, &ZqButton::clicked, this, [this] {
        if (boxes_) {
            // The coroutine runs on after this Task object is dropped; nothing here waits for it
            // to end.
            auto adding = boxes_->addLiveText();
            Q_UNUSED(adding);
        }
    });
    bar->addWidget(add_);
    list_ = new ZqButton(QString(), this);
    list_->setObjectName(QStringLiteral("liveTextListToggle"));
    list_->setIcon(ZqIcon::Glyph::layers);
    list_->setToolTip(tr("Text boxes"));
    connect(list_, &ZqButton::clicked, this, [this] {
        if (boxes_)
            boxes_->setTextListOpen(!boxes_->textListOpen);
    });
    bar->addWidget(list_);
    layout->addLayout(bar);

    stage_ = new LiveTextStageSketch(boxes, this);
    layout->addWidget(stage_, 4);
    editor_ = new QWidget(this);
    editorBox_ = new QVBoxLayout(editor_);
    editorBox_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor_, 6);

    // A child of the view but not part of the layout, so it covers the other parts instead of
    // pushing them aside; placeSideList() gives it its place.
    side_ = new LiveTextSideList(boxes, this);
    side_->hide();
    connect(boxes, &LiveTextBoxes::changed, this, &LiveTextFullScreenView::rebuild);
    // Must come last: rebuild() uses the buttons, stage, editor and side list without null checks.
    rebuild();
}

// Closes the panel while it is still whole, since child widgets are deleted only later, by the
// base class.
LiveTextFullScreenView::~LiveTextFullScreenView()
{
    if (panel_)
        panel_->closePanel(false);
}

// Builds the button that switches full screen typing on and off. Returns null when the active text
// is a shape, so callers must check the result; with no active text the button is still made.
// `boxes` must not be null, as it is used at once.
QWidget* LiveTextFullScreenView::titleBarActions(LiveTextBoxes* boxes, QWidget* parent)
{
    // A shape has no words to type.
    if (const LiveText* text = boxes->activeText(); text && text->shape)
        return nullptr;
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new ZqButton(QString(), row);
    button->setObjectName(QStringLiteral("liveTextFullScreenButton"));
    button->setSmall(true);
    button->setIcon(ZqIcon::Glyph::text);
    button->setToolTip(QObject::tr("Full screen typing"));
    button->setFixedSize(24, 24);
    QPointer<LiveTextBoxes> guard(boxes);
    auto sync = [button, guard] {
        if (guard)
            button->setPrimary(guard->fullScreenTyping);
    };
    sync();
    // The button is the context object of both connections, so they end with it. The direct sync()
    // before this sets the first state, as the signal reports later changes only.
    QObject::connect(boxes, &LiveTextBoxes::changed, button, sync);
    QObject::connect(button, &ZqButton::clicked, button, [guard] {
        if (guard)
            guard->toggleFullScreenTyping();
    });
    layout->addWidget(button);
    return row;
}

void LiveTextFullScreenView::rebuild()
{
    if (!boxes_ || !boxes_->screen())
        return;
    const LiveStudioState& s = boxes_->screen()->state();
    const LiveText* selected = boxes_->activeText();
    // A locked box, or no selection, hides the button; being on air only greys it out.
    delete_->setVisible(selected && !selected->locked);
    delete_->setEnabled(!s.onAir);
    add_->setEnabled(!s.onAir && boxes_->canAdd());
    list_->setPrimary(boxes_->textListOpen);
    side_->setVisible(boxes_->textListOpen && s.selection().stageValid);
    side_->rebuild();
    placeSideList();
    rebuildEditor();
    stage_->update();
}

// The editor is in one of three states: an add button when nothing is selected, a move bar with a
// text panel, or empty when the selected text gives no input.
void LiveTextFullScreenView::rebuildEditor()
{
    const LiveText* selected = boxes_->activeText();
    // The line mode is part of the key because the auto size options below depend on it; switching
    // it must build a new panel even though the box is the same.
    const QString key = selected ? boxes_->panelKey(selected->id) + (selected->multiline ? QStringLiteral("_m") : QString())
                                 : QString();
    // The count lets the very first call through, when both keys are empty and nothing has been
    // built. The panel check makes a selected text that had no input before try again at the next
    // change.
    if (key == panelKey_ && (panel_ || !selected) && editorBox_->count() > 0)
        return;
    panelKey_ = key;
    if (panel_) {
        // The panel was built on *panelInput_, so it is closed before that is reset below.
        // deleteLater is used because this can run from inside one of the panel's own callbacks.
        panel_->closePanel(false);
        panel_->hide();
        panel_->deleteLater();
        panel_ = nullptr;
    }
    // takeAt hands over the layout item but does not delete its widget, so both are released here.
    // Hiding comes first because deleteLater waits for the event loop, and the old widget would
    // stay visible until then.
    while (QLayoutItem* item = editorBox_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    panelInput_.reset();
    if (!selected) {
        auto* add = new ZqButton(tr("Add a text box"), editor_);
        add->setObjectName(QStringLiteral("liveTextAddFirst"));
        add->setIcon(ZqIcon::Glyph::add);
        add->setPrimary(true);
        add->setEnabled(boxes_->canAdd());
        connect(add, &ZqButton::clicked, this, [this] {
            if (boxes_) {
                auto adding = boxes_->addLiveText();
                Q_UNUSED(adding);
            }
        });
        editorBox_->addStretch(1);
        editorBox_->addWidget(add, 0, Qt::AlignHCenter);
        editorBox_->addStretch(1);
        return;
    }
    // Copied for the callbacks, which outlive `selected`.
    const QString id = selected->id;
    panelInput_ = boxes_->inputForLiveText(id);
    if (!panelInput_)
        return;
    QPointer<LiveTextBoxes> boxes = boxes_;
    TextEditPanelOptions options;
    options.onClose = [boxes] {
        if (boxes)
            boxes->toggleFullScreenTyping();
    };
    options.onItemDeleted = [boxes, id](int line) {
        if (boxes)
            boxes->onLiveTextItemDeleted(id, line);
    };
    options.onDraftChanged = [boxes, id](const QString& text, std::optional<int> item) {
        if (boxes)
            boxes->onLiveTextDraftChanged(id, text, item);
    };
    if (!selected->multiline)
        options.onAutoSize = [boxes, id] {
            if (boxes)
                boxes->setAutoSize(id);
        };
    // A multiline text never shows auto size as on, even if its flag is set, which matches the
    // callback left out above.
    options.autoSize = selected->autoSize && !selected->multiline;
    options.extraTools = {new LiveTextVarChip(boxes_, id)};
    options.look = DeskKit::textPanelLook(this);
    panel_ = new TextEditPanel(*panelInput_, [boxes, id] {
        if (boxes)
            boxes->onLiveTextPanelChanged(id);
    }, options, editor_);
    panel_->setObjectName(QStringLiteral("liveTextPanel"));
    editorBox_->addWidget(new LiveMoveBar(boxes_, id, editor_));
    editorBox_->addWidget(panel_, 1);
}

// The side list is outside the layout, so nothing else moves it when the view changes size.
void LiveTextFullScreenView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeSideList();
}

// Pins the list to the right edge over the full height, and raises it so that the stage and editor
// do not cover it.
void LiveTextFullScreenView::placeSideList()
{
    side_->setGeometry(width() - LiveTextBoxes::kSideListWidth, 0, LiveTextBoxes::kSideListWidth, height());
    side_->raise();
}
