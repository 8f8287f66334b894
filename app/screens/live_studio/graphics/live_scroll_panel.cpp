/*
 * Builds the controls for the ticker being edited and writes what they change straight into the
 * fields of LiveChannelGraphics. Discrete choices go through changed(), which saves, applies and
 * signals, and that signal builds the whole panel anew from the fields. Typing and dragging avoid
 * the signal, so the control in use survives: they save or nudge at once and leave the heavier
 * apply to a timer or to the end of the gesture. The colour, font and image pickers are coroutines
 * that check, once resumed, that the panel and the graphics still exist.
 */
#include "app/screens/live_studio/graphics/live_scroll_panel.h"

#include "app/models/live/elements/channel_graphic_names.h"
#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/graphics/live_panel_parts.h"
#include "app/screens/live_studio/graphics/live_position_card.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/color_picker_dialog.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_chips.h"
#include "app/widgets/desk/zq_color_row.h"
#include "app/widgets/desk/zq_field.h"
#include "app/widgets/desk/zq_range_row.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_tag.h"
#include "app/widgets/desk/zq_tile.h"

#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
namespace live_scroll_panel_parts {

// Lets a slot that returns nothing start a coroutine. A QCoro task begins running when it is
// called and runs on after its handle is gone, so dropping the handle here does not cancel the
// picker.
template <typename T>
void detachTask(QCoro::Task<T>&& task)
{
    auto held = std::move(task);
    Q_UNUSED(held);
}

// The 40 × 24 thumbnail of the ticker's picture, fitted inside, corners of radius 4.
class ScrollThumb : public QWidget {
public:
    // The picture is loaded once, here; a path that cannot be read leaves a null image, and
    // paintEvent then stops after the backdrop.
    ScrollThumb(const QString& path, QWidget* parent)
        : QWidget(parent)
        , picture_(path)
    {
        setFixedSize(40, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 4, 4);
        p.setClipPath(clip);
        p.fillRect(rect(), QColor(0, 0, 0, 40));
        if (picture_.isNull())
            return;
        // Scales to the largest size that fits without distortion: an 80 × 40 picture becomes 40 ×
        // 20 and is drawn 2 pixels down from the top.
        const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                          fitted.height()),
                    picture_);
    }

private:
    QImage picture_;
};

} // namespace live_scroll_panel_parts
} // namespace

namespace lspp = live_scroll_panel_parts;

// Colours are ARGB with the alpha in the top byte, the form in which the fields hold them and
// QColor::fromRgba reads them.
const QList<quint32>& LiveScrollPanel::textSwatches()
{
    static const QList<quint32> list{0xFFFFFFFF, 0xFF000000, 0xFFFFEB3B, 0xFFE53935, 0xFF1E88E5, 0xFF43A047};
    return list;
}

const QList<quint32>& LiveScrollPanel::barSwatches()
{
    static const QList<quint32> list{0xFFF50000, 0xFF000000, 0x80000000, 0xFFFFFFFF, 0xFF0D47A1, 0xFF1B5E20};
    return list;
}

// The largest inset for one side. Two insets at this limit still leave 80 output pixels of bar: a
// width of 1920 gives 920 for each side. An output narrower than 80 gives 0, so the bar then has
// no insets at all.
double LiveScrollPanel::maxInset(int outW)
{
    const double w = outW > 0 ? outW : 1;
    return tolerantClamp(w / 2 - 40, 0.0, w);
}

LiveScrollPanel::LiveScrollPanel(LiveChannelGraphics* graphics, QWidget* parent)
    : QWidget(parent)
    , graphics_(graphics)
{
    setObjectName(QStringLiteral("liveScrollPanel"));
    // pickScrollColor and pickScrollFont call these through the members and return at once if one
    // is empty.
    pickColor = [](QWidget* context, QColor initial) { return showColorPickerDialog(context, initial); };
    pickFont = [](QWidget* context, QString family) { return showFontPickerSheet(context, family); };
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    // A changed signal replaces every row of the panel. A handler that runs while its control is
    // being dragged or typed in must therefore not emit it, or the control would vanish under the
    // user.
    if (graphics_)
        connect(graphics_, &LiveChannelGraphics::changed, this, &LiveScrollPanel::rebuild);
    rebuild();
}

// The edited slot is judged by scrollFields, which typing updates at once, and the other by its
// stored map. For the stored one, an index other than 1 is read as 0. Text of spaces alone counts
// as no text.
bool LiveScrollPanel::slotHasText(int index) const
{
    if (!graphics_)
        return false;
    if (index == graphics_->scrollIdx)
        return graphics_->scrollFields.text && !graphics_->scrollFields.text->trimmed().isEmpty();
    return !tickerTrimmedText(graphics_->scrolls[std::size_t(index == 1 ? 1 : 0)]).isEmpty();
}

void LiveScrollPanel::rebuild()
{
    // The first character typed builds the panel again (rows only a text has come): the
    // new field takes over the typing, with its focus and its cursor where they were, so
    // no key pressed meanwhile is lost or lands at the start.
    std::optional<int> typingAt;
    // Read before swapBody puts a new body in place of the old one. The field has either a
    // multi-line box or a single-line edit, so the cursor comes from whichever exists.
    if (auto* old = body_ ? body_->findChild<ZqField*>(QStringLiteral("liveScrollText")) : nullptr;
        old && old->hasFieldFocus())
        typingAt = old->textEdit() ? old->textEdit()->textCursor().position() : old->lineEdit()->cursorPosition();
    QVBoxLayout* col = LivePanelParts::swapBody(body_, this, column_);
    if (!graphics_ || !graphics_->screen())
        return;
    // Runs when rebuild returns, after the rows are in place, and so finds the new text field in
    // the new body. Without a focused field before the rebuild, typingAt is empty and the focus is
    // left alone.
    const auto keepTyping = qScopeGuard([this, typingAt] {
        auto* field = typingAt ? body_->findChild<ZqField*>(QStringLiteral("liveScrollText")) : nullptr;
        if (!field)
            return;
        if (QPlainTextEdit* box = field->textEdit()) {
            QTextCursor cursor = box->textCursor();
            // The character count of a document includes its closing paragraph mark, so the last
            // valid position is one less: "abc" counts 4 and ends at 3. The limit matters when the
            // new text is shorter than the old.
            cursor.setPosition(std::min(*typingAt, int(box->document()->characterCount()) - 1));
            box->setTextCursor(cursor);
            box->setFocus(Qt::OtherFocusReason);
        } else if (QLineEdit* line = field->lineEdit()) {
            line->setCursorPosition(*typingAt);
            line->setFocus(Qt::OtherFocusReason);
        }
    });
    // Records which set of rows is on display. It must be set before addText, which leaves out the
    // switches for a blank text, and typeText compares against it to see when the set has to
    // change.
    shownBlank_ = !slotHasText(graphics_->scrollIdx);
    addChoice(col);
    addText(col);
    addStyle(col);
    addImage(col);
    addDirection(col);
    addSize(col);
    auto* clear = new ZqButton(tr("Clear ticker"), body_);
    clear->setObjectName(QStringLiteral("liveScrollClear"));
    clear->setDanger(true);
    connect(clear, &QAbstractButton::clicked, this, &LiveScrollPanel::clearTicker);
    col->addWidget(clear);
    col->addStretch(1);
}

void LiveScrollPanel::addChoice(QVBoxLayout* col)
{
    // Studio mode has no switch between the tickers here; addText names the edited one in its
    // section title instead.
    if (graphics_->screen()->state().studioPc())
        return;
    const auto label = [this](int i, const QString& name) {
        // A dot after the name marks a ticker that has text, so the other slot's state can be seen
        // without switching to it.
        return slotHasText(i) ? name + QStringLiteral("  •") : name;
    };
    auto* choice = new ZqSegmented({{0, label(0, tr("Scroll 1"))}, {1, label(1, tr("Scroll 2"))}},
                                   graphics_->scrollIdx, body_);
    choice->setObjectName(QStringLiteral("liveScrollChoice"));
    connect(choice, &ZqSegmented::tapped, this, [this](const QVariant& v) {
        if (graphics_)
            graphics_->switchScrollTab(v.toInt());
    });
    col->addWidget(choice);
}

void LiveScrollPanel::addText(QVBoxLayout* col)
{
    const LiveTickerFields& f = graphics_->scrollFields;
    const bool studio = graphics_->screen()->state().studioPc();
    const QString title = !studio ? tr("Scroll text") : graphics_->scrollIdx == 1 ? tr("Scroll 2") : tr("Scroll 1");
    auto* section = new ZqSection(title, body_);
    tag_ = new ZqTag(QString(), ZqTone::neutral, section);
    section->setTrailing(tag_);
    updateTag();
    auto* field = new ZqField(3, section);
    field->setObjectName(QStringLiteral("liveScrollText"));
    field->setHint(tr("Enter scrolling text…"));
    field->setText(f.text.value_or(QString()));
    connect(field, &ZqField::edited, this, &LiveScrollPanel::typeText);
    // The focus is given up before the text is applied. A rebuild after that finds no focused
    // field and does not hand the typing on to the new one.
    connect(field, &ZqField::submitted, this, [this, field] {
        field->clearFocus();
        submitText();
    });
    section->addChild(field);
    // A blank ticker gets neither the visibility switch nor a position control. With text, studio
    // mode offers the position card of the ticker's layer, while the other mode offers the
    // per-scene switch.
    if (!shownBlank_) {
        auto* show = new ZqSwitchRow(tr("Show scroll"), f.visible, section);
        show->setObjectName(QStringLiteral("liveScrollShow"));
        show->setIcon(ZqIcon::Glyph::eye);
        connect(show, &ZqSwitchRow::toggled, this, &LiveScrollPanel::setShown);
        section->addChild(show);
        if (studio) {
            section->addChild(new LivePositionCard(
                graphics_, tickerGraphicNames(graphics_->scrollIdx).layerPosKey, true, section));
        } else {
            auto* perScene = new ZqSwitchRow(tr("Position per scene"), f.perScene, section);
            perScene->setObjectName(QStringLiteral("liveScrollPerScene"));
            perScene->setIcon(ZqIcon::Glyph::layers);
            connect(perScene, &ZqSwitchRow::toggled, this, &LiveScrollPanel::setPerScene);
            section->addChild(perScene);
        }
    }
    col->addWidget(section);
}

// Called when the text section is built and again after each edit, so the tag keeps up with typing
// without a rebuild. Blank wins over visibility: an empty ticker reads as empty even with visible
// set, and red is used only for a visible text.
void LiveScrollPanel::updateTag()
{
    if (!tag_ || !graphics_)
        return;
    const LiveTickerFields& f = graphics_->scrollFields;
    const bool blank = !slotHasText(graphics_->scrollIdx);
    tag_->setText(blank ? tr("EMPTY") : f.visible ? tr("ON") : tr("HIDDEN"));
    tag_->setTone(!blank && f.visible ? ZqTone::red : ZqTone::neutral);
}

void LiveScrollPanel::addStyle(QVBoxLayout* col)
{
    const LiveTickerFields& f = graphics_->scrollFields;
    auto* section = new ZqSection(tr("Style"), body_);
    auto* font = new ZqTile(f.font, section);
    font->setObjectName(QStringLiteral("liveScrollFont"));
    font->setSubtitle(tr("Font"));
    font->setIcon(ZqIcon::Glyph::text);
    connect(font, &ZqTile::clicked, this, [this] { lspp::detachTask(pickScrollFont()); });
    section->addChild(font);
    auto* chips = new ZqChips({{QStringLiteral("bold"), tr("Bold")}, {QStringLiteral("italic"), tr("Italic")}}, section);
    // Reads the flags from the fields on request instead of keeping a copy; a key other than
    // "bold" means italic, here and in the handler below.
    chips->setIsOn([this](const QVariant& v) {
        return graphics_ && (v.toString() == QLatin1String("bold") ? graphics_->scrollFields.bold
                                                                   : graphics_->scrollFields.italic);
    });
    connect(chips, &ZqChips::tapped, this, [this](const QVariant& v) {
        bool& flag = v.toString() == QLatin1String("bold") ? graphics_->scrollFields.bold : graphics_->scrollFields.italic;
        flag = !flag;
        changed();
    });
    section->addChild(chips);
    // One pass builds the text colour row and the next the bar colour row, with bar captured by
    // value so each handler keeps its own target. The unsigned colour is widened to 64 bits and
    // stays positive: 0xFFFFFFFF is stored as 4294967295, not as -1.
    for (const bool bar : {false, true}) {
        auto* row = LivePanelParts::colorRow(
            section, bar ? QStringLiteral("liveScrollBarColour") : QStringLiteral("liveScrollTextColour"),
            bar ? tr("Bar colour") : tr("Text colour"), bar ? barSwatches() : textSwatches(), bar ? f.bg : f.color,
            [this, bar](quint32 argb) {
                (bar ? graphics_->scrollFields.bg : graphics_->scrollFields.color) = std::int64_t(argb);
                changed();
            },
            [this, bar] { lspp::detachTask(pickScrollColor(bar)); });
        section->addChild(row);
    }
    col->addWidget(section);
}

void LiveScrollPanel::addImage(QVBoxLayout* col)
{
    const LiveTickerFields& f = graphics_->scrollFields;
    auto* section = new ZqSection(tr("Image"), body_);
    auto* tile = new ZqTile(f.img ? tr("Change image") : tr("Add an image"), section);
    tile->setObjectName(QStringLiteral("liveScrollImage"));
    tile->setIcon(ZqIcon::Glyph::image);
    if (f.img)
        tile->setTrailing(new lspp::ScrollThumb(*f.img, tile));
    connect(tile, &ZqTile::clicked, this, [this] { lspp::detachTask(pickScrollImage()); });
    section->addChild(tile);
    if (f.img) {
        // A stored place other than "end" is shown as "start", so the control has a valid choice
        // even for an unknown value.
        auto* place = new ZqSegmented({{QStringLiteral("start"), tr("Before text")}, {QStringLiteral("end"), tr("After text")}},
                                      f.imgPos == QLatin1String("end") ? QStringLiteral("end") : QStringLiteral("start"),
                                      section);
        connect(place, &ZqSegmented::tapped, this, [this](const QVariant& v) {
            graphics_->scrollFields.imgPos = v.toString();
            changed();
        });
        section->addChild(place);
        auto* remove = new ZqButton(tr("Remove image"), section);
        remove->setObjectName(QStringLiteral("liveScrollRemoveImage"));
        // Only the picture is dropped; imgPos stays and applies again when another picture is
        // chosen.
        connect(remove, &QAbstractButton::clicked, this, [this] {
            graphics_->scrollFields.img.reset();
            changed();
        });
        section->addChild(remove);
    }
    col->addWidget(section);
}

void LiveScrollPanel::addDirection(QVBoxLayout* col)
{
    auto* section = new ZqSection(tr("Direction"), body_);
    auto* dir = new ZqSegmented({{QStringLiteral("auto"), tr("Auto")},
                                 {QStringLiteral("ltr"), QStringLiteral("→")},
                                 {QStringLiteral("rtl"), QStringLiteral("←")}},
                                graphics_->scrollFields.dir, section);
    dir->setObjectName(QStringLiteral("liveScrollDirection"));
    connect(dir, &ZqSegmented::tapped, this, [this](const QVariant& v) { setDirection(v.toString()); });
    section->addChild(dir);
    col->addWidget(section);
}

// The sliders share one pattern through slider(): a move writes the field and nudges the ticker,
// and the end of the move saves. The edges row follows the same split through setEdges. None of
// them emits changed(), so the row being dragged is not rebuilt.
void LiveScrollPanel::addSize(QVBoxLayout* col)
{
    LiveChannelGraphics& g = *graphics_;
    auto* section = new ZqSection(tr("Size & position"), body_);
    section->addChild(slider(section, tr("Text size"), g.scrollFields.fontSize, 10, 60,
                             [this](double v) { graphics_->scrollFields.fontSize = v; }, true));
    section->addChild(slider(section, tr("Speed"), g.scrollFields.speed, 20, 300,
                             [this](double v) { graphics_->scrollFields.speed = v; }, false));
    section->addChild(slider(section, tr("Height"), g.scrollFields.height, 20, 120, [this](double v) {
        graphics_->scrollFields.height = v;
        // A new height can lower the highest allowed position, so the position is limited again
        // after the height is written and before slider() nudges the ticker.
        graphics_->scrollPosY = std::min(graphics_->scrollPosY, graphics_->scrollMaxPosY());
    }, true));
    auto* upDown = slider(section, tr("Up / down"), g.scrollPosY, 0, g.scrollMaxPosY(),
                          [this](double v) { graphics_->scrollPosY = v; }, false);
    upDown->setObjectName(QStringLiteral("liveScrollUpDown"));
    section->addChild(upDown);
    const int w = g.screen()->state().outW() > 0 ? g.screen()->state().outW() : 1;
    const double m = maxInset(w);
    const double start = tolerantClamp(g.scrollFields.gapL, 0.0, m);
    // The row works in distances from the left edge, so the right inset is mirrored. With a width
    // of 1920, gapL 100 and gapR 200 give handles at 100 and 1720. The lower limit w - m is 1000
    // there, and the outer max keeps the end from falling before the start.
    const double end = std::max(start, tolerantClamp(w - g.scrollFields.gapR, w - m, double(w)));
    auto* edges = new ZqRangeRow(tr("Bar edges"), 0, w, start, end, section);
    edges->setObjectName(QStringLiteral("liveScrollEdges"));
    // The handles stay where the insets can go.
    const auto follow = [this, edges, w](double s, double e, bool done) {
        // The insets are stored first and the handles then set from them, so a handle pulled too
        // far comes back: at a width of 1920, a left handle at 1000 returns to 920.
        setEdges(s, e, done);
        if (graphics_)
            edges->setValues(graphics_->scrollFields.gapL, w - graphics_->scrollFields.gapR);
    };
    connect(edges, &ZqRangeRow::changed, this, [follow](double s, double e) { follow(s, e, false); });
    // Only the end of the drag passes true, which makes setEdges save.
    connect(edges, &ZqRangeRow::changeEnd, this, [follow](double s, double e) { follow(s, e, true); });
    section->addChild(edges);
    col->addWidget(section);
}

// Builds one slider whose handler stores the value through set. With repaint true a move also
// schedules a delayed apply, as for text size and height; with false, as for speed and position,
// the nudge alone serves until the drag ends.
QWidget* LiveScrollPanel::slider(QWidget* parent, const QString& label, double value, double min, double max,
                                 std::function<void(double)> set, bool repaint)
{
    // Keeps the range from being empty: when the ticker has no room to move, a maximum of 0
    // becomes 1.
    auto* row = new ZqSliderRow(label, value, min, max > min ? max : min + 1, parent);
    row->setObjectName(QStringLiteral("liveScrollSlider:") + label);
    row->setValueText(QString::number(std::lround(row->shownValue())));
    connect(row, &ZqSliderRow::changed, this, [this, row, set, repaint](double v) {
        if (!graphics_)
            return;
        set(v);
        row->setValueText(QString::number(std::lround(v)));
        graphics_->nudgeScrollLive();
        if (repaint)
            graphics_->scheduleScrollApply(LiveChannelGraphics::kScrollResizeMs);
    });
    // The end of a move saves and applies at once. The delayed apply a move may have scheduled is
    // cancelled first, since it would only repeat the same work later.
    connect(row, &ZqSliderRow::changeEnd, this, [this] {
        if (!graphics_)
            return;
        graphics_->nudgeScrollLive(true);
        graphics_->saveScroll();
        graphics_->cancelScrollApply();
        graphics_->applyScroll();
    });
    return row;
}

// ---- What the controls do ----

void LiveScrollPanel::changed()
{
    if (!graphics_)
        return;
    // The signal comes last because it rebuilds this panel from the saved fields. That replaces
    // the control whose handler called, so a handler should not touch its own widget after this.
    graphics_->saveScroll();
    graphics_->applyScroll();
    emit graphics_->changed();
}

// Saves each edit but does not emit changed(), which would rebuild the panel on every key. Only
// crossing between blank and non-blank text asks for a rebuild, and that is queued because the
// field sending this signal would otherwise be replaced while its handler still runs.
void LiveScrollPanel::typeText(const QString& text)
{
    if (!graphics_)
        return;
    graphics_->scrollFields.text = text;
    graphics_->saveScroll();
    updateTag();
    // The rows that only a non-blank text has come or go; the field keeps its focus
    // otherwise, so the panel is built again only then.
    if (shownBlank_ != !slotHasText(graphics_->scrollIdx))
        QMetaObject::invokeMethod(this, &LiveScrollPanel::rebuild, Qt::QueuedConnection);
    // The apply waits for kScrollTypingMs instead of running directly on each key; submitText
    // cancels the wait and applies immediately.
    graphics_->scheduleScrollApply(LiveChannelGraphics::kScrollTypingMs);
}

// No save is needed here, as typeText has already saved the text at each edit.
void LiveScrollPanel::submitText()
{
    if (!graphics_)
        return;
    graphics_->cancelScrollApply();
    graphics_->applyScroll();
}

// Visibility is sent to the stream service by itself, without applyScroll, and the call is not
// waited for. The signal then rebuilds the panel, which brings the tag up to date.
void LiveScrollPanel::setShown(bool shown)
{
    if (!graphics_)
        return;
    graphics_->scrollFields.visible = shown;
    graphics_->saveScroll();
    lspp::detachTask(LiveStreamService::setScrollVisible(shown, graphics_->scrollIdx));
    emit graphics_->changed();
}

void LiveScrollPanel::setPerScene(bool perScene)
{
    if (!graphics_)
        return;
    // The position is remembered before the flag changes and applyLayerPositions runs, so
    // scrollGlobalPosY holds what stood when the switch went on. Switching off does not overwrite
    // it.
    if (perScene)
        graphics_->scrollGlobalPosY = graphics_->scrollPosY;
    graphics_->scrollFields.perScene = perScene;
    graphics_->applyLayerPositions(true);
    graphics_->saveScroll();
    emit graphics_->changed();
}

void LiveScrollPanel::setDirection(const QString& dir)
{
    if (!graphics_)
        return;
    graphics_->scrollFields.dir = dir;
    changed();
}

// Removes the text only; font, colours, size and picture stay for the next text. A delayed apply
// left over from typing is cancelled, since changed() applies the cleared ticker immediately.
void LiveScrollPanel::clearTicker()
{
    if (!graphics_)
        return;
    graphics_->scrollFields.text.reset();
    graphics_->cancelScrollApply();
    changed();
}

// Takes both edges as distances from the left and stores them as insets from either side: with a
// width of 1920, edges 300 and 1800 become gapL 300 and gapR 120. Each inset is limited to
// maxInset by itself, so the two cannot cross.
void LiveScrollPanel::setEdges(double start, double end, bool done)
{
    if (!graphics_)
        return;
    const int w = graphics_->screen()->state().outW() > 0 ? graphics_->screen()->state().outW() : 1;
    const double m = maxInset(w);
    graphics_->scrollFields.gapL = tolerantClamp(start, 0.0, m);
    graphics_->scrollFields.gapR = tolerantClamp(w - end, 0.0, m);
    graphics_->nudgeScrollLive(done);
    if (done)
        graphics_->saveScroll();
}

QCoro::Task<void> LiveScrollPanel::pickScrollColor(bool bar)
{
    if (!graphics_ || !pickColor)
        co_return;
    QPointer<LiveScrollPanel> self(this);
    const std::int64_t current = bar ? graphics_->scrollFields.bg : graphics_->scrollFields.color;
    auto picking = pickColor(this, QColor::fromRgba(quint32(current)));
    const std::optional<QColor> picked = co_await picking;
    // The panel or the graphics may have been destroyed while the dialog was open, so self is
    // tested before a member is read. An empty result means nothing was picked and leaves the
    // colour as it was.
    if (!self || !graphics_ || !picked)
        co_return;
    (bar ? graphics_->scrollFields.bg : graphics_->scrollFields.color) = std::int64_t(picked->rgba());
    changed();
}

QCoro::Task<void> LiveScrollPanel::pickScrollFont()
{
    if (!graphics_ || !pickFont)
        co_return;
    QPointer<LiveScrollPanel> self(this);
    auto picking = pickFont(this, graphics_->scrollFields.font);
    const std::optional<FontPickResult> picked = co_await picking;
    if (!self || !graphics_ || !picked || picked->family.isEmpty())
        co_return;
    graphics_->scrollFields.font = picked->family;
    // Bold and italic change only if the picker reported them; otherwise the ticker keeps its own.
    // All three values are set before one changed(), so the ticker is applied once.
    if (picked->isBold)
        graphics_->scrollFields.bold = *picked->isBold;
    if (picked->isItalic)
        graphics_->scrollFields.italic = *picked->isItalic;
    changed();
}

// The image picker belongs to the graphics, not to the panel. An empty path counts as no choice,
// like an absent one, so the current picture stays; otherwise the rebuild after changed() shows
// the new thumbnail.
QCoro::Task<void> LiveScrollPanel::pickScrollImage()
{
    if (!graphics_ || !graphics_->pickImage)
        co_return;
    QPointer<LiveScrollPanel> self(this);
    auto picking = graphics_->pickImage(this);
    const std::optional<QString> picked = co_await picking;
    if (!self || !graphics_ || !picked || picked->isEmpty())
        co_return;
    graphics_->scrollFields.img = *picked;
    changed();
}
