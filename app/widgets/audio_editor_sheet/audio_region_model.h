#pragma once
// The regions of the audio editor and the collapsed timeline built from them: the kept
// regions joined end to end, with seams where one kept region follows another. Plain
// C++ (no toolkit), so the editing rules are tested on their own.
//
// Times are seconds. File time is a position in the input file; collapsed time is a
// position on the timeline of the kept regions only.

#include <cstdint>
#include <optional>
#include <vector>

struct AudioRegion {
    double start = 0;
    double end = 0; // exclusive when a time is located
    bool enabled = true;
};

class AudioRegionModel {
public:
    // Neither piece of a split may be shorter than this.
    static constexpr double kMinPieceSec = 0.2;

    enum class DeleteOutcome { Deleted, Nothing, LastKept };

    // The whole file as one kept region; the peaks cover the whole file.
    void load(double durationSec, std::vector<double> peaks);
    // One kept region 0..duration again, with an empty undo list.
    void resetToWhole();

    const std::vector<AudioRegion>& regions() const { return regions_; }
    double durationSec() const { return durationSec_; }
    const std::vector<double>& peaks() const { return peaks_; }

    // Recomputes the collapsed peaks, seams and length from the regions.
    void rebuildCollapsed();
    const std::vector<double>& collapsedPeaks() const { return collapsedPeaks_; }
    const std::vector<double>& seams() const { return seams_; }
    double collapsedDuration() const { return collapsedDuration_; }
    // Changes whenever rebuildCollapsed makes new lists (the painter repaints on it).
    std::uint64_t collapsedVersion() const { return collapsedVersion_; }

    // A time inside a deleted region maps to the seam where that region was.
    double originalToCollapsed(double t) const;
    // A seam maps to the end of the kept region before it; past the end, the end of the
    // last kept region.
    double collapsedToOriginal(double c) const;
    // Index of the first region with start <= t < end, or -1.
    int regionAtOriginalTime(double t) const;
    double enabledDuration() const;
    int enabledCount() const;
    // First kept region after `index`, or -1.
    int nextEnabledAfter(int index) const;
    std::optional<double> firstKeptStart() const;
    std::optional<double> lastKeptEnd() const;
    // The kept regions in list order.
    std::vector<AudioRegion> keptRegions() const;

    // Splits the kept region holding `at` into two kept pieces; false (and no change)
    // when no kept region holds it or a piece would be shorter than kMinPieceSec.
    bool splitAt(double at);
    // Deletes the region holding `t`. On Deleted, `cursorAfter` is the start of the first
    // kept region after it, or `t` when none follows. The last kept region is never
    // deleted.
    DeleteOutcome deleteAt(double t, double* cursorAfter = nullptr);
    bool canUndo() const { return !undo_.empty(); }
    // Keeps the latest delete back; the start of the region it restored.
    std::optional<double> undoDelete();

private:
    int findRegion(double start, double end) const;

    double durationSec_ = 0;
    std::vector<double> peaks_;
    std::vector<AudioRegion> regions_;
    // One entry per delete not yet undone, latest last. A deleted region is never split,
    // so its bounds name it even after other regions were split.
    std::vector<AudioRegion> undo_;
    std::vector<double> collapsedPeaks_;
    std::vector<double> seams_;
    double collapsedDuration_ = 0;
    std::uint64_t collapsedVersion_ = 0;
};
