#include "app/widgets/desk/gain_control.h"

#include "app/services/live/live_poll_clock.h"
#include "app/utils/tolerant_clamp.h"

#include <QBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

// The one-shot report timer: a poll-clock ticker dropped after its first tick, so tests
// move it with their virtual clock.
struct GainControl::OneShot {
    std::unique_ptr<LivePollClock::Ticker> ticker;
};

GainControl::GainControl(Qt::Orientation orientation, double value, double maximum, QWidget* parent)
    : QWidget(parent)
    , follow_(value)
    , maximum_(maximum > 0 ? maximum : 2.0)
    , slider_(new QSlider(orientation, this))
    , readout_(new QLabel(this))
{
    auto* box = new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(4);
    box->addWidget(slider_, 1);
    readout_->setObjectName(QStringLiteral("gainReadout"));
    readout_->setFixedWidth(34);
    readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->addWidget(readout_);
    slider_->setRange(0, int(std::lround(maximum_ * kSteps)));
    showGain(follow_.shown);
    connect(slider_, &QSlider::valueChanged, this, [this](int step) {
        // Only the user's drag reports; a value the owner sets comes back blocked.
        if (slider_->isSliderDown())
            push(step / double(kSteps));
    });
    connect(slider_, &QSlider::sliderMoved, this, [this](int step) {
        push(step / double(kSteps));
        emit dragged(step / double(kSteps));
    });
    connect(slider_, &QSlider::sliderReleased, this, [this] { flush(slider_->value() / double(kSteps)); });
}

GainControl::~GainControl()
{
    // A report still waiting is not sent once the control is gone.
    timer_.reset();
    pending_.reset();
}

QString GainControl::percentText(double gain)
{
    const double safe = std::isfinite(gain) ? gain : 0.0;
    return QString::number(std::lround(safe * 100)) + QLatin1Char('%');
}

QString GainControl::readout() const
{
    return percentText(follow_.shown);
}

void GainControl::setValue(double value)
{
    follow_.update(value);
    if (!follow_.dragging && !slider_->isSliderDown())
        showGain(follow_.shown);
}

void GainControl::showGain(double value)
{
    const QSignalBlocker quiet(slider_);
    slider_->setValue(int(std::lround(tolerantClamp(value, 0.0, maximum_) * kSteps)));
    readout_->setText(percentText(value));
}

void GainControl::push(double gain)
{
    follow_.dragStep(gain);
    readout_->setText(percentText(gain));
    pending_ = gain;
    if (timer_)
        return;
    timer_ = std::make_unique<OneShot>();
    timer_->ticker = LivePollClock::every(kReportMs, [this] { fire(); });
}

void GainControl::fire()
{
    // Dropping the ticker inside its own tick is deferred to after it returns.
    auto done = std::move(timer_);
    QMetaObject::invokeMethod(this, [done = std::shared_ptr<OneShot>(std::move(done))] {}, Qt::QueuedConnection);
    if (!pending_)
        return;
    const double gain = *pending_;
    pending_.reset();
    emit reported(gain);
}

void GainControl::flush(double gain)
{
    timer_.reset();
    pending_.reset();
    follow_.release(gain);
    readout_->setText(percentText(gain));
    emit reported(gain);
    emit finished(gain);
    emit released(gain);
}
