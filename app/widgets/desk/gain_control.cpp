#include "app/widgets/desk/gain_control.h"

#include <QBoxLayout>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

GainControl::GainControl(Qt::Orientation orientation, double value, QWidget* parent)
    : QWidget(parent)
    , follow_(value)
    , slider_(new QSlider(orientation, this))
{
    auto* box = new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(slider_);
    slider_->setRange(0, 2 * kSteps);
    showGain(follow_.shown);
    connect(slider_, &QSlider::sliderMoved, this, [this](int step) {
        follow_.dragStep(step / double(kSteps));
        emit dragged(follow_.shown);
    });
    connect(slider_, &QSlider::sliderReleased, this, [this] {
        follow_.release(slider_->value() / double(kSteps));
        emit released(follow_.shown);
    });
}

void GainControl::setValue(double value)
{
    follow_.update(value);
    if (!follow_.dragging)
        showGain(follow_.shown);
}

void GainControl::showGain(double value)
{
    const QSignalBlocker quiet(slider_);
    slider_->setValue(int(std::lround(value * kSteps)));
}
