/*
 * Builds a row of controls that passes clicks on as signals and shows whatever playback state it
 * is given. Clicking play changes nothing in the row itself: the owner reacts to playClicked and
 * reports the new state through showPlayback. That method is the one place where the play button
 * and the clock get their content, at construction as well as later.
 */
#include "app/screens/editor_screen/preview_launch_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/screens/editor_screen/step_durations.h"

PreviewLaunchBar::PreviewLaunchBar(Model model, QWidget* parent)
    : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("previewLaunchBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    auto* preview = new QPushButton(QStringLiteral("▶  Preview"), this);
    preview->setObjectName(QStringLiteral("previewLaunchButton"));
    preview->setStyleSheet(QStringLiteral("QPushButton { border-radius: 14px; padding: 4px 14px; font-weight: bold; }"));
    connect(preview, &QPushButton::clicked, this, &PreviewLaunchBar::previewClicked);
    row->addWidget(preview);
    play_ = new QPushButton(this);
    play_->setObjectName(QStringLiteral("previewPlayButton"));
    play_->setFixedWidth(40);
    connect(play_, &QPushButton::clicked, this, &PreviewLaunchBar::playClicked);
    row->addWidget(play_);
    // Without a step number the chip is left out and the clock follows the play button directly.
    if (model_.stepNumber) {
        auto* chip = new QLabel(QStringLiteral("Step %1").arg(*model_.stepNumber), this);
        chip->setObjectName(QStringLiteral("previewStepChip"));
        chip->setStyleSheet(QStringLiteral("border: 1px solid palette(mid); border-radius: 10px; padding: 2px 10px;"));
        row->addWidget(chip);
    }
    clock_ = new QLabel(this);
    clock_->setObjectName(QStringLiteral("previewClock"));
    row->addWidget(clock_);
    // The stretch takes the spare width, keeping the controls together on the left.
    row->addStretch(1);
    // Has to come after play_ and clock_ are created, because showPlayback uses both without a
    // check.
    showPlayback(model_.playing, model_.positionSec, model_.busy);
}

void PreviewLaunchBar::showPlayback(bool playing, double positionSec, bool busy)
{
    // Length and step number stay as given to the constructor; a different one needs a new bar.
    model_.playing = playing;
    model_.positionSec = positionSec;
    model_.busy = busy;
    play_->setText(playing ? QStringLiteral("■") : QStringLiteral("▶"));
    play_->setToolTip(playing ? QStringLiteral("Stop") : QStringLiteral("Play"));
    const QString length = StepDurations::formatDuration(model_.lengthSec);
    // The position in whole seconds, so the readout does not jump between units.
    const int whole = positionSec > 0 ? int(positionSec) : 0;
    // Both parts are padded to two digits: 65.9 seconds show as "01:05". There is no hours part,
    // so 3700 seconds show as "61:40".
    const QString position = QStringLiteral("%1:%2").arg(whole / 60, 2, 10, QLatin1Char('0')).arg(whole % 60, 2, 10, QLatin1Char('0'));
    clock_->setText(playing ? QStringLiteral("⏱  %1 / %2").arg(position, length) : QStringLiteral("⏱  ") + length);
    // While playing, the button stays enabled even when busy, so that the sound can still be
    // stopped.
    play_->setEnabled(!busy || playing);
}
