#pragma once
// The number field of the studio panels: shows a value with fixed decimals, commits typed
// text on Enter (or on leaving the field after typing), steps with its two small buttons,
// the arrow keys and the wheel. It reports; the panel owns the value.

#include "app/config/zq_colors.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QToolButton;

class StudioNum : public QWidget {
    Q_OBJECT
public:
    struct Range {
        double step = 0.05;
        double min = -1e9;
        double max = 1e9;
        int decimals = 2;
    };

    StudioNum(const ZqColors& colors, double value, Range range, std::function<void(double)> onChanged,
              QWidget* parent = nullptr);

    // A rebuild of the panel: the text follows unless the user is typing in the field.
    void setValue(double value);
    double value() const { return value_; }
    QLineEdit* lineEdit() const { return line_; }
    QString text() const;
    QString format(double v) const;

    // A decimal number in C notation, finite; "nan", "inf" and overflows do not parse.
    static std::optional<double> parse(const QString& text);

    void stepBy(int direction, bool tenfold);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void commit();
    void set(double number);
    QToolButton* arrowButton(Qt::ArrowType arrow, int direction);

    double value_;
    Range range_;
    std::function<void(double)> onChanged_;
    QLineEdit* line_;
};
