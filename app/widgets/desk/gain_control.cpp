#include "app/widgets/desk/gain_control.h"

#include "app/config/zq_colors.h"
#include "app/services/live/live_poll_clock.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_text.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

// The one-shot report timer: a poll-clock ticker dropped after its first tick, so tests
// move it with their virtual clock.
struct GainControl::OneShot {
    std::unique_ptr<LivePollClock::Ticker> ticker;
};

namespace {

// The row's leading 14 px loudspeaker, in the desk's muted ink of the look in force.
class GainSpeakerIcon : public QWidget {
public:
    explicit GainSpeakerIcon(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("gainSpeaker"));
        setFixedWidth(kGainSpeakerSize);
    }
    static constexpr int kGainSpeakerSize = 14;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        ZqIcon(ZqIcon::Glyph::speaker)
            .paint(p, QRectF(rect()), kGainSpeakerSize, ZqText::color(ZqColors::of(this).textMuted));
    }
};

// A label before the slider ("Volume"), in the kit's label style of the look in force.
class GainLeadingLabel : public QWidget {
public:
    GainLeadingLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text)
    {
        setObjectName(QStringLiteral("gainLabel"));
        setAccessibleName(text);
        setFixedWidth(QFontMetrics(ZqText::label(ZqColors::of(parent)).font).horizontalAdvance(text) + 4);
    }
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ZqTextStyle style = ZqText::label(ZqColors::of(this));
        QPainter p(this);
        p.setFont(style.font);
        p.setPen(style.color);
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }

private:
    QString text_;
};

// The percentage in the kit's value ink of the look in force, whatever ground the owner
// puts the control on (the plain label's ink is the app's, unreadable on the dark desk).
class GainReadoutLabel : public QLabel {
public:
    explicit GainReadoutLabel(QWidget* parent) : QLabel(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(ZqText::value(ZqColors::of(this)).color);
        p.drawText(contentsRect(), int(alignment()), text());
    }
};

} // namespace

GainControl::GainControl(Qt::Orientation orientation, double value, double maximum, QWidget* parent)
    : QWidget(parent)
    , follow_(value)
    , maximum_(maximum > 0 ? maximum : 2.0)
    , slider_(new QSlider(orientation, this))
    , readout_(new GainReadoutLabel(this))
{
    auto* box = new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(4);
    box->addWidget(new GainSpeakerIcon(this));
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

void GainControl::setLeadingLabel(const QString& text)
{
    // After the loudspeaker, before the slider.
    static_cast<QBoxLayout*>(layout())->insertWidget(1, new GainLeadingLabel(text, this));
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
