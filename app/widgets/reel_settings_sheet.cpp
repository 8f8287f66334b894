/*
 * Edits a reel's crossfade and, on request, one duration for all its pictures, without touching
 * the reel while open. The constructor copies the starting crossfade from the facts, the sliders
 * then update the members, and only "Apply" packs them into result_. The caller hands that result
 * to the static changes() and apply(), which work on the reel itself and share one threshold for
 * the crossfade.
 */
#include "app/widgets/reel_settings_sheet.h"

#include "app/models/image_reel_data.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Has no parent until it is added to a layout, as is the case with the labels in infoRow().
QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet("color: rgba(255,255,255,0.12);");
    return line;
}

QHBoxLayout* infoRow(const QString& label, const QString& value)
{
    auto* row = new QHBoxLayout;
    auto* l = new QLabel(label);
    l->setStyleSheet("color: #999;");
    row->addWidget(l);
    row->addStretch();
    row->addWidget(new QLabel(value));
    return row;
}

} // namespace

ReelSettingsSheet::ReelSettingsSheet(const Facts& facts, QWidget* parent)
    : QDialog(parent), crossfade_(facts.crossfadeSec)
{
    setWindowTitle("Reel Settings");
    setStyleSheet("QDialog { background: #1a1a1e; } QLabel, QCheckBox { color: #fff; }"
                  "QPushButton { color: #fff; background: #2a2a30; border-radius: 5px; padding: 6px 14px; }"
                  "QPushButton#apply { background: #2962ff; } QToolButton { color: #fff; border: none; }");
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);

    auto* title = new QHBoxLayout;
    auto* heading = new QLabel(QString::fromUtf8("\u2699  Reel Settings"));
    heading->setStyleSheet("font-size: 16px; font-weight: bold;");
    auto* close = new QToolButton;
    close->setText(QString::fromUtf8("\u2715"));
    // Closes like Cancel, so result_ stays empty.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    title->addWidget(heading);
    title->addStretch();
    title->addWidget(close);
    layout->addLayout(title);
    layout->addWidget(divider());
    layout->addLayout(infoRow("Resolution", QString::fromUtf8("%1 \u00D7 %2").arg(facts.outputWidth).arg(facts.outputHeight)));
    layout->addLayout(infoRow("Frame rate", QString::number(facts.fps) + " fps"));
    layout->addLayout(infoRow("Images", QString::number(facts.imageCount)));
    layout->addLayout(infoRow("Total duration", QString::number(facts.totalDurationSec, 'f', 1) + " s"));
    layout->addWidget(divider());

    auto* crossfadeValue = new QLabel;
    auto* crossfadeRow = new QHBoxLayout;
    crossfadeRow->addWidget(new QLabel("Crossfade"));
    crossfadeRow->addStretch();
    crossfadeRow->addWidget(crossfadeValue);
    layout->addLayout(crossfadeRow);
    auto* crossfade = new QSlider(Qt::Horizontal);
    crossfade->setRange(0, 40); // 0.05 s steps up to 2 s
    // Rounded because the division can come out just below a whole step, which a plain int() would
    // cut to the step before: 0.5 s gives position 10. The clamp keeps the position within the
    // slider's range.
    crossfade->setValue(int(std::lround(std::clamp(crossfade_, 0.0, 2.0) / 0.05)));
    // Shows the true value, not the slider's. The slider is set before its signal is connected, so
    // a crossfade between two steps, such as 0.52 s, is kept as it is until the slider is moved.
    crossfadeValue->setText(QString::number(crossfade_, 'f', 2) + " s");
    // The label belongs to this dialog as the slider does, so the captured pointer is good for as
    // long as the user can move the slider.
    connect(crossfade, &QSlider::valueChanged, this, [this, crossfadeValue](int v) {
        crossfade_ = v * 0.05;
        crossfadeValue->setText(QString::number(crossfade_, 'f', 2) + " s");
    });
    layout->addWidget(crossfade);
    auto* hint = new QLabel("0 = hard cuts, higher = smoother transitions between images");
    hint->setStyleSheet("color: #888; font-size: 11px;");
    layout->addWidget(hint);

    auto* durationRow = new QHBoxLayout;
    auto* toAll = new QCheckBox("Apply same duration to all images");
    auto* durationValue = new QLabel(QString::number(perImage_, 'f', 1) + " s");
    // A fixed width keeps the row from shifting when the text grows from "9.5 s" to "10.0 s".
    durationValue->setFixedWidth(72);
    durationValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    durationRow->addWidget(toAll, 1);
    durationRow->addWidget(durationValue);
    layout->addLayout(durationRow);
    auto* duration = new QSlider(Qt::Horizontal);
    duration->setRange(1, 30); // 0.5 s steps from 0.5 to 15 s
    // The starting 4.0 s gives position 8, and position 9 would give 4.5 s.
    duration->setValue(int(std::lround(perImage_ / 0.5)));
    // Matches applyToAll_, which starts false; ticking the box switches both together.
    duration->setEnabled(false);
    connect(toAll, &QCheckBox::toggled, this, [this, duration](bool on) {
        applyToAll_ = on;
        duration->setEnabled(on);
    });
    connect(duration, &QSlider::valueChanged, this, [this, durationValue](int v) {
        perImage_ = v * 0.5;
        durationValue->setText(QString::number(perImage_, 'f', 1) + " s");
    });
    layout->addWidget(duration);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton("Cancel");
    auto* apply = new QPushButton("Apply");
    apply->setObjectName("apply");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, [this] {
        // The duration is left out unless the box is ticked, and an empty one means that the
        // pictures keep their own. Set before accept() so that the result is there when the dialog
        // closes.
        result_ = ReelSettingsResult{crossfade_, applyToAll_ ? std::optional<double>(perImage_) : std::nullopt};
        accept();
    });
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    layout->addLayout(buttons);
}

// One slider step is 0.05 s, ten times the threshold, so a single step counts as a change while
// floating-point noise does not. A given duration counts even if every picture already has it.
bool ReelSettingsSheet::changes(const ImageReelData& reel, const ReelSettingsResult& result)
{
    return std::abs(result.crossfadeSec - reel.crossfadeSec) > 0.005 || result.perImageDurationSec.has_value();
}

// The two parts are independent: a crossfade within the threshold keeps the reel's exact stored
// value, while a given duration still overwrites that of every picture. Without pictures the loop
// does nothing.
void ReelSettingsSheet::apply(ImageReelData& reel, const ReelSettingsResult& result)
{
    if (std::abs(result.crossfadeSec - reel.crossfadeSec) > 0.005)
        reel.crossfadeSec = result.crossfadeSec;
    if (result.perImageDurationSec)
        for (ReelImage& image : reel.images)
            image.durationSec = *result.perImageDurationSec;
}
