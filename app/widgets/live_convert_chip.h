#pragma once
// The studio top bar's "Converting 42%" chip: shown while a high-resolution conversion
// runs and its dialog is not open; a click opens the dialog again.

#include <QAbstractButton>

#include <optional>

class LiveConvertChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit LiveConvertChip(QWidget* parent = nullptr);

    QString labelText() const;
    // Shows the chip at `progress` whatever the converter does (the kit gallery).
    void setPreview(double progress);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    int angle_ = 0;
    std::optional<double> preview_;
};
