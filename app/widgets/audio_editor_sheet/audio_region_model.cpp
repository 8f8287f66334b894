/*
 * Holds the file as a list of adjoining regions and derives from it the shorter timeline that is
 * shown. A delete only clears a region's enabled flag, so the list keeps covering the whole file
 * and an undo can set the flag again. Each edit changes regions_ first and then calls
 * rebuildCollapsed, which replaces the derived peaks, seams and length together. The two time
 * conversions walk the regions directly, so they need no rebuilt lists.
 */
#include "app/widgets/audio_editor_sheet/audio_region_model.h"

#include <algorithm>
#include <cmath>

void AudioRegionModel::load(double durationSec, std::vector<double> peaks)
{
    // Length and peaks must be in place before resetToWhole, which builds the first region and the
    // collapsed lists from them.
    durationSec_ = durationSec;
    peaks_ = std::move(peaks);
    resetToWhole();
}

void AudioRegionModel::resetToWhole()
{
    regions_ = {AudioRegion{0, durationSec_, true}};
    undo_.clear();
    rebuildCollapsed();
}

void AudioRegionModel::rebuildCollapsed()
{
    std::vector<double> peaks;
    std::vector<double> seams;
    double kept = 0;
    const auto count = static_cast<long long>(peaks_.size());
    // Maps a file time to a peak boundary: with 100 peaks over 10 s, 2.5 s gives 25. Regions that
    // touch round their shared bound to the same index, so no peak is dropped or doubled between
    // them.
    const auto peakIndex = [&](double t) {
        if (!(durationSec_ > 0))
            return 0LL;
        return std::clamp(std::llround(double(count) * t / durationSec_), 0LL, count);
    };
    for (const AudioRegion& r : regions_) {
        if (!r.enabled)
            continue;
        // The seam lies at the length kept so far. With 0-3 kept, 3-5 deleted and 5-10 kept, it is
        // at 3 and the total becomes 8. A split without a delete gives a seam too.
        if (kept > 0)
            seams.push_back(kept);
        const long long from = peakIndex(r.start);
        const long long to = peakIndex(r.end);
        // A region too short to span a peak boundary adds no peaks, but its length still counts.
        if (to > from)
            peaks.insert(peaks.end(), peaks_.begin() + from, peaks_.begin() + to);
        kept += std::max(0.0, r.end - r.start);
    }
    collapsedPeaks_ = std::move(peaks);
    seams_ = std::move(seams);
    collapsedDuration_ = kept;
    ++collapsedVersion_;
}

double AudioRegionModel::originalToCollapsed(double t) const
{
    // With 0-3 and 5-10 kept, 6 gives 3 + (6 - 5) = 4, while 4 lies in the gap and gives 3.
    double sum = 0;
    for (const AudioRegion& r : regions_) {
        if (!r.enabled)
            continue;
        if (r.start <= t && t <= r.end)
            return sum + (t - r.start);
        if (t > r.end)
            sum += std::max(0.0, r.end - r.start);
    }
    return sum;
}

double AudioRegionModel::collapsedToOriginal(double c) const
{
    // The same regions in reverse: 4 is past the first 3 s, so it becomes 5 + (4 - 3) = 6. A
    // negative position is clamped to the start of the first kept region.
    double a = 0;
    std::optional<double> lastEnd;
    for (const AudioRegion& r : regions_) {
        if (!r.enabled)
            continue;
        const double len = std::max(0.0, r.end - r.start);
        if (c <= a + len)
            return r.start + std::clamp(c - a, 0.0, len);
        a += len;
        lastEnd = r.end;
    }
    return lastEnd.value_or(0.0);
}

int AudioRegionModel::regionAtOriginalTime(double t) const
{
    // The end is exclusive, so a time equal to the file's length belongs to no region, and a
    // delete there reports Nothing.
    for (size_t i = 0; i < regions_.size(); ++i)
        if (regions_[i].start <= t && t < regions_[i].end)
            return int(i);
    return -1;
}

double AudioRegionModel::enabledDuration() const
{
    double sum = 0;
    for (const AudioRegion& r : regions_)
        if (r.enabled)
            sum += std::max(0.0, r.end - r.start);
    return sum;
}

int AudioRegionModel::enabledCount() const
{
    return int(std::count_if(regions_.begin(), regions_.end(), [](const AudioRegion& r) { return r.enabled; }));
}

int AudioRegionModel::nextEnabledAfter(int index) const
{
    for (size_t i = size_t(std::max(index + 1, 0)); i < regions_.size(); ++i)
        if (regions_[i].enabled)
            return int(i);
    return -1;
}

std::optional<double> AudioRegionModel::firstKeptStart() const
{
    const int i = nextEnabledAfter(-1);
    return i >= 0 ? std::optional<double>(regions_[size_t(i)].start) : std::nullopt;
}

std::optional<double> AudioRegionModel::lastKeptEnd() const
{
    for (auto it = regions_.rbegin(); it != regions_.rend(); ++it)
        if (it->enabled)
            return it->end;
    return std::nullopt;
}

std::vector<AudioRegion> AudioRegionModel::keptRegions() const
{
    std::vector<AudioRegion> kept;
    std::copy_if(regions_.begin(), regions_.end(), std::back_inserter(kept), [](const AudioRegion& r) { return r.enabled; });
    return kept;
}

bool AudioRegionModel::splitAt(double at)
{
    for (size_t i = 0; i < regions_.size(); ++i) {
        // A copy, because the entry is overwritten and the insert may move the list's storage
        // while the old bounds are still needed.
        const AudioRegion r = regions_[i];
        if (!r.enabled || !(r.start <= at && at < r.end))
            continue;
        // It follows that a region shorter than 0.4 s cannot be split anywhere.
        if (at - r.start < kMinPieceSec || r.end - at < kMinPieceSec)
            return false;
        regions_[i] = AudioRegion{r.start, at, true};
        regions_.insert(regions_.begin() + std::ptrdiff_t(i) + 1, AudioRegion{at, r.end, true});
        rebuildCollapsed();
        return true;
    }
    return false;
}

AudioRegionModel::DeleteOutcome AudioRegionModel::deleteAt(double t, double* cursorAfter)
{
    const int i = regionAtOriginalTime(t);
    if (i < 0 || !regions_[size_t(i)].enabled)
        return DeleteOutcome::Nothing;
    if (enabledCount() <= 1)
        return DeleteOutcome::LastKept;
    regions_[size_t(i)].enabled = false;
    undo_.push_back(regions_[size_t(i)]);
    // The search starts after the deleted region, so the cursor moves forward to audio that is
    // still kept.
    const int next = nextEnabledAfter(i);
    if (cursorAfter)
        *cursorAfter = next >= 0 ? regions_[size_t(next)].start : t;
    rebuildCollapsed();
    return DeleteOutcome::Deleted;
}

int AudioRegionModel::findRegion(double start, double end) const
{
    // Exact comparison works because the undo entry is a copy of the region's own bounds, which
    // are not recalculated.
    for (size_t i = 0; i < regions_.size(); ++i)
        if (regions_[i].start == start && regions_[i].end == end)
            return int(i);
    return -1;
}

std::optional<double> AudioRegionModel::undoDelete()
{
    if (undo_.empty())
        return std::nullopt;
    const AudioRegion entry = undo_.back();
    // The entry is removed before the lookup, so it is used up even if no region matches.
    undo_.pop_back();
    const int i = findRegion(entry.start, entry.end);
    if (i < 0)
        return std::nullopt;
    regions_[size_t(i)].enabled = true;
    rebuildCollapsed();
    return entry.start;
}
