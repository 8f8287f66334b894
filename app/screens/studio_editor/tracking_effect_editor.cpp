/*
 * Edits the tracking effect, which exists in two forms: the model's working state (sections, keys,
 * box and style) in composite time, and the record in m_.data.effect in source time. Composite
 * time is source time with the cut-away parts closed up. seedEffectFromData() turns the record
 * into working state and buildEffectData() turns it back. Most edits change the working state and
 * then call syncEffect(), which rebuilds the record and notifies through onSync. Pruning after a
 * cut works on the record instead, so the working state must be seeded again afterwards.
 */
#include "app/screens/studio_editor/tracking_effect_editor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/screens/studio_editor/studio_edit_math.h"
#include "app/screens/studio_editor/studio_editor_model.h"
#include "app/screens/studio_editor/studio_preview_maps.h"
#include "app/utils/tolerant_clamp.h"

namespace {

constexpr double kEffSplitGuard = 0.15;  // each piece of a split is longer than this
constexpr double kEffKeyMerge = 0.05;    // a key this close to another replaces it
constexpr double kEffMinSection = 0.3;   // a dragged section end keeps this length
constexpr double kEffSectionGap = 0.05;  // ... and this distance to its neighbour
// Tolerance in seconds at the edges of a cut, so that a key or section which merely touches the
// cut counts as outside it.
constexpr double kEffPruneEps = 1e-4;

void sortEffKeys(std::vector<TrackingKeyframe>& keys)
{
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.timeSec < b.timeSec; });
}

} // namespace

TrackingEffectEditor::TrackingEffectEditor(StudioEditorModel& model)
    : m_(model)
{
}

const QString& TrackingEffectEditor::splitRefusal()
{
    static const QString text = QStringLiteral("Move the playhead inside a section to split it");
    return text;
}

const QString& TrackingEffectEditor::deleteRefusal()
{
    static const QString text = QStringLiteral("Tap a section to select it, then Delete");
    return text;
}

void TrackingEffectEditor::toast(const QString& text)
{
    if (onToast)
        onToast(text);
}

// ---- conversions ----

double TrackingEffectEditor::srcToComp(double x) const
{
    // Adds up the lengths of the kept segments before x. With segments 0-4 and 6-10, source 7
    // gives 4 + 1 = 5.
    double sum = 0;
    for (const StudioSegment& seg : m_.data.effectiveSegments()) {
        const double len = seg.e - seg.s;
        if (!(len > 0))
            continue;
        // The small tolerance keeps a time on a segment edge from falling into the gap through
        // rounding. The first match wins, so 4 in the example stays 4.
        if (seg.s - 1e-6 <= x && x <= seg.e + 1e-6)
            return sum + (x - seg.s);
        sum += len;
    }
    // A source time in a cut-away gap lands at the end of the composite.
    return tolerantClamp(sum, 0.0, m_.dur());
}

void TrackingEffectEditor::seedEffWindows(const TrackingEffectData* record)
{
    m_.effWins.clear();
    // The old selection is an index into the list just cleared.
    m_.selWin = -1;
    const double dur = m_.dur();
    const auto comp = [&](double s) { return tolerantClamp(srcToComp(s), 0.0, dur); };
    // No record means one section over the whole clip.
    if (!record) {
        m_.effWins.push_back({0, dur});
        return;
    }
    // A record without a section list is read as a single section from its start to its end.
    if (record->activeWindows.empty()) {
        m_.effWins.push_back({comp(record->startSec), comp(record->endSec)});
        return;
    }
    for (const TrackingWindow& w : record->activeWindows)
        m_.effWins.push_back({comp(w.start), comp(w.end)});
    // dragRangeHandle() takes the entries next to an index as its neighbours in time, so the list
    // must be in order.
    std::stable_sort(m_.effWins.begin(), m_.effWins.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
}

void TrackingEffectEditor::seedEffectFromData()
{
    m_.keys.clear();
    if (!m_.data.effect) {
        // The defaults come from a fresh model. Nothing is written to the record here, so just
        // opening the mode does not create an effect; the first synced edit does.
        const StudioEditorModel defaults;
        m_.trackingType = defaults.trackingType;
        m_.trackingShape = defaults.trackingShape;
        m_.blurStrength = defaults.blurStrength;
        m_.borderWidth = defaults.borderWidth;
        m_.borderColor = defaults.borderColor;
        m_.trackingRotation = defaults.trackingRotation;
        m_.boxX = defaults.boxX;
        m_.boxY = defaults.boxY;
        m_.boxW = defaults.boxW;
        m_.boxH = defaults.boxH;
        seedEffWindows(nullptr);
        return;
    }
    const TrackingEffectData& e = *m_.data.effect;
    m_.trackingType = e.type;
    m_.trackingShape = e.shape;
    m_.blurStrength = e.blurStrength;
    m_.borderWidth = e.borderWidth;
    m_.trackingRotation = e.rotation;
    m_.borderColor = e.borderColor;
    seedEffWindows(&e);
    // For a fixed effect the first keyframe is the box itself; for a moving one it is only the
    // starting value of the box fields.
    if (!e.keyframes.empty()) {
        const TrackingKeyframe& k = e.keyframes.front();
        m_.boxX = k.x;
        m_.boxY = k.y;
        m_.boxW = k.w;
        m_.boxH = k.h;
    }
    if (e.mode == QStringLiteral("dynamic") && e.keyframes.size() >= 2) {
        for (TrackingKeyframe k : e.keyframes) {
            // Stored key times count from the effect's start: with a start of 3, a key at 1.5 lies
            // at source 4.5, which is then mapped to composite time.
            k.timeSec = srcToComp(e.startSec + k.timeSec);
            m_.keys.push_back(k);
        }
        sortEffKeys(m_.keys);
    }
}

TrackingEffectData TrackingEffectEditor::buildEffectData() const
{
    std::vector<StudioEffWin> wins = m_.effWins;
    // An empty list stands for the whole clip here, which is why deleteEffectSection() removes the
    // effect with its last section.
    if (wins.empty())
        wins.push_back({0, m_.dur()});
    TrackingEffectData e;
    for (const StudioEffWin& w : wins)
        e.activeWindows.push_back({m_.data.mapToSource(w.start), m_.data.mapToSource(w.end)});
    std::stable_sort(e.activeWindows.begin(), e.activeWindows.end(),
                     [](const auto& a, const auto& b) { return a.start < b.start; });
    // Start and end span the sections: 2-4 and 6-9 give 2 to 9. Sorting by start settles the first
    // value, but the latest end has to be searched for.
    e.startSec = e.activeWindows.front().start;
    e.endSec = e.activeWindows.front().end;
    for (const TrackingWindow& w : e.activeWindows)
        e.endSec = std::max(e.endSec, w.end);
    e.keyframes.clear();
    if (m_.keys.size() >= 2) {
        e.mode = QStringLiteral("dynamic");
        for (TrackingKeyframe k : m_.keys) {
            // A key before the first section would get a negative time and is held at 0.
            k.timeSec = std::max(0.0, m_.data.mapToSource(k.timeSec) - e.startSec);
            e.keyframes.push_back(k);
        }
    } else {
        // A single recorded key is not stored: the box fields hold the last dragged box.
        e.mode = QStringLiteral("fixed");
        e.keyframes.push_back({0, m_.boxX, m_.boxY, m_.boxW, m_.boxH, m_.trackingRotation});
    }
    e.type = m_.trackingType;
    e.shape = m_.trackingShape;
    e.blurStrength = m_.blurStrength;
    e.borderWidth = m_.borderWidth;
    e.borderColor = m_.borderColor;
    e.rotation = m_.trackingRotation;
    return e;
}

void TrackingEffectEditor::syncEffect()
{
    // The record is replaced as a whole, so a field that buildEffectData() does not set falls back
    // to its default.
    m_.data.effect = buildEffectData();
    m_.data.effectEdited = true;
    if (onSync)
        onSync();
}

// ---- edits ----

bool TrackingEffectEditor::splitEffect()
{
    if (m_.effWins.empty())
        m_.effWins.push_back({0, m_.dur()});
    const double t = m_.scrubSec;
    for (size_t i = 0; i < m_.effWins.size(); ++i) {
        StudioEffWin& w = m_.effWins[i];
        if (!(w.start - 0.001 <= t && t <= w.end + 0.001))
            continue;
        // A section 2-5 can be split strictly between 2.15 and 4.85. At 3 it becomes 2-3 and 3-5,
        // and the second piece is selected. Closer to an end the split is refused.
        if (!(w.start + kEffSplitGuard < t && t < w.end - kEffSplitGuard))
            break;
        // The old end is saved before it is overwritten. The insert may move the list's storage,
        // so w must not be used after it.
        const double oldEnd = w.end;
        w.end = t;
        m_.effWins.insert(m_.effWins.begin() + std::ptrdiff_t(i + 1), StudioEffWin{t, oldEnd});
        m_.selWin = int(i + 1);
        syncEffect();
        return true;
    }
    toast(splitRefusal());
    return false;
}

void TrackingEffectEditor::deleteEffectSection()
{
    int index = -1;
    // A selected section goes first, wherever the playhead is. An index outside the list counts as
    // no selection, and the section under the playhead is taken.
    if (m_.selWin >= 0 && m_.selWin < int(m_.effWins.size())) {
        index = m_.selWin;
    } else {
        for (int i = 0; i < int(m_.effWins.size()); ++i) {
            const StudioEffWin& w = m_.effWins[size_t(i)];
            if (w.start - 0.001 <= m_.scrubSec && m_.scrubSec <= w.end + 0.001) {
                index = i;
                break;
            }
        }
    }
    if (index < 0) {
        toast(deleteRefusal());
        return;
    }
    m_.effWins.erase(m_.effWins.begin() + index);
    m_.selWin = -1;
    // Syncing an empty list would bring back one section over the whole clip.
    if (m_.effWins.empty())
        removeEffect();
    else
        syncEffect();
}

void TrackingEffectEditor::removeEffect()
{
    m_.data.effect.reset();
    // Taking the effect away counts as an edit too. Keys and sections stay in the working state
    // until the mode is next switched on, which seeds them anew.
    m_.data.effectEdited = true;
    m_.effectMode = false;
    if (onSync)
        onSync();
}

void TrackingEffectEditor::clearKeys()
{
    // With no keys left, the sync stores a fixed effect at the current box fields.
    m_.keys.clear();
    syncEffect();
}

void TrackingEffectEditor::addKey()
{
    // Outside the sections no key is recorded.
    if (!m_.scrubInEffWindow())
        return;
    const double t = tolerantClamp(m_.scrubSec, 0.0, m_.dur());
    // Keys less than 0.05 s away give way to the new one: a new key at 2.00 replaces one at 2.03
    // but leaves one at 2.10.
    std::erase_if(m_.keys, [t](const TrackingKeyframe& k) { return std::abs(k.timeSec - t) < kEffKeyMerge; });
    m_.keys.push_back({t, m_.boxX, m_.boxY, m_.boxW, m_.boxH, m_.trackingRotation});
    sortEffKeys(m_.keys);
    syncEffect();
}

void TrackingEffectEditor::toggleEffectMode()
{
    if (onCloseTool)
        onCloseTool();
    m_.effectMode = !m_.effectMode;
    if (m_.effectMode) {
        // Watermark mode and effect mode exclude each other. Seeding on entry makes the working
        // state match the record and the current cuts.
        m_.wmMode = false;
        seedEffectFromData();
    }
    if (onSync)
        onSync();
}

void TrackingEffectEditor::selectSection(int index)
{
    // The mode must be on before the index is set, because switching it on seeds the sections
    // again and clears the selection.
    if (!m_.effectMode)
        toggleEffectMode();
    if (index >= 0 && index < int(m_.effWins.size()))
        m_.selWin = index;
    if (onSync)
        onSync();
}

bool TrackingEffectEditor::dragRangeHandle(int index, bool startHandle, double dxSec)
{
    if (index < 0 || index >= int(m_.effWins.size()))
        return false;
    StudioEffWin& w = m_.effWins[size_t(index)];
    // Limits for the dragged end. With sections 1-3 and 4-6, the start of the second may lie from
    // 3.05 to 5.7 and the end of the first from 1.3 to 3.95. std::clamp needs lower <= upper,
    // hence the check before it.
    double lower = 0, upper = 0, value = 0;
    if (startHandle) {
        lower = index == 0 ? 0.0 : m_.effWins[size_t(index - 1)].end + kEffSectionGap;
        upper = w.end - kEffMinSection;
        value = w.start + dxSec;
    } else {
        lower = w.start + kEffMinSection;
        upper = index + 1 < int(m_.effWins.size()) ? m_.effWins[size_t(index + 1)].start - kEffSectionGap : m_.dur();
        value = w.end + dxSec;
    }
    // A section too short for the rule keeps its end where it is.
    if (lower > upper)
        return false;
    (startHandle ? w.start : w.end) = std::clamp(value, lower, upper);
    syncEffect();
    return true;
}

// ---- the cuts changed ----

void TrackingEffectEditor::pruneEffectForDeletedSource(double a, double b)
{
    // Both a and b are source times. Without a record, or with an empty or reversed range, nothing
    // changes.
    if (!m_.data.effect || !(a < b))
        return;
    TrackingEffectData& e = *m_.data.effect;
    std::vector<TrackingKeyframe> keys;
    for (TrackingKeyframe k : e.keyframes) {
        const double t = e.startSec + k.timeSec;
        if (a + kEffPruneEps < t && t < b - kEffPruneEps)
            continue;
        // The key holds its absolute source time for now, because the effect's start may move
        // below.
        k.timeSec = t;
        keys.push_back(k);
    }
    std::vector<TrackingWindow> wins;
    for (const TrackingWindow& w : e.activeWindows) {
        // Sections clear of the cut are kept whole. Others keep what sticks out on either side:
        // 2-8 with 4-6 cut leaves 2-4 and 6-8, and a section inside the cut disappears.
        if (w.end <= a + kEffPruneEps || w.start >= b - kEffPruneEps) {
            wins.push_back(w);
            continue;
        }
        if (w.start < a)
            wins.push_back({w.start, a});
        if (w.end > b)
            wins.push_back({b, w.end});
    }
    m_.data.effectEdited = true;
    if (keys.empty() && wins.empty()) {
        m_.data.effect.reset();
        return;
    }
    // The new span covers the remaining sections and keys together; the infinities let the first
    // value found win.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    for (const TrackingWindow& w : wins) {
        lo = std::min(lo, w.start);
        hi = std::max(hi, w.end);
    }
    for (const TrackingKeyframe& k : keys) {
        lo = std::min(lo, k.timeSec);
        hi = std::max(hi, k.timeSec);
    }
    if (std::isfinite(lo)) {
        e.startSec = lo;
        e.endSec = hi;
    }
    // Times become relative to the new start: after a cut of 2-4 from a section 2-8, a key at
    // source 5 goes from 3 to 1.
    for (TrackingKeyframe& k : keys)
        k.timeSec = std::max(0.0, k.timeSec - e.startSec);
    e.keyframes = std::move(keys);
    e.activeWindows = std::move(wins);
}

void TrackingEffectEditor::resyncEffectToSegments()
{
    // Composite times shift when the cuts change while the record's source times do not, so the
    // working state is derived from the record again.
    if (m_.data.effect)
        seedEffectFromData();
}

// ---- the box ----

std::array<double, 4> TrackingEffectEditor::liveBox() const
{
    // During a drag the fields hold the box under the pointer; otherwise the box is worked out for
    // the playhead's time.
    if (m_.boxDragging)
        return {m_.boxX, m_.boxY, m_.boxW, m_.boxH};
    return StudioPreviewMaps::effBoxAt(m_, m_.scrubSec);
}

void TrackingEffectEditor::beginBoxDrag()
{
    // Read before boxDragging is set, or liveBox() would return the old fields and the box would
    // jump at the start of a drag.
    const auto box = liveBox();
    m_.boxX = box[0];
    m_.boxY = box[1];
    m_.boxW = box[2];
    m_.boxH = box[3];
    m_.boxDragging = true;
}

void TrackingEffectEditor::moveBox(double dx, double dy)
{
    // The limits reach past 0 and 1, so the box can be moved partly off the picture. Each step
    // syncs, so the record follows the drag.
    m_.boxX = std::clamp(m_.boxX + dx, -0.2, 1.2);
    m_.boxY = std::clamp(m_.boxY + dy, -0.2, 1.2);
    syncEffect();
}

void TrackingEffectEditor::resizeBox(double dw, double dh)
{
    // The lower limit keeps the box from shrinking to nothing.
    m_.boxW = std::clamp(m_.boxW + dw, 0.05, 1.2);
    m_.boxH = std::clamp(m_.boxH + dh, 0.05, 1.2);
    syncEffect();
}

void TrackingEffectEditor::endBoxDrag()
{
    // Records the dragged box as a key at the playhead. Outside the sections no key is added, but
    // the drag's own syncs have already run. One key alone still gives a fixed effect; movement
    // needs a second.
    addKey();
    m_.boxDragging = false;
    // Notifies again because addKey() did so while the drag flag was still set, or not at all.
    if (onSync)
        onSync();
}

// ---- popup controls ----

void TrackingEffectEditor::setType(const QString& type)
{
    m_.trackingType = type;
    syncEffect();
}

void TrackingEffectEditor::setShape(const QString& shape)
{
    m_.trackingShape = shape;
    syncEffect();
}

void TrackingEffectEditor::setStrength(double value)
{
    // Values outside 1 to 60 are pulled to the nearer limit, so 80 becomes 60.
    m_.blurStrength = std::clamp(value, 1.0, 60.0);
    syncEffect();
}

void TrackingEffectEditor::setBorderWidth(double value)
{
    m_.borderWidth = std::clamp(value, 1.0, 10.0);
    syncEffect();
}

void TrackingEffectEditor::setBorderColor(std::uint32_t argb)
{
    m_.borderColor = argb;
    syncEffect();
}

void TrackingEffectEditor::setRotation(double degrees)
{
    // Keys already recorded keep their own rotation; the new angle goes into the effect's own
    // field and into keys added later.
    m_.trackingRotation = StudioEditMath::snapAngle(degrees, m_.lastSnap).angle;
    syncEffect();
}

QString TrackingEffectEditor::typeLabel(const QString& type)
{
    if (type == QStringLiteral("pixelate"))
        return QStringLiteral("Pixelate");
    if (type == QStringLiteral("circle"))
        return QStringLiteral("Border");
    // The type "circle" is labelled Border, and a type not matched above is labelled Blur.
    return QStringLiteral("Blur");
}

const std::array<std::uint32_t, 7>& TrackingEffectEditor::swatches()
{
    // Colours are ARGB with a full alpha byte, the same form that setBorderColor() takes.
    static const std::array<std::uint32_t, 7> colours{0xFFF44336u, 0xFF2196F3u, 0xFF4CAF50u, 0xFFFFEB3Bu,
                                                      0xFFFFFFFFu, 0xFF000000u, 0xFFFF9800u};
    return colours;
}
