#pragma once
// The small number field of the canvas panels: a label inside at the left, the value,
// and two stacked arrows. The value is typed (a comma reads as a point), stepped by 1 or
// with Shift by 10 with the arrows, Up and Down or the wheel, and every accepted value
// goes to the owner, who clamps it. The field outlives its panel's updates: a new owner
// value replaces the text only while the field has no focus, so typing is never lost.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

class PcNum : public QWidget {
public:
    struct Spec {
        double value = 0;
        std::function<void(double)> onChange;
        QString label;
        bool on = true;
        int decimals = 0;
    };

    explicit PcNum(QWidget* parent = nullptr);
    ~PcNum() override;

    // The owner's description, on every update of its panel.
    void set(Spec spec);
    const Spec& spec() const { return spec_; }
    QLineEdit* edit() const { return edit_; }
    QWidget* arrow(bool up) const { return up ? up_ : down_; }

    // Fixed-point with exactly `decimals` digits, never grouped.
    static QString fmt(double value, int decimals);
    // A typed number: trimmed, commas as points when `commas`; only finite values.
    static std::optional<double> parse(const QString& text, bool commas);
    // One step from the text being typed (or the value when it is not a number).
    void step(bool up, bool shift);
    // Reports the typed number when it differs from the value, else shows the value again.
    void commit();

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int labelWidth() const;
    void placeParts();

    Spec spec_;
    QLineEdit* edit_ = nullptr;
    QWidget* up_ = nullptr;
    QWidget* down_ = nullptr;
};
