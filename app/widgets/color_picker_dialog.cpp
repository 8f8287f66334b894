/*
 * Edits one colour with alpha through a saturation/value area, two sliders and a hex field. The
 * custom controls hold their own positions and report mouse input through onPick; the dialog
 * builds a colour from the report, stores it, and sync() writes it back to the controls before
 * colourChanged goes out. The area's hue is the lasting copy, because a grey colour has no hue to
 * read back. The coroutine at the end opens the dialog, follows colourChanged and returns the last
 * colour if the dialog was accepted.
 */
#include "app/widgets/color_picker_dialog.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "app/utils/hex_color.h"
#include "app/widgets/dialog_style.h"

namespace {
constexpr int kPickerWidth = 300;
constexpr int kAreaRadius = 8;
} // namespace

// The saturation (x) and value (y) area for one hue.
class SaturationValueArea : public QWidget {
public:
    std::function<void(qreal s, qreal v)> onPick;
    qreal hue = 0, sat = 1, val = 1;

    SaturationValueArea()
    {
        setFixedSize(kPickerWidth, kPickerWidth);
        setCursor(Qt::CrossCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kAreaRadius, kAreaRadius);
        p.setClipPath(clip);
        // Three layers make the area: the pure hue, white fading out to the right, and black
        // growing towards the bottom. The top left corner is therefore white, the top right the
        // pure hue and the bottom edge black.
        p.fillRect(rect(), QColor::fromHsvF(hue, 1, 1));
        QLinearGradient white(0, 0, width(), 0);
        white.setColorAt(0, Qt::white);
        white.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillRect(rect(), white);
        QLinearGradient black(0, 0, 0, height());
        black.setColorAt(0, QColor(0, 0, 0, 0));
        black.setColorAt(1, Qt::black);
        p.fillRect(rect(), black);
        p.setClipping(false);
        // Value grows upwards while y grows downwards: sat 0.5 and val 0.75 put the ring at (150,
        // 75) in the 300-pixel square.
        const QPointF at(sat * width(), (1 - val) * height());
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(QColor::fromHsvF(hue, sat, val));
        p.drawEllipse(at, 8, 8);
    }
    void mousePressEvent(QMouseEvent* e) override { pick(e->position()); }
    void mouseMoveEvent(QMouseEvent* e) override { pick(e->position()); }

private:
    // A drag goes on reporting positions outside the widget, so both results are clamped: x = 360
    // gives 1.2 and becomes 1.
    void pick(const QPointF& pos)
    {
        sat = qBound(0.0, pos.x() / width(), 1.0);
        val = qBound(0.0, 1 - pos.y() / height(), 1.0);
        if (onPick)
            onPick(sat, val);
        update();
    }
};

// A horizontal slider over a hue or alpha track whose thumb is filled with the colour.
class ColourSlider : public QWidget {
public:
    enum class Kind { hue, alpha };
    std::function<void(qreal)> onPick;
    qreal position = 0; // 0..1
    QColor thumb;
    QColor base; // alpha track colour

    explicit ColourSlider(Kind kind)
        : kind_(kind)
    {
        setFixedSize(kPickerWidth, 24);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset of 10 on each side leaves room for the thumb, radius 9 plus half its 2-pixel
        // outline, at both ends of the track. pick() uses the same inset, so change them together.
        const QRectF track(10, 6, width() - 20, height() - 12);
        QPainterPath clip;
        clip.addRoundedRect(track, track.height() / 2, track.height() / 2);
        p.setClipPath(clip);
        if (kind_ == Kind::hue) {
            QLinearGradient g(track.left(), 0, track.right(), 0);
            // Seven stops a sixth of the circle apart carry the gradient through the hues; the
            // last stays just below 1, next to the red it started from.
            for (int i = 0; i <= 6; ++i)
                g.setColorAt(i / 6.0, QColor::fromHsvF(qMin(i / 6.0, 0.9999), 1, 1));
            p.fillRect(track, g);
        } else {
            const int cell = 6;
            // x and y are multiples of the cell size, so (x + y) / cell is column plus row: x =
            // 12, y = 6 gives 3, which is odd and grey.
            for (int x = 0; x < track.width(); x += cell)
                for (int y = 0; y < track.height(); y += cell)
                    p.fillRect(QRectF(track.left() + x, track.top() + y, cell, cell),
                               ((x + y) / cell) % 2 ? QColor(0xCC, 0xCC, 0xCC) : Qt::white);
            // Both ends share the same red, green and blue, so only the opacity changes along the
            // track.
            QColor from = base, to = base;
            from.setAlphaF(0);
            to.setAlphaF(1);
            QLinearGradient g(track.left(), 0, track.right(), 0);
            g.setColorAt(0, from);
            g.setColorAt(1, to);
            p.fillRect(track, g);
        }
        p.setClipping(false);
        const QPointF at(track.left() + position * track.width(), height() / 2.0);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(thumb);
        p.drawEllipse(at, 9, 9);
    }
    void mousePressEvent(QMouseEvent* e) override { pick(e->position()); }
    void mouseMoveEvent(QMouseEvent* e) override { pick(e->position()); }

private:
    void pick(const QPointF& pos)
    {
        // The inverse of the thumb's placement: x = 80 in a width of 300 gives 70 / 280 = 0.25.
        // Clicks in the inset clamp to 0 or 1.
        position = qBound(0.0, (pos.x() - 10) / (width() - 20), 1.0);
        if (onPick)
            onPick(position);
        update();
    }
    Kind kind_;
};

QString ColorPickerDialog::hexOf(const QColor& c)
{
    // Qt writes alpha first, and mid(1) drops the leading #: opaque red gives FF0000, red with
    // alpha 128 gives 80FF0000.
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb).mid(1).toUpper();
    return c.name(QColor::HexArgb).mid(1).toUpper();
}

std::optional<QColor> ColorPickerDialog::parseHex(const QString& text)
{
    return parseHexColor(text);
}

ColorPickerDialog::ColorPickerDialog(QColor initial, bool sideBySide, QWidget* parent)
    : QDialog(parent)
    , colour_(initial.isValid() ? initial : QColor(Qt::white))
    , area_(new SaturationValueArea)
    , hue_(new ColourSlider(ColourSlider::Kind::hue))
    , alpha_(new ColourSlider(ColourSlider::Kind::alpha))
    , hex_(new QLineEdit)
{
    setObjectName(QStringLiteral("colorPickerDialog"));
    setWindowTitle(QStringLiteral("Pick Color"));
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 18, 20, 14);
    auto* title = new QLabel(QStringLiteral("Pick Color"));
    DialogStyle::makeTitle(title, 16);
    outer->addWidget(title);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget;
    auto* layout = new QBoxLayout(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(area_, 0, Qt::AlignTop);
    auto* controls = new QVBoxLayout;
    controls->setSpacing(10);
    controls->addWidget(hue_);
    controls->addWidget(alpha_);
    hex_->setObjectName(QStringLiteral("colorHexField"));
    hex_->setPlaceholderText(QStringLiteral("Hex"));
    hex_->setMaxLength(9);
    controls->addWidget(hex_);
    controls->addStretch(1);
    layout->addLayout(controls);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("colorCancel"));
    DialogStyle::makeText(cancel);
    auto* select = new QPushButton(QStringLiteral("Select"));
    select->setObjectName(QStringLiteral("colorSelect"));
    DialogStyle::makeFilled(select);
    // Return (in the hex field, say) takes the colour; without a default the first
    // button, Cancel, would answer it and drop the pick.
    cancel->setAutoDefault(false);
    select->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(select);
    outer->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(select, &QPushButton::clicked, this, &QDialog::accept);

    // The area knows no alpha, so the current one is carried over; otherwise each pick would make
    // the colour opaque.
    area_->onPick = [this](qreal s, qreal v) {
        QColor c = QColor::fromHsvF(area_->hue, s, v);
        c.setAlpha(colour_.alpha());
        setColour(c);
    };
    hue_->onPick = [this](qreal h) {
        // Stored in the area before the colour is built: at saturation 0 the colour is grey and
        // loses the hue, and sync() then keeps this one, so the slider's thumb stays where it was
        // dragged.
        area_->hue = qMin(h, 0.9999);
        QColor c = QColor::fromHsvF(area_->hue, area_->sat, area_->val);
        c.setAlpha(colour_.alpha());
        setColour(c);
    };
    alpha_->onPick = [this](qreal a) {
        QColor c = colour_;
        c.setAlphaF(a);
        setColour(c);
    };
    // textEdited comes only from the user's typing, not from setText(), so sync() cannot set this
    // off again. While syncing_ is set the field is not rewritten, which would disturb half-typed
    // text. Text that does not parse leaves the colour as it was.
    connect(hex_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (auto c = parseHex(text)) {
            colour_ = *c;
            syncing_ = true;
            sync();
            syncing_ = false;
            emit colourChanged(colour_);
        }
    });
    sync();
    const QColor hsv = colour_.toHsv();
    // A colour without a hue reports -1, which becomes 0 here.
    area_->hue = qMax(0.0, hsv.hsvHueF());
}

// The controls are brought up to date before the signal, so a listener finds them matching the new
// colour.
void ColorPickerDialog::setColour(const QColor& colour)
{
    colour_ = colour;
    sync();
    emit colourChanged(colour_);
}

void ColorPickerDialog::sync()
{
    const QColor hsv = colour_.toHsv();
    // Greys, white and black have no hue of their own. The area keeps its last one, so dragging
    // out of the grey edge returns to the same hue.
    if (hsv.hsvHueF() >= 0 && hsv.hsvSaturationF() > 0)
        area_->hue = hsv.hsvHueF();
    area_->sat = hsv.hsvSaturationF();
    area_->val = hsv.valueF();
    hue_->position = area_->hue;
    hue_->thumb = colour_;
    alpha_->position = colour_.alphaF();
    alpha_->thumb = colour_;
    QColor opaque = colour_;
    opaque.setAlpha(255);
    alpha_->base = opaque;
    if (!syncing_)
        hex_->setText(hexOf(colour_));
    area_->update();
    hue_->update();
    alpha_->update();
}

QCoro::Task<std::optional<QColor>> showColorPickerDialog(QWidget* context, QColor initial)
{
    QWidget* window = context ? context->window() : nullptr;
    // Without a context there is no window, and the dialog is stacked and has no parent.
    const bool wide = window && window->width() > window->height();
    QPointer<ColorPickerDialog> dialog = new ColorPickerDialog(initial, wide, window);
    // Starts from the dialog's colour rather than `initial`: accepting without a change emits no
    // colourChanged, and an invalid initial colour has become white.
    QColor chosen = dialog->colour();
    QObject::connect(dialog, &ColorPickerDialog::colourChanged, dialog, [&chosen](const QColor& c) { chosen = c; });
    dialog->open();
    // Deleted after the wait, never on close: the finished signal reaches this
    // coroutine through the event loop, after a close-time deletion would have run.
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    // The window owns the dialog and may have destroyed it during the wait; the guarded pointer is
    // then null.
    if (dialog)
        dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return chosen;
}
