#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/screens/template_editor_screen/editor_icons.h"

class QLabel;
class QSlider;
class QVariantAnimation;

// The small controls of the template editor's side panel and the colour text of
// template boxes ("rgba(r,g,b,a.aa)").
namespace PropControls {

// Reads "rgb(" / "rgba(" (lower case, anywhere in the text, values modulo 256) or
// "#rrggbb..." (opaque); nothing for anything else.
std::optional<QColor> parseRgba(const QString& text);
// The colour as the colour fields write it: rgba(255,0,0,1.00).
QString colourText(const QColor& colour);

// A swatch and a label; a tap opens the colour picker and `picked` gets the new colour
// text (nothing on Cancel or when the field went away meanwhile).
QWidget* colorPickerField(const QString& label, const QString& value, std::function<void(const QString&)> picked,
                          QWidget* parent = nullptr);

// A slider over [min, max] in `perUnit` positions per unit, its value held in the range,
// with `shownText` of the value at its right (first of the value as given, unclamped).
// Its QSlider is named "slider", the value label "sliderValue".
QWidget* valueSlider(const QString& label, double value, double min, double max, double perUnit,
                     std::function<QString(double)> shownText, std::function<void(double)> changed,
                     QWidget* parent = nullptr);

// A slider over [min, max] without steps (100 positions per unit), its value held in
// the range, the label at the left and the value (rounded) at the right.
QWidget* miniSlider(const QString& label, std::function<void(double)> changed, double value, double min, double max,
                    QWidget* parent = nullptr);

// A row with an icon, a label and a drawn switch whose knob slides over 150 ms; a tap
// anywhere on the row calls `tapped` (the owner flips its flag and calls setOn).
class ToggleRow : public QWidget {
    Q_OBJECT
public:
    ToggleRow(EditorIcons::Kind icon, const QString& label, bool on, std::function<void()> tapped,
              QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return on_; }
    void setTapped(std::function<void()> tapped) { tapped_ = std::move(tapped); }
    // The knob's place, 0 (left) to 1 (right).
    double knob() const { return knob_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    EditorIcons::Kind icon_;
    QLabel* iconLabel_;
    QLabel* text_;
    std::function<void()> tapped_;
    QVariantAnimation* slide_;
    bool on_;
    double knob_;
};

// A 32 x 32 square button with an 18-pixel icon, filled while active.
class StyleButton : public QWidget {
    Q_OBJECT
public:
    StyleButton(EditorIcons::Kind icon, bool active, std::function<void()> tapped, QWidget* parent = nullptr);
    void setActive(bool active);
    bool isActive() const { return active_; }
    void setTapped(std::function<void()> tapped) { tapped_ = std::move(tapped); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    EditorIcons::Kind icon_;
    bool active_;
    std::function<void()> tapped_;
};

// A compact filter chip; a tap calls `changed` with the new selected state.
QWidget* toggleChip(const QString& label, bool selected, std::function<void(bool)> changed, QWidget* parent = nullptr);

// A small bold caption over a group of controls.
QLabel* caption(const QString& text, QWidget* parent);

// A tappable row with a thin border: the icon in `colour`, the label on one line (cut
// with an ellipsis) and an upload icon at the right end.
QWidget* fileTile(const QColor& colour, EditorIcons::Kind icon, const QString& label, std::function<void()> tapped,
                  QWidget* parent = nullptr);

} // namespace PropControls
