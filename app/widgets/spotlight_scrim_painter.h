#pragma once
// Darkens a whole area except one rectangle (the spotlight), which stays clear. The
// recorder bar lays it over the window while it records, with the editor canvas as
// the spotlight, so the canvas stays visible and the rest is dimmed.

#include <QColor>
#include <QRectF>
#include <QSize>

#include <optional>

class QPainter;

class SpotlightScrimPainter {
public:
    SpotlightScrimPainter(std::optional<QRectF> spotlight, QColor colour);

    // Fills `size` with the scrim colour, leaving the spotlight clear; without a
    // spotlight, or with an empty one, the whole area is filled.
    void paint(QPainter& painter, const QSize& size) const;
    // Whether a painter with these values would draw anything else than this one.
    bool shouldRepaint(const SpotlightScrimPainter& previous) const;

    const std::optional<QRectF>& spotlight() const { return spotlight_; }
    const QColor& colour() const { return colour_; }

private:
    std::optional<QRectF> spotlight_;
    QColor colour_;
};
