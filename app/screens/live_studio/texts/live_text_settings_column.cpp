/*
 * Shows the side column that edits one text box: its background plate and its line mode. A rebuild
 * clears the body and creates the controls afresh from the text whose settings are open, so the
 * widgets hold no settings of their own. Controls pass the text's id to LiveTextBoxes, which makes
 * the change. While the opacity slider is held, rebuilds are turned away so that it is not
 * destroyed under the pointer. Plate and line controls are disabled on air, while closing stays
 * possible.
 */
#include "app/screens/live_studio/texts/live_text_settings_column.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_text.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/widgets/clear_layout_later.h"
#include "app/widgets/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace {

// Opaque ARGB values. Only the lower 24 bits decide which swatch is marked as current; the alpha
// byte belongs to the slider.
constexpr std::uint32_t kLivePlateSwatches[] = {0xFF000000, 0xFFFFFFFF, 0xFFC62828, 0xFF1565C0, 0xFF2E7D32};

QString liveSettingsHex(std::uint32_t argb)
{
    // Keeps the alpha byte in front, a form Qt style sheets read: 0xFF1565C0 gives "#ff1565c0".
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

// A 28 px round swatch: a colour, the block sign (no background) or a rainbow (more).
class LivePlateSwatchButton : public QToolButton {
public:
    enum class Kind { colour, none, more };
    LivePlateSwatchButton(Kind kind, QColor colour, bool selected, QWidget* parent)
        : QToolButton(parent)
        , kind_(kind)
        , colour_(colour)
        , selected_(selected)
    {
        // The widget is 30 px square and the circle drawn in it 24 px, which leaves 3 px on each
        // side for the 2.5 px ring of a selected swatch.
        setFixedSize(30, 30);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The painting replaces the button's own, so the disabled look has to be drawn here as
        // well.
        p.setOpacity(isEnabled() ? 1.0 : 0.45);
        const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -3);
        const ZqColors& c = ZqColors::of(this);
        if (kind_ == Kind::more) {
            QConicalGradient g(r.center(), 0);
            // Seven stops, 60 degrees of hue apart. The last is 360 % 360 = 0, the same hue as the
            // first, so the circle closes without a seam.
            for (int i = 0; i <= 6; ++i)
                g.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 220, 240));
            p.setBrush(g);
        } else if (kind_ == Kind::none) {
            p.setBrush(QColor::fromRgba(c.panelHi));
        } else {
            p.setBrush(colour_);
        }
        // The ring is the only sign of selection: wider and in the accent colour when selected, a
        // thin border otherwise.
        p.setPen(QPen(QColor::fromRgba(selected_ ? c.accent : c.border), selected_ ? 2.5 : 1));
        p.drawEllipse(r);
        if (kind_ == Kind::none) {
            p.setPen(QPen(QColor::fromRgba(c.textMuted), 1.6));
            // The sign is a 12 px circle inside the 24 px one, crossed by a line from the top
            // right to the bottom left of an 8 px square.
            p.drawEllipse(r.adjusted(6, 6, -6, -6));
            p.drawLine(r.adjusted(8, 8, -8, -8).topRight(), r.adjusted(8, 8, -8, -8).bottomLeft());
        }
    }

private:
    Kind kind_;
    QColor colour_;
    bool selected_;
};

QLabel* liveSettingsCaption(const QString& text, QWidget* parent)
{
    // Capitals are applied after translation, so the translated strings can stay in normal case.
    auto* label = new QLabel(text.toUpper(), parent);
    QFont f = label->font();
    f.setPixelSize(10);
    f.setWeight(QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
    label->setFont(f);
    label->setContentsMargins(0, 0, 0, 8);
    return label;
}

} // namespace

LiveTextSettingsColumn::LiveTextSettingsColumn(LiveTextBoxes* boxes, QWidget* parent)
    : QFrame(parent)
    , boxes_(boxes)
{
    setObjectName(QStringLiteral("liveTextSettingsColumn"));
    setFixedWidth(LiveTextBoxes::kSettingsWidth);
    const ZqColors& c = ZqColors::of(this);
    // The rules select by object name, so the names set on the column and on the card must stay
    // equal to these. Colours are written into the string, and a theme change does not reach them
    // through `rebuild`.
    setStyleSheet(QStringLiteral("#liveTextSettingsColumn{background:%1;border-left:1px solid %2;}"
                                 "#liveTextSettingsColumn QLabel{color:%3;}"
                                 "#liveTextSettingsCard{border:1px solid %2;border-radius:10px;background:%4;}")
                      .arg(liveSettingsHex(c.panel), liveSettingsHex(c.border), liveSettingsHex(c.text),
                           liveSettingsHex(c.panelHi)));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // The inner widget follows the width of the viewport. With the horizontal bar off, the
    // contents have to wrap to fit the fixed column width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("liveTextSettingsInner"));
    inner->setStyleSheet(QStringLiteral("#liveTextSettingsInner{background:transparent;}"));
    body_ = new QVBoxLayout(inner);
    body_->setContentsMargins(12, 12, 12, 12);
    body_->setSpacing(6);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    // Comes last because it fills `body_`, which must exist by then.
    rebuild();
}

void LiveTextSettingsColumn::rebuild()
{
    if (dragging_)
        return;   // the slider being dragged stays; the release rebuilds
    clearLayoutLater(body_);
    // With no text open for settings, or with the boxes gone, the column is left empty.
    LiveText* t = boxes_ ? boxes_->textSettingsFor() : nullptr;
    if (!t)
        return;
    // The handlers capture the id, not the pointer: the text may have moved or been deleted by the
    // time a control is used.
    const QString id = t->id;
    // Read once per rebuild, so going on or off air shows in the controls only after the next one.
    const bool onAir = boxes_->screen()->state().onAir;
    const ZqColors& c = ZqColors::of(this);

    auto* headRow = new QWidget;
    auto* head = new QHBoxLayout(headRow);
    head->setContentsMargins(0, 0, 0, 0);
    // Places count from 0 and the title from 1, so place 0 reads "Text box 1". A negative place
    // means no number is shown.
    const int place = boxes_->stagePlace(id);
    auto* title = new QLabel(place >= 0 ? tr("Text box %1").arg(place + 1) : tr("Text box"));
    title->setObjectName(QStringLiteral("liveTextSettingsTitle"));
    title->setStyleSheet(QStringLiteral("font-weight:700;font-size:14px;"));
    head->addWidget(title, 1);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("liveTextSettingsClose"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(tr("Close"));
    close->setFixedSize(26, 26);
    close->setStyleSheet(QStringLiteral("QToolButton{border-radius:13px;border:1px solid %1;color:%2;}")
                             .arg(liveSettingsHex(c.border), liveSettingsHex(c.text)));
    connect(close, &QToolButton::clicked, this, [this] {
        // Closing only clears the id and announces the change; the column does not hide or delete
        // itself here.
        if (boxes_) {
            boxes_->textSettingsId.reset();
            emit boxes_->changed();
        }
    });
    head->addWidget(close);
    body_->addWidget(headRow);
    body_->addSpacing(6);

    body_->addWidget(liveSettingsCaption(tr("Background"), nullptr));
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("liveTextSettingsCard"));
    auto* cardBox = new QVBoxLayout(card);
    cardBox->setContentsMargins(10, 10, 10, 10);
    auto* swatches = new FlowLayout(nullptr, 6, 6);
    // Marked as current whenever the plate is off, whatever colour the text still holds.
    auto* none = new LivePlateSwatchButton(LivePlateSwatchButton::Kind::none, {}, !t->plateEnabled, card);
    none->setObjectName(QStringLiteral("liveTextPlateNone"));
    none->setToolTip(tr("No background"));
    none->setEnabled(!onAir);
    connect(none, &QToolButton::clicked, this, [this, id] { boxes_->setPlateOff(id); });
    swatches->addWidget(none);
    for (const std::uint32_t colour : kLivePlateSwatches) {
        // Alpha is masked out on both sides, so a half-transparent plate of 0x801565C0 still marks
        // the swatch 0xFF1565C0. With the plate off no colour is marked.
        const bool selected = t->plateEnabled && (std::uint32_t(t->plateColor) & 0xFFFFFFu) == (colour & 0xFFFFFFu);
        auto* swatch = new LivePlateSwatchButton(LivePlateSwatchButton::Kind::colour, QColor::fromRgba(colour), selected, card);
        swatch->setObjectName(QStringLiteral("liveTextPlateSwatch"));
        swatch->setToolTip(tr("Use this colour"));
        swatch->setEnabled(!onAir);
        // The colour is captured by value, because the loop variable is gone when the click
        // arrives.
        connect(swatch, &QToolButton::clicked, this, [this, id, colour] { boxes_->setPlateSwatch(id, colour); });
        swatches->addWidget(swatch);
    }
    // Not marked as selected in any case, so a plate colour outside the fixed swatches leaves the
    // whole row without a ring.
    auto* more = new LivePlateSwatchButton(LivePlateSwatchButton::Kind::more, {}, false, card);
    more->setObjectName(QStringLiteral("liveTextPlateMore"));
    more->setToolTip(tr("More colours"));
    more->setEnabled(!onAir);
    connect(more, &QToolButton::clicked, this, [this, id] {
        // The handler does not wait for the picking to end; it returns to the event loop at once.
        auto picking = boxes_->pickPlateColor(this, id);
        Q_UNUSED(picking);
    });
    swatches->addWidget(more);
    cardBox->addLayout(swatches);
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color:%1;").arg(liveSettingsHex(c.border)));
    cardBox->addWidget(rule);
    // The opacity row exists only while the plate is on. Turning the plate on or off therefore
    // needs a rebuild to swap the hint and the slider.
    if (!t->plateEnabled) {
        auto* hint = new QLabel(tr("No background. Pick a colour to add one."));
        hint->setObjectName(QStringLiteral("liveTextPlateHint"));
        hint->setWordWrap(true);
        hint->setStyleSheet(QStringLiteral("color:%1;font-size:11px;").arg(liveSettingsHex(c.textMuted)));
        cardBox->addWidget(hint);
    } else {
        auto* solidRow = new QHBoxLayout;
        solidRow->addWidget(new QLabel(tr("Solid")), 1);
        auto* percent = new QLabel(LiveTextBoxes::plateOpacityLabel(t->plateColor));
        percent->setObjectName(QStringLiteral("liveTextPlateOpacity"));
        solidRow->addWidget(percent);
        cardBox->addLayout(solidRow);
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setObjectName(QStringLiteral("liveTextPlateSlider"));
        slider->setRange(0, 255);
        // The top byte is the alpha: 0x80FFFFFF puts the slider at 128. The cast to unsigned keeps
        // the shift from dragging a sign bit along. The value is set before the signals are
        // connected, so filling the slider does not count as an edit.
        slider->setValue(int(std::uint32_t(t->plateColor) >> 24));
        slider->setEnabled(!onAir);
        // From here until the release `rebuild` returns early, which keeps both this slider and
        // the label it updates alive.
        connect(slider, &QSlider::sliderPressed, this, [this] { dragging_ = true; });
        connect(slider, &QSlider::valueChanged, this, [this, id, percent](int value) {
            if (!boxes_)
                return;
            boxes_->dragPlateAlpha(id, value);
            // The label is updated directly because no rebuild happens during a drag. It reads the
            // colour back from the text, so it shows what is stored and not the raw slider
            // position.
            if (const LiveText* now = boxes_->stageText(id))
                percent->setText(LiveTextBoxes::plateOpacityLabel(now->plateColor));
        });
        connect(slider, &QSlider::sliderReleased, this, [this, id] {
            // Must be lowered before the release is passed on, or a rebuild started by that call
            // would be turned away.
            dragging_ = false;
            if (boxes_)
                boxes_->releasePlateAlpha(id);
        });
        cardBox->addWidget(slider);
    }
    body_->addWidget(card);
    body_->addSpacing(10);

    body_->addWidget(liveSettingsCaption(tr("Lines"), nullptr));
    auto* toggle = new QFrame;
    toggle->setObjectName(QStringLiteral("liveTextLineMode"));
    auto* halves = new QHBoxLayout(toggle);
    halves->setContentsMargins(0, 0, 0, 0);
    halves->setSpacing(0);
    // Single comes first and so forms the left half, which the corner rounding below relies on.
    for (const bool multi : {false, true}) {
        auto* half = new QToolButton;
        half->setObjectName(multi ? QStringLiteral("liveTextLineMultiple") : QStringLiteral("liveTextLineSingle"));
        half->setText(multi ? tr("Multiple") : tr("Single"));
        half->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        half->setFixedHeight(28);
        // Checked state and colours both come from the text as it is now. A click toggles the
        // button's checked flag by itself, but the colours change only with the next rebuild.
        const bool current = t->multiline == multi;
        half->setCheckable(true);
        half->setChecked(current);
        half->setEnabled(!onAir);
        // Only the outer corners are rounded, so the two halves, with no spacing between them,
        // look like one control.
        half->setStyleSheet(QStringLiteral("QToolButton{border:1px solid %1;background:%2;color:%3;%4}")
                                .arg(liveSettingsHex(c.border), liveSettingsHex(current ? c.accent : c.panelHi),
                                     liveSettingsHex(current ? c.onAccent : c.text),
                                     multi ? QStringLiteral("border-top-right-radius:6px;border-bottom-right-radius:6px;")
                                           : QStringLiteral("border-top-left-radius:6px;border-bottom-left-radius:6px;")));
        connect(half, &QToolButton::clicked, this, [this, id, multi] {
            if (boxes_)
                boxes_->setLineMode(id, multi);
        });
        halves->addWidget(half);
    }
    body_->addWidget(toggle);
    auto* lineHint = new QLabel(t->multiline ? tr("Long words wrap onto the next line.")
                                             : tr("One line — it shrinks to fit the box."));
    lineHint->setObjectName(QStringLiteral("liveTextLineHint"));
    lineHint->setWordWrap(true);
    lineHint->setStyleSheet(QStringLiteral("color:%1;font-size:11px;").arg(liveSettingsHex(c.textMuted)));
    body_->addWidget(lineHint);
    // Takes up the spare height, so the controls stay together at the top of a tall column.
    body_->addStretch(1);
}
