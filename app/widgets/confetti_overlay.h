#pragma once
// Confetti over a finished export: 120 pieces falling for five seconds, fading out over
// the last 30 %. Clicks and drags pass through to the view below.

#include <QColor>
#include <QWidget>

#include <vector>

class QVariantAnimation;

class ConfettiOverlay : public QWidget {
    Q_OBJECT
public:
    struct Particle {
        double x = 0, y = 0, drift = 0, fall = 0;
        QColor color;
        double size = 0, aspect = 0, rotation = 0, spin = 0;
    };
    static constexpr int kCount = 120;
    static constexpr int kDurationMs = 5000;

    explicit ConfettiOverlay(QWidget* parent = nullptr);
    // New particles; runs the animation from where it stands.
    void start();
    void reset();
    // Paints at animation value t (0..1); what start() drives.
    void setValue(double t);
    double value() const { return t_; }
    const std::vector<Particle>& particles() const { return particles_; }
    // The common opacity at t: 1 below 0.7, then (1 - t) / 0.3.
    static double opacityAt(double t);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Particle> particles_;
    QVariantAnimation* animation_;
    double t_ = 0;
};
