/*
 * Builds a small dialog in which the length of one media item is edited as text in seconds. The
 * preset chips only rewrite the field, so the field's text is the single source of the result.
 * Save parses that text through chosenMs() and, if it holds a usable number, emits durationChosen
 * in milliseconds before the dialog closes; Cancel closes without emitting.
 */
#include "app/widgets/video_edit_panel/duration_dialog.h"

#include "app/widgets/video_edit_panel/duration_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DurationDialog::DurationDialog(qint64 durationMs, bool isImage, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("durationDialog"));
    setWindowTitle(QStringLiteral("Duration"));
    auto* col = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("<span style='color:#fb8c00'>\u23F1</span>  Duration"), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    col->addWidget(title);

    auto* fieldRow = new QHBoxLayout;
    // A length below 1 ms is replaced by 4 seconds, so the field opens with a value that can be
    // saved; 2500 ms shows as "2.5".
    field_ = new QLineEdit(secondsInput(durationMs < 1 ? 4.0 : durationMs / 1000.0), this);
    field_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    fieldRow->addWidget(field_, 1);
    fieldRow->addWidget(new QLabel(QStringLiteral("sec"), this));
    col->addLayout(fieldRow);

    auto* presets = new QHBoxLayout;
    const std::vector<double> values = isImage ? std::vector<double>{0.5, 1, 2, 3, 4, 5, 10}
                                               : std::vector<double>{2, 4, 6, 8, 10, 15};
    for (double v : values) {
        auto* chip = new QPushButton(durationLabel(v), this);
        chip->setObjectName(QStringLiteral("durationPreset"));
        // Push buttons in a dialog are auto-default, so a chip that has just been clicked would
        // take Enter for itself; with this off, Save keeps it.
        chip->setAutoDefault(false);
        chip->setStyleSheet(QStringLiteral("QPushButton { border-radius: 12px; padding: 4px 10px; }"));
        connect(chip, &QPushButton::clicked, this, [this, v] { field_->setText(secondsInput(v)); });
        presets->addWidget(chip);
    }
    presets->addStretch();
    col->addLayout(presets);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* save = new QPushButton(QStringLiteral("Save"), this);
    save->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, [this] {
        if (const auto ms = chosenMs())
            Q_EMIT durationChosen(*ms);
        accept(); // closes in every case; bad text changes nothing
    });
    actions->addWidget(cancel);
    actions->addWidget(save);
    col->addLayout(actions);
    field_->setFocus();
    // With the whole text selected, the first key typed replaces the old value.
    field_->selectAll();
}

std::optional<qint64> DurationDialog::chosenMs() const
{
    return parseSecondsInputMs(field_->text());
}
