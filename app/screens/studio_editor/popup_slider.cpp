/*
 * Two slider rows that map a real value onto the whole-number positions of a QSlider and back. A
 * user's drag travels from the slider through the lambda to the readout and then to onChanged,
 * while setValue moves the handle with signals blocked, so that a value set by code is not
 * reported back as a user's change.
 */
#include "app/screens/studio_editor/popup_slider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "app/utils/tolerant_clamp.h"

namespace {
// QSlider holds integers, so this sets the resolution: a range of 1 to 60 moves in steps of 0.059.
constexpr int kPopupSliderSteps = 1000;
}

PopupSlider::PopupSlider(const QString& title, double value, double min, double max, QWidget* parent,
                         const QString& suffix, int decimals)
    : QWidget(parent)
    , min_(min)
    , max_(max)
    , suffix_(suffix)
    , decimals_(decimals)
{
    setObjectName(QStringLiteral("popupSlider"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#popupSlider{background:#202020;border-radius:12px;} QLabel{color:white;}"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 6, 6);
    auto* name = new QLabel(title, this);
    // Short names line the sliders up; a longer one ("Start delay") is shown whole.
    name->setFixedWidth(std::max(56, name->sizeHint().width()));
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, kPopupSliderSteps);
    readout_ = new QLabel(this);
    readout_->setFixedWidth(52);
    readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("⌄"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    close->setStyleSheet(QStringLiteral("color:white;font-size:16px;"));
    row->addWidget(name);
    row->addWidget(slider_, 1);
    row->addWidget(readout_);
    row->addWidget(close);
    setValue(value);
    // Position 750 on a range of -180 to 180 gives -180 + 360 * 0.75 = 90. The readout is updated
    // before the callback, so a callback that calls setValue has the last word on what is shown.
    connect(slider_, &QSlider::valueChanged, this, [this](int pos) {
        const double v = min_ + (max_ - min_) * pos / kPopupSliderSteps;
        showValue(v);
        if (onChanged)
            onChanged(v);
    });
    connect(close, &QToolButton::clicked, this, [this] {
        if (onClose)
            onClose();
    });
}

void PopupSlider::setValue(double value)
{
    // Only the handle uses the limited value; the readout below shows the value as given.
    const double v = tolerantClamp(value, min_, max_);
    // Without the blocker, a setValue made inside onChanged would enter the same handler again.
    const QSignalBlocker block(slider_);
    // On a range of 1 to 60, 30.5 lands on position 500. min_ and max_ must differ, since their
    // distance is the divisor.
    slider_->setValue(int(std::lround((v - min_) / (max_ - min_) * kPopupSliderSteps)));
    showValue(value);
}

// Computed from the handle, so it is rounded to the nearest step: 0.25 set on a range of 0.05 to
// 1.0 sits at position 211 and reads back as about 0.2505.
double PopupSlider::value() const
{
    return min_ + (max_ - min_) * slider_->value() / kPopupSliderSteps;
}

void PopupSlider::showValue(double v)
{
    // With no decimals, 89.6 and the suffix "°" read "90°".
    readout_->setText(decimals_ == 0 ? QStringLiteral("%1%2").arg(qRound(v)).arg(suffix_)
                                     : QStringLiteral("%1%2").arg(v, 0, 'f', decimals_).arg(suffix_));
}

PercentSlider::PercentSlider(const QString& label, double value, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(label, this);
    name->setFixedWidth(72);
    name->setStyleSheet(QStringLiteral("color:white;"));
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, kPopupSliderSteps);
    readout_ = new QLabel(this);
    readout_->setFixedWidth(40);
    readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    readout_->setStyleSheet(QStringLiteral("color:white;"));
    row->addWidget(name);
    row->addWidget(slider_, 1);
    row->addWidget(readout_);
    setValue(value);
    // The callback gets the finer value: position 254 passes on 0.254 while the readout says 25%.
    connect(slider_, &QSlider::valueChanged, this, [this](int pos) {
        const double v = double(pos) / kPopupSliderSteps;
        readout_->setText(QStringLiteral("%1%").arg(qRound(v * 100)));
        if (onChanged)
            onChanged(v);
    });
}

void PercentSlider::setValue(double value)
{
    const QSignalBlocker block(slider_);
    slider_->setValue(int(std::lround(tolerantClamp(value, 0.0, 1.0) * kPopupSliderSteps)));
    // Uses the value before limiting, so 1.2 reads 120% with the handle at its right end.
    readout_->setText(QStringLiteral("%1%").arg(qRound(value * 100)));
}
