#pragma once
// Everything the audio editor knows between two pictures: the regions, the cursor, the
// trim selection, zoom and scroll of the waveform, the context menu and the drag under
// way, with the rules that change them. No toolkit types: the sheet draws this state
// and routes gestures here, and the tests drive it directly.

#include <optional>
#include <string>

#include "app/widgets/audio_editor_sheet/audio_region_model.h"

class AudioEditorState {
public:
    enum class Mode { trim, split };
    enum class DragKind { none, cursor, pan };
    // Most zoom, in pixels per second.
    static constexpr double kMaxPps = 150;
    // A drag that starts nearer the cursor than this moves the cursor.
    static constexpr double kCursorGrabPx = 24;
    static constexpr double kEdgeScrollZonePx = 40;
    static constexpr double kEdgeScrollStepPx = 4;
    static constexpr double kMenuWidthPx = 148;
    static constexpr double kMinTrimSec = 0.1;

    // After a load: trim mode over the whole file, cursor at 0.
    void loaded(double durationSec, std::vector<double> peaks);

    AudioRegionModel& model() { return model_; }
    const AudioRegionModel& model() const { return model_; }
    double durationSec() const { return model_.durationSec(); }

    Mode mode = Mode::trim;
    double cursorSec = 0;
    double trimStart = 0;
    double trimEnd = 0;
    double userPps = 0;
    // True while the zoom is the fit a layout chose rather than one the user set.
    bool ppsFromLayout = false;
    double scrollOffset = 0;
    double viewportWidth = 0;
    bool showContextMenu = false;
    double contextMenuX = 0, contextMenuY = 0;
    // File time of the tap that opened the menu: its entries act there, not at the
    // playhead the tap set running.
    double contextMenuSec = 0;
    bool draggingCursor = false;
    bool panning = false;
    double dragStartX = 0, dragStartY = 0, dragStartScroll = 0;

    double effectivePps() const;
    double totalWaveformWidth() const;
    double maxScrollOffset() const;
    double cursorScreenX() const;
    // Keeps the scroll within the waveform (after a rebuild of the collapsed view).
    void limitScroll();

    // The view was laid out at `width`. Until the user zooms, each new width fits the kept
    // audio again: the first layout can come while the view is still hidden and tiny.
    void layoutAt(double width);

    // Zoom slider: fit .. kMaxPps (fit .. fit + 1 when fit reaches kMaxPps).
    double zoomFit() const;
    double zoomMin() const { return zoomFit(); }
    double zoomMax() const;
    double zoomValue() const;
    int zoomPercent() const;
    // Sets the zoom, keeping the audio at the centre of the view where it was.
    void zoomTo(double pps);

    // Gestures on the waveform. A tap moves the cursor and opens the menu (false when
    // there is nothing to tap on); the caller then plays from the cursor.
    bool tapAt(double x, double y);
    DragKind dragStart(double x, double y);
    void dragUpdate(double x);
    // What the drag that just ended did.
    DragKind dragEnd();
    // Hides the menu; true when it was shown.
    bool hideContextMenu();
    // Left and top edge of the menu card. When the view is narrower than the card the
    // card keeps to the left margin.
    double contextMenuLeft() const;
    double contextMenuTop() const;

    // Region edits at the cursor; true when something changed.
    bool splitAtCursor();
    AudioRegionModel::DeleteOutcome deleteAtCursor();
    // The menu's entries: the cursor goes back to where the menu was opened first.
    bool splitAtMenu();
    AudioRegionModel::DeleteOutcome deleteAtMenu();
    bool undoDelete();

    // Tab switch; false when `to` is the current mode.
    bool switchMode(Mode to);
    void skipToStart();
    void skipToEnd();

    // The range slider moved to (start, end); values are kept to one decimal.
    void trimSliderChanged(double start, double end);
    // The Start / End dialogs: limits and the value "Set" stores. Near the file's ends
    // the two fields' ranges can be empty; the value then stays where it is.
    double startFieldLimit() const { return trimEnd - kMinTrimSec; }
    double endFieldLimit() const { return durationSec(); }
    bool setTrimStartText(const std::string& text);
    bool setTrimEndText(const std::string& text);
    double trimLength() const { return trimEnd - trimStart; }

    // The selected part in collapsed time (the kept region under the cursor), or 0, 0.
    std::pair<double, double> selectedCollapsed() const;
    // Length the export writes: the selection in trim mode, the kept audio in split mode.
    double outputLength() const;

    // m:ss.s with the seconds padded to four characters ("1:05.0", "0:03.2").
    static std::string fmtSec(double seconds);
    // A decimal number as typed ("1.5", " 2 "); nothing for anything else.
    static std::optional<double> parseSeconds(const std::string& text);
    // The value held to one decimal, as written and read back.
    static double oneDecimal(double value);

private:
    void moveCursorForDrag(double x);
    // After the kept audio changed length: an unzoomed view fits it again, then the
    // scroll is kept within it.
    void afterRegionsChanged();

    AudioRegionModel model_;
};
