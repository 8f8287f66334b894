/*
 * Lays the kept parts of the source clip out as pixel blocks and draws each block's peaks as
 * vertical bars. segsOf gives a part its fraction range of the source and its place in the strip,
 * and paint turns those fractions into peak indexes. shouldRepaint compares the shared lists by
 * pointer, so changed data must arrive in a new list object.
 */
#include "app/screens/studio_editor/wave_painter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/models/studio_data.h"

WavePainter::WavePainter(std::shared_ptr<const std::vector<double>> peaks, std::shared_ptr<const std::vector<WaveSeg>> segs)
    : peaks_(std::move(peaks))
    , segs_(std::move(segs))
{
}

std::vector<WaveSeg> WavePainter::segsOf(const StudioData& data, double playX, double scrubSec, double pxPerSec)
{
    std::vector<WaveSeg> out;
    const double srcDur = data.fgDurationSec;
    double c = 0;
    for (const StudioSegment& s : data.effectiveSegments()) {
        const double len = std::max(s.e - s.s, 0.0);
        WaveSeg w;
        // Without a usable source length the fractions keep their defaults, 0 to 1.
        if (srcDur > 0.01) {
            w.startFrac = std::clamp(s.s / srcDur, 0.0, 1.0);
            w.endFrac = std::clamp(s.e / srcDur, 0.0, 1.0);
        }
        // c is the summed length of earlier parts, so cuts close up: after a 2 s part, with playX
        // 100, scrubSec 1 and 50 px/s, the next starts at 150.
        w.left = playX + (c - scrubSec) * pxPerSec;
        w.width = len * pxPerSec;
        out.push_back(w);
        c += len;
    }
    return out;
}

void WavePainter::paint(QPainter& p, const QSizeF& size) const
{
    if (!peaks_ || !segs_ || peaks_->empty() || segs_->empty())
        return;
    const std::vector<double>& peaks = *peaks_;
    const int n = int(peaks.size());
    const double H = size.height(), W = size.width();
    QPen pen(QColor::fromRgba(0xFF7FD4FFu), 1.2);
    pen.setCapStyle(Qt::RoundCap);
    p.save();
    p.setPen(pen);
    for (const WaveSeg& s : *segs_) {
        const double x0 = s.left + 1, w = s.width - 2;
        if (w <= 1 || x0 + w < -2 || x0 > W + 2)
            continue;
        const int first = std::clamp(int(std::floor(s.startFrac * n)), 0, n - 1);
        const int last = std::clamp(int(std::ceil(s.endFrac * n)), first + 1, n);
        const int k = last - first;
        for (int j = 0; j < k; ++j) {
            // A lone peak sits mid-block, which also avoids dividing by k - 1 = 0.
            const double x = k < 2 ? x0 + w / 2 : x0 + double(j) / (k - 1) * w;
            const double v = std::clamp(peaks[size_t(first + j)], 0.0, 1.0) * (H - 1);
            if (v <= 0.5)
                continue;
            p.drawLine(QPointF(x, H - 0.5), QPointF(x, H - 0.5 - v));
        }
    }
    p.restore();
}

bool WavePainter::shouldRepaint(const WavePainter& old) const
{
    return peaks_ != old.peaks_ || segs_ != old.segs_;
}
