#pragma once
// The judgements of an input's media panel that need no screen: where the preview
// lands for a clip, how a studio result becomes trim information on an item, the
// per-file watermark map the studio editor exchanges, the output sizes of reels and
// the studio, and whether a project still names a media file.

#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "app/models/json_read.h"

class ProjectModel;
class TemplateInput;
struct StudioData;
struct StudioSegment;
struct VideoFileItem;

namespace MediaPanelRules {

// Seconds into the step for the item at `index`: the lengths before it, plus up to 2 s
// into it (0.1 s before the end of a shorter clip).
double clipStartSec(const std::vector<VideoFileItem>& items, int index);

struct SegmentVerdict {
    bool contiguous = true; // every gap at most 0.05 s
    bool wholeClip = false; // starts within 0.05 s and ends within 0.05 s of the length
    double first = 0;
    double last = 0;
};
SegmentVerdict judgeSegments(const std::vector<StudioSegment>& kept, double fgDurationSec);

// The composite the split editor opens for an item: its own (with the current crop when
// it is a plain trim), or a fresh one built from the item.
StudioData splitEditorComposite(const VideoFileItem& item);
// Writes a split editor's result into the item as plain trim information (never as a
// composite): ranges, effect and watermark when edited, crop, and the snapshot as the
// thumbnail. True when the result carried a snapshot.
bool applySplitResult(VideoFileItem& item, const StudioData& result);

// The 17-key watermark map of an item; none without a watermark picture.
std::optional<Json> watermarkMapOf(const VideoFileItem& item);
// Copies a map into the item's watermark fields, or clears the watermark when the map
// is absent or has no picture.
void applyWatermarkMap(VideoFileItem& item, const std::optional<Json>& map);

// Reel output: the box cut down to multiples of 16 within 16..3840 x 16..2160.
QSize reelOutputSize(double boxWidth, double boxHeight);
// Studio output: the box's even size, 1080 x 1920 for a side without a size.
QSize studioOutputSize(double boxWidth, double boxHeight);

constexpr std::uint32_t kFillGreen = 0xFF00FF00u;
constexpr std::uint32_t kFillBlue = 0xFF0000FFu;
QString fillLabel(std::uint32_t colour);
// The box holds a fill picture.
bool hasFill(const TemplateInput& input);

// Whether any step's box, studio foreground or saved part of the project names the path.
bool projectNamesPath(const ProjectModel& project, const QString& path);

} // namespace MediaPanelRules
