#pragma once
// A Gaussian blur of a premultiplied picture, close enough for glows and shadows: three
// box passes each way, with running sums so that any deviation costs the same.

class QImage;

namespace LiveBoxBlur {

// The box radius whose three passes come closest to a Gaussian of `sigma` pixels;
// 0 for no blur (also for a deviation that is not a finite positive number).
int radiusFor(double sigma);

// Blurs `image` (Format_ARGB32_Premultiplied) in place with box radius `radius`, kept
// within the picture's long side; the picture counts as transparent beyond its edges.
void blur(QImage& image, int radius);

} // namespace LiveBoxBlur
