/*
 * Lets the user pick a colour by dragging in a saturation-value square and moving hue and alpha
 * sliders. The square keeps its own hue, saturation and value as fractions, while the dialog keeps
 * the resulting colour. User input flows from the square or a slider into the dialog's colour and
 * then through sync to the swatch; setColor goes the other way and fills the controls without
 * running their handlers. The static pick wraps this in a coroutine that opens the dialog, waits
 * for it to finish and has it deleted.
 */
#include "app/widgets/spectrum_color_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

SpectrumSvArea::SpectrumSvArea(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("spectrumSvArea"));
    setMinimumSize(240, 180);
    setCursor(Qt::CrossCursor);
}

// Moves the marker without calling onPick, so the dialog can push values in without getting a pick
// back. The values are stored as given; only pickAt clamps.
void SpectrumSvArea::setHsv(double hue, double saturation, double value)
{
    h_ = hue;
    s_ = saturation;
    v_ = value;
    update();
}

void SpectrumSvArea::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF r = rect();
    // Two layers give the HSV colours: white to the pure hue across, then transparent to black
    // downwards. For red at saturation 0.5 and value 0.5, the first layer gives about
    // (255,128,128) and the second halves it to (128,64,64).
    QLinearGradient across(r.topLeft(), r.topRight());
    across.setColorAt(0, Qt::white);
    across.setColorAt(1, QColor::fromHsvF(float(h_), 1, 1));
    p.fillRect(r, across);
    QLinearGradient down(r.topLeft(), r.bottomLeft());
    down.setColorAt(0, QColor(0, 0, 0, 0));
    down.setColorAt(1, Qt::black);
    p.fillRect(r, down);
    // Value grows upwards, so it is flipped for y. A white ring inside a black one stays visible
    // on light and dark colours alike.
    const QPointF at(s_ * r.width(), (1 - v_) * r.height());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(at, 7, 7);
    p.setPen(QPen(Qt::black, 1));
    p.drawEllipse(at, 8.5, 8.5);
}

void SpectrumSvArea::pickAt(QPointF pos)
{
    // A drag can leave the widget, hence the clamp; max(1, ...) avoids dividing by zero. At width
    // 240, x = 60 gives 0.25 and x = 300 gives 1.
    s_ = std::clamp(pos.x() / std::max(1, width()), 0.0, 1.0);
    v_ = std::clamp(1 - pos.y() / std::max(1, height()), 0.0, 1.0);
    update();
    if (onPick)
        onPick(s_, v_);
}

void SpectrumSvArea::mousePressEvent(QMouseEvent* e)
{
    pickAt(e->position());
}

void SpectrumSvArea::mouseMoveEvent(QMouseEvent* e)
{
    pickAt(e->position());
}

SpectrumColorDialog::SpectrumColorDialog(QColor initial, QWidget* parent)
    : QDialog(parent)
    , colour_(initial)
{
    setWindowTitle(QStringLiteral("Pick colour"));
    setObjectName(QStringLiteral("spectrumColorDialog"));
    auto* col = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Pick colour"), this);
    title->setStyleSheet(QStringLiteral("font-size:16px;font-weight:600;"));
    col->addWidget(title);
    area_ = new SpectrumSvArea(this);
    col->addWidget(area_, 1);
    const auto sliderRow = [&](const QString& name, int max) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(name, this);
        label->setFixedWidth(44);
        auto* s = new QSlider(Qt::Horizontal, this);
        s->setRange(0, max);
        row->addWidget(label);
        row->addWidget(s, 1);
        col->addLayout(row);
        return s;
    };
    hue_ = sliderRow(QStringLiteral("Hue"), 359);
    hue_->setObjectName(QStringLiteral("spectrumHue"));
    hue_->setStyleSheet(QStringLiteral("QSlider::groove:horizontal{height:12px;border-radius:6px;background:qlineargradient("
                                       "x1:0,y1:0,x2:1,y2:0,stop:0 #f00,stop:0.17 #ff0,stop:0.33 #0f0,stop:0.5 #0ff,"
                                       "stop:0.67 #00f,stop:0.83 #f0f,stop:1 #f00);}"
                                       "QSlider::handle:horizontal{background:white;border:1px solid #333;width:14px;"
                                       "margin:-3px 0;border-radius:7px;}"));
    alpha_ = sliderRow(QStringLiteral("Alpha"), 255);
    alpha_->setObjectName(QStringLiteral("spectrumAlpha"));
    swatch_ = new QWidget(this);
    swatch_->setFixedHeight(28);
    swatch_->setAttribute(Qt::WA_StyledBackground);
    col->addWidget(swatch_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    buttons->addButton(QStringLiteral("Select"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("spectrumSelect"));
    col->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Needs the square, both sliders and the swatch to exist already, and runs before the handlers
    // below are attached.
    setColor(initial);
    area_->onPick = [this](double s, double v) {
        // The alpha is passed along because fromHsvF would otherwise make the colour opaque.
        colour_ = QColor::fromHsvF(float(hue_->value() / 359.0), float(s), float(v), colour_.alphaF());
        sync();
    };
    connect(hue_, &QSlider::valueChanged, this, [this](int h) {
        // Slider position 359 becomes hue 1.0, which is red again like 0, matching both ends of
        // the painted groove.
        colour_ = QColor::fromHsvF(float(h / 359.0), float(area_->saturation()), float(area_->value()), colour_.alphaF());
        area_->setHsv(h / 359.0, area_->saturation(), area_->value());
        sync();
    });
    connect(alpha_, &QSlider::valueChanged, this, [this](int a) {
        colour_.setAlpha(a);
        sync();
    });
    resize(360, 380);
}

void SpectrumColorDialog::setColor(QColor colour)
{
    colour_ = colour;
    // hsvHueF is -1 for greys, which have no hue; they are shown at hue 0.
    const double h = std::max(0.0, double(colour.hsvHueF()));
    // Unblocked, the hue handler would replace colour_ with one rebuilt from the rounded slider
    // position and the square's previous saturation and value.
    const QSignalBlocker hb(hue_), ab(alpha_);
    hue_->setValue(int(std::lround(h * 359)));
    alpha_->setValue(colour.alpha());
    area_->setHsv(h, colour.hsvSaturationF(), colour.valueF());
    sync();
}

void SpectrumColorDialog::sync()
{
    swatch_->setStyleSheet(QStringLiteral("background:%1;border:1px solid #555;border-radius:6px;")
                               .arg(colour_.name(QColor::HexArgb)));
}

QCoro::Task<std::optional<QColor>> SpectrumColorDialog::pick(QWidget* parent, QColor initial)
{
    // The dialog is a child of parent and can be destroyed with it while this coroutine is
    // suspended, so the guarded pointer is tested again after the wait.
    QPointer<SpectrumColorDialog> dialog = new SpectrumColorDialog(initial, parent);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    const QColor colour = dialog->color();
    // Deletion is left to the event loop, as the dialog may still be delivering its finished
    // signal here.
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return colour;
}
