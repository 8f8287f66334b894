#pragma once
// The studio editor's waveform strip: every peak of each kept part's source range,
// spread evenly over that part's block on the timeline, as 1.2 px round-capped bars.

#include <QSizeF>

#include <memory>
#include <vector>

class QPainter;
struct StudioData;

struct WaveSeg {
    double startFrac = 0; // of the source clip's length
    double endFrac = 1;
    double left = 0; // px in the strip
    double width = 0;
};

class WavePainter {
public:
    static constexpr double kStripHeight = 51;

    WavePainter(std::shared_ptr<const std::vector<double>> peaks, std::shared_ptr<const std::vector<WaveSeg>> segs);

    // The kept parts laid under the foreground lane's blocks (playX: the playhead's x).
    static std::vector<WaveSeg> segsOf(const StudioData& data, double playX, double scrubSec, double pxPerSec);

    void paint(QPainter& p, const QSizeF& size) const;
    // Another peak list or segment list object than the previous painter's.
    bool shouldRepaint(const WavePainter& old) const;

private:
    std::shared_ptr<const std::vector<double>> peaks_;
    std::shared_ptr<const std::vector<WaveSeg>> segs_;
};
