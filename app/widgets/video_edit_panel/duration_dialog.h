#pragma once

#include <QDialog>

#include <optional>

class QLineEdit;

// The duration of one media item in seconds: a field, presets for pictures or clips,
// "Cancel" and "Save". Save reports a positive number held within 0.1 .. 3600 s in
// whole milliseconds; anything else changes nothing.
class DurationDialog : public QDialog {
    Q_OBJECT
public:
    DurationDialog(qint64 durationMs, bool isImage, QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }
    // What Save reports for the field's text now.
    std::optional<qint64> chosenMs() const;

Q_SIGNALS:
    void durationChosen(qint64 ms);

private:
    QLineEdit* field_;
};
