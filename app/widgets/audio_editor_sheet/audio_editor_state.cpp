/*
 * Holds the editor's numbers without any widgets: the cursor, trim range, zoom, scroll and drag
 * state, over a region model that knows which parts of the file are kept. The cursor and trim
 * bounds are file times, while the waveform is laid out in collapsed time, where deleted regions
 * take no width. So a pixel becomes a time by adding the scroll, dividing by pixels per second and
 * mapping collapsed time back to file time, and drawing goes the other way. Steps that change the
 * kept length or the fitted zoom must limit the scroll afterwards, or the view could point past
 * the end.
 */
#include "app/widgets/audio_editor_sheet/audio_editor_state.h"

#include "app/utils/tolerant_clamp.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

void AudioEditorState::loaded(double durationSec, std::vector<double> peaks)
{
    // The model must be loaded first, because the scroll limit below is computed from its kept
    // duration.
    model_.load(durationSec, std::move(peaks));
    mode = Mode::trim;
    cursorSec = 0;
    trimStart = 0;
    trimEnd = durationSec;
    limitScroll();
}

// The result is above zero in every branch, so callers can divide by it even before a layout or a
// load. A stored zoom wins, then the scale that fits the kept audio, then a plain 10.
double AudioEditorState::effectivePps() const
{
    if (userPps > 0)
        return userPps;
    const double kept = model_.collapsedDuration();
    if (viewportWidth > 0 && kept > 0)
        return viewportWidth / kept;
    return 10;
}

double AudioEditorState::totalWaveformWidth() const { return model_.collapsedDuration() * effectivePps(); }

double AudioEditorState::maxScrollOffset() const { return std::max(0.0, totalWaveformWidth() - viewportWidth); }

double AudioEditorState::cursorScreenX() const
{
    return model_.originalToCollapsed(cursorSec) * effectivePps() - scrollOffset;
}

void AudioEditorState::limitScroll() { scrollOffset = tolerantClamp(scrollOffset, 0.0, maxScrollOffset()); }

// While the zoom comes from the layout it follows each width change, so the audio keeps filling
// the view. Once zoomTo has cleared ppsFromLayout, a new width leaves the scale alone.
void AudioEditorState::layoutAt(double width)
{
    const bool widthChanged = width != viewportWidth;
    viewportWidth = width;
    const double kept = model_.collapsedDuration();
    if (kept > 0 && (userPps == 0 || (ppsFromLayout && widthChanged))) {
        userPps = width > 0 ? width / kept : 10;
        ppsFromLayout = true;
        limitScroll();
    }
}

double AudioEditorState::zoomFit() const
{
    const double kept = model_.collapsedDuration();
    return viewportWidth > 0 && kept > 0 ? viewportWidth / kept : 10;
}

double AudioEditorState::zoomMax() const
{
    const double fit = zoomFit();
    // A fit scale at or above kMaxPps would leave the zoom range empty or reversed, so the top is
    // moved just past it.
    return fit >= kMaxPps ? fit + 1 : kMaxPps;
}

double AudioEditorState::zoomValue() const { return tolerantClamp(effectivePps(), zoomMin(), zoomMax()); }

int AudioEditorState::zoomPercent() const
{
    const double fit = zoomFit();
    // At or past full zoom the whole audio already fits: nothing left to zoom into.
    if (fit >= kMaxPps)
        return 0;
    const double pct = (effectivePps() - fit) / (kMaxPps - fit) * 100;
    return int(std::lround(tolerantClamp(pct, 0.0, 100.0)));
}

// Keeps the audio at the middle of the view in place. With 100 s kept at 10 pps, a 200 px view and
// scroll 400, the middle is at 500 of 1000 px, so f is 0.5; at 20 pps the scroll becomes 0.5 *
// 2000 - 100 = 900.
void AudioEditorState::zoomTo(double pps)
{
    const double kept = model_.collapsedDuration();
    const double width = kept * effectivePps();
    // The fraction must be taken before userPps changes, since width depends on the old scale.
    const double f = width > 0 ? (scrollOffset + viewportWidth / 2) / width : 0.5;
    userPps = pps;
    ppsFromLayout = false;
    scrollOffset = tolerantClamp(f * kept * pps - viewportWidth / 2, 0.0, std::max(0.0, kept * pps - viewportWidth));
}

bool AudioEditorState::tapAt(double x, double y)
{
    const double kept = model_.collapsedDuration();
    const double pps = effectivePps();
    // Written as negated comparisons so that a NaN is refused as well as zero.
    if (!(kept > 0) || !(kept * pps > 0))
        return false;
    const double c = tolerantClamp((x + scrollOffset) / pps, 0.0, kept);
    cursorSec = model_.collapsedToOriginal(c);
    contextMenuSec = cursorSec;
    showContextMenu = true;
    contextMenuX = x;
    contextMenuY = y;
    return true;
}

AudioEditorState::DragKind AudioEditorState::dragStart(double x, double y)
{
    dragStartX = x;
    dragStartY = y;
    dragStartScroll = scrollOffset;
    showContextMenu = false;
    // Compared in screen pixels, so the grab area stays equally wide at every zoom.
    if (std::abs(x - cursorScreenX()) < kCursorGrabPx) {
        draggingCursor = true;
        return DragKind::cursor;
    }
    panning = true;
    return DragKind::pan;
}

// The cursor is placed with the scroll as it was before the edge step. Each call near an edge
// scrolls by one step at most, and the next call maps x with the new offset.
void AudioEditorState::moveCursorForDrag(double x)
{
    const double kept = model_.collapsedDuration();
    const double pps = effectivePps();
    if (!(kept * pps > 0))
        return;
    cursorSec = model_.collapsedToOriginal(tolerantClamp((x + scrollOffset) / pps, 0.0, kept));
    const double maxScroll = maxScrollOffset();
    if (x < kEdgeScrollZonePx && scrollOffset > 0)
        scrollOffset = std::max(0.0, scrollOffset - kEdgeScrollStepPx);
    else if (x > viewportWidth - kEdgeScrollZonePx && scrollOffset < maxScroll)
        scrollOffset = std::min(maxScroll, scrollOffset + kEdgeScrollStepPx);
}

void AudioEditorState::dragUpdate(double x)
{
    // Panning is measured from where the drag began, so rounding or clamping in earlier updates
    // doesn't add up. From scroll 300, a drag from x 200 to 150 gives 350.
    if (draggingCursor)
        moveCursorForDrag(x);
    else if (panning)
        scrollOffset = tolerantClamp(dragStartScroll - (x - dragStartX), 0.0, maxScrollOffset());
}

AudioEditorState::DragKind AudioEditorState::dragEnd()
{
    const DragKind was = draggingCursor ? DragKind::cursor : panning ? DragKind::pan : DragKind::none;
    draggingCursor = false;
    panning = false;
    return was;
}

bool AudioEditorState::hideContextMenu() { return std::exchange(showContextMenu, false); }

double AudioEditorState::contextMenuLeft() const
{
    return tolerantClamp(contextMenuX - 70, 4.0, viewportWidth - kMenuWidthPx);
}

double AudioEditorState::contextMenuTop() const { return std::max(4.0, contextMenuY - 52); }

// Deleting or restoring audio changes the kept length, so a fitted zoom is fitted again: 100 s in
// 500 px is 5 pps, and 50 s is 10. A zoom chosen by zoomTo stays, and only the scroll is limited.
void AudioEditorState::afterRegionsChanged()
{
    const double kept = model_.collapsedDuration();
    if (ppsFromLayout && viewportWidth > 0 && kept > 0)
        userPps = viewportWidth / kept;
    limitScroll();
}

bool AudioEditorState::splitAtCursor()
{
    hideContextMenu();
    if (!model_.splitAt(cursorSec))
        return false;
    afterRegionsChanged();
    return true;
}

bool AudioEditorState::splitAtMenu()
{
    cursorSec = contextMenuSec;
    return splitAtCursor();
}

AudioRegionModel::DeleteOutcome AudioEditorState::deleteAtMenu()
{
    cursorSec = contextMenuSec;
    return deleteAtCursor();
}

AudioRegionModel::DeleteOutcome AudioEditorState::deleteAtCursor()
{
    hideContextMenu();
    // The model writes to a copy, so the cursor moves only when a region was really deleted.
    double cursor = cursorSec;
    const auto outcome = model_.deleteAt(cursorSec, &cursor);
    if (outcome == AudioRegionModel::DeleteOutcome::Deleted) {
        cursorSec = cursor;
        afterRegionsChanged();
    }
    return outcome;
}

bool AudioEditorState::undoDelete()
{
    const auto start = model_.undoDelete();
    if (!start)
        return false;
    cursorSec = *start;
    afterRegionsChanged();
    return true;
}

// Entering a mode starts it from the whole file: trim gets a full selection, split gets an
// undivided model. The cursor stays where it is.
bool AudioEditorState::switchMode(Mode to)
{
    if (to == mode)
        return false;
    hideContextMenu();
    mode = to;
    if (to == Mode::trim) {
        trimStart = 0;
        trimEnd = durationSec();
    } else {
        model_.resetToWhole();
        afterRegionsChanged();
    }
    return true;
}

void AudioEditorState::skipToStart()
{
    hideContextMenu();
    if (auto s = model_.firstKeptStart())
        cursorSec = *s;
}

void AudioEditorState::skipToEnd()
{
    hideContextMenu();
    if (auto e = model_.lastKeptEnd())
        cursorSec = *e;
}

double AudioEditorState::oneDecimal(double value) { return std::round(value * 10) / 10; }

void AudioEditorState::trimSliderChanged(double start, double end)
{
    // Both tests need the old bounds, so they come before the assignments. The cursor follows a
    // handle that moved alone and stays put when both or neither moved.
    const bool startMoved = std::abs(start - trimStart) > 0.001;
    const bool endMoved = std::abs(end - trimEnd) > 0.001;
    trimStart = oneDecimal(start);
    trimEnd = oneDecimal(end);
    if (startMoved && !endMoved)
        cursorSec = trimStart;
    else if (endMoved && !startMoved)
        cursorSec = trimEnd;
}

std::optional<double> AudioEditorState::parseSeconds(const std::string& text)
{
    size_t from = text.find_first_not_of(" \t");
    size_t to = text.find_last_not_of(" \t");
    if (from == std::string::npos)
        return std::nullopt;
    const char* first = text.data() + from;
    const char* last = text.data() + to + 1;
    // std::from_chars doesn't accept a leading plus sign, so it is skipped here.
    if (*first == '+')
        ++first;
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    // Rejects trailing text such as "12s" or "1e3", and "inf" or "nan", which from_chars can
    // parse.
    if (ec != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool AudioEditorState::setTrimStartText(const std::string& text)
{
    const auto value = parseSeconds(text);
    const double hi = trimEnd - kMinTrimSec;
    if (!value || hi < 0)
        return false;
    // A number out of range is pulled to the nearest bound and still counts as set; only
    // unreadable text or a lack of room returns false.
    trimStart = tolerantClamp(*value, 0.0, hi);
    return true;
}

bool AudioEditorState::setTrimEndText(const std::string& text)
{
    const auto value = parseSeconds(text);
    const double lo = trimStart + kMinTrimSec;
    if (!value || lo > durationSec())
        return false;
    trimEnd = tolerantClamp(*value, lo, durationSec());
    return true;
}

std::pair<double, double> AudioEditorState::selectedCollapsed() const
{
    const int i = model_.regionAtOriginalTime(cursorSec);
    if (i < 0 || !model_.regions()[size_t(i)].enabled)
        return {0, 0};
    const AudioRegion& r = model_.regions()[size_t(i)];
    return {model_.originalToCollapsed(r.start), model_.originalToCollapsed(r.end)};
}

double AudioEditorState::outputLength() const
{
    return mode == Mode::trim ? trimLength() : model_.enabledDuration();
}

// Drops the sign and pads the seconds to four characters: 65.2 gives 1 minute and 52 tenths, so
// "5.2" becomes "05.2" and the result is "1:05.2".
std::string AudioEditorState::fmtSec(double seconds)
{
    const double a = std::abs(seconds);
    const long long minutes = static_cast<long long>(a / 60);
    const long long tenths = std::llround(std::fmod(a, 60) * 10);
    std::string secs = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    while (secs.size() < 4)
        secs.insert(secs.begin(), '0');
    return std::to_string(minutes) + ":" + secs;
}
