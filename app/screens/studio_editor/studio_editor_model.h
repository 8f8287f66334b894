#pragma once
// The working state shared by the studio editor and the frame studio: the composite
// being edited, the screen's mode flags, the play position and selection, and the
// tracking-effect and watermark working fields the preview maps read. UI-free.

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "app/models/studio_data.h"

// A proxy clip standing in for a source in the preview.
struct StudioProxyEntry {
    QString proxy;
    int rotation = 0;
};

// One section of the cut timeline during which the tracking effect is on.
struct StudioEffWin {
    double start = 0;
    double end = 0;
};

struct StudioEditorModel {
    enum class Layer { background, foreground, overlay };

    // ---- what the screen was opened with ----
    int canvasW = 1080;
    int canvasH = 1920;
    bool logoMode = false;
    bool frameMode = false;
    bool clipMode = false;
    bool imageMode = false;
    bool wipeMode = false;
    bool frameStudio = false; // the frame studio rather than the studio editor

    // ---- working state ----
    StudioData data;
    Layer selLayer = Layer::foreground;
    double scrubSec = 0;
    std::optional<int> selSegment;
    QString tool; // empty: no popup open
    bool playing = false;
    double playStartSec = 0;
    bool previewReady = false;
    bool busy = false;
    bool saving = false;
    double pxPerSec = 63;
    std::optional<double> lastSnap;
    bool studioZeroCopy = false;
    bool gpuPreviewPresent = false;
    std::optional<QString> voidBgPath;

    // tracking effect working fields
    bool effectMode = false;
    QString trackingType = QStringLiteral("blur");
    QString trackingShape = QStringLiteral("rect");
    double blurStrength = 10;
    double borderWidth = 3;
    std::uint32_t borderColor = 0xFFF44336u;
    double trackingRotation = 0;
    double boxX = 0.3, boxY = 0.3, boxW = 0.3, boxH = 0.25;
    std::vector<StudioEffWin> effWins;
    int selWin = -1; // the selected section, -1 for none
    bool boxDragging = false;
    std::vector<TrackingKeyframe> keys;

    // watermark working fields (the map itself is data.wm: one value, handed back as is)
    bool wmMode = false;
    double wmScaleAtStart = 0.25;

    // frame studio: the chroma pick ring
    bool chromaPicking = false;
    double pickerX = 0.5, pickerY = 0.5;
    std::optional<std::uint32_t> pickedColor;

    // frame studio: source boxes and text sources (their JSON maps) and their locks
    Json boxes = Json::array();
    Json texts = Json::array();
    std::set<QString> lockedTexts;
    std::set<int> lockedBoxes;
    // at most one of: a focused box, a focused text, the clip (the start state)
    std::optional<int> focusedBox;
    std::optional<int> focusedText;
    bool clipFocused = true;

    // The proxy clip of a source path, when a proxy index knows one.
    std::function<std::optional<StudioProxyEntry>(const QString&)> proxyFor;

    // ---- derived values ----
    bool hasAnyLayer() const;
    double dur() const;
    // The position asked of the engine: a little ahead while playing on pulled frames.
    double engineScrub(bool hasTexture) const;
    bool scrubInEffWindow() const;
    StudioTransform* selT();
    double aspect() const { return canvasH > 0 ? double(canvasW) / canvasH : 1.0; }
    bool fgIsGif() const;
    QString title() const;
    void clampScrub();
};
