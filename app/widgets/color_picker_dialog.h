#pragma once

#include <qcoro/qcorofwd.h>

#include <QColor>
#include <QDialog>

#include <optional>

class QLineEdit;
class SaturationValueArea;
class ColourSlider;

// Opens the colour picker over `context`; the chosen colour (with alpha), or nothing
// when the user cancels.
QCoro::Task<std::optional<QColor>> showColorPickerDialog(QWidget* context, QColor initial);

// "Pick Color": a saturation/value area with a hue slider, an alpha slider and a
// hexadecimal field (AARRGGBB, or RRGGBB for opaque colours). Side by side when the
// window is wider than tall.
class ColorPickerDialog : public QDialog {
    Q_OBJECT
public:
    ColorPickerDialog(QColor initial, bool sideBySide, QWidget* parent = nullptr);

    QColor colour() const { return colour_; }
    void setColour(const QColor& colour); // as if the user picked it

    QLineEdit* hexField() const { return hex_; }
    static QString hexOf(const QColor& colour);
    static std::optional<QColor> parseHex(const QString& text);

signals:
    void colourChanged(const QColor& colour);

private:
    void sync();

    QColor colour_;
    SaturationValueArea* area_;
    ColourSlider* hue_;
    ColourSlider* alpha_;
    QLineEdit* hex_;
    bool syncing_ = false;
};
