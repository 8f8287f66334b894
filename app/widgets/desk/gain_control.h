#pragma once
// A desk gain control over an integer slider (0..maximum, in thousandths). A value the
// owner passes while the user drags is ignored; the next one after the release is shown.
// While dragging, the owner hears the latest gain at most once per 50 ms on the poll
// clock (`reported`); the release reports the final gain at once and then `finished`.
// A report still pending when the control goes away is dropped. GainSlider and MGain
// are its two shapes.

#include "app/widgets/desk/gain_follow.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QSlider;


class GainControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSteps = 1000;      // slider steps per unit of gain
    static constexpr int kReportMs = 50;     // the shortest gap between two drag reports

    ~GainControl() override;

    // The owner's current gain, on each rebuild.
    void setValue(double value);
    double shown() const { return follow_.shown; }
    double maximum() const { return maximum_; }
    bool dragging() const { return follow_.dragging; }
    QSlider* slider() const { return slider_; }
    // The readout: the shown gain as a whole percentage ("150%").
    QString readout() const;
    static QString percentText(double gain);

signals:
    // Every drag step (unthrottled), for views that follow the thumb.
    void dragged(double gain);
    // The throttled reports during a drag, then the final gain on release.
    void reported(double gain);
    // After the final report of a drag.
    void finished(double gain);
    // The release (kept for owners that only want the end).
    void released(double gain);

protected:
    GainControl(Qt::Orientation orientation, double value, double maximum, QWidget* parent);
    QLabel* readoutLabel() const { return readout_; }
    // A label between the loudspeaker and the slider.
    void setLeadingLabel(const QString& text);

private:
    void showGain(double value);
    void push(double gain);
    void flush(double gain);
    void fire();

    GainFollow follow_;
    double maximum_;
    QSlider* slider_;
    QLabel* readout_;
    std::optional<double> pending_;
    struct OneShot;
    std::unique_ptr<OneShot> timer_;
};
