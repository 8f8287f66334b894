/*
 * Drives a horizontal slider in thousandths of a gain, with GainFollow deciding whether the thumb
 * or the owner's value is shown. A drag step emits dragged and the release emits released, both
 * with the followed gain.
 */
#include "app/widgets/desk/gain_slider.h"

#include <QBoxLayout>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

GainSlider::GainSlider(double value, QWidget* parent)
    : QWidget(parent)
    , follow_(value)
    , slider_(new QSlider(Qt::Horizontal, this))
{
    auto* box = new QBoxLayout(QBoxLayout::LeftToRight, this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(slider_);
    // Steps 0 to 2000; a gain of 1.5 sits at step 1500.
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

void GainSlider::setValue(double value)
{
    follow_.update(value);
    if (!follow_.dragging)
        showGain(follow_.shown);
}

void GainSlider::showGain(double value)
{
    // The owner's value must not come back as a valueChanged signal.
    const QSignalBlocker quiet(slider_);
    slider_->setValue(int(std::lround(value * kSteps)));
}
