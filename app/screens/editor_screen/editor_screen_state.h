#pragma once
// The state of the editor page: what is selected, which panel is open, the engine
// preview and the measured lengths. Every editor operation reads and writes it.

#include <QPointer>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

class CanvasBridge;

struct EditorScreenState {
    CanvasBridge* bridge = nullptr; // set when a canvas reports ready; every use checks it
    int currentStepIndex = 0;
    std::optional<int> selectedInputIndex;
    // The text box typed into live on the canvas; the engine preview leaves it out.
    std::optional<int> liveTextEditIndex;
    std::optional<QString> audioEditTrack; // "bg" or "vo"
    bool logoPanelOpen = false;
    bool logoUpgradeSuggested = false;
    int previewQuality = 75;
    bool nativeCanvasFailed = false;
    int nativeCanvasRetries = 0;
    bool driverDialogShown = false;
    bool scrollPanelOpen = false;
    bool scrollDirty = false;
    bool lbandPanelOpen = false;
    bool stickerPanelOpen = false;
    bool timestampPanelOpen = false;
    std::optional<int> selectedStickerIndex;
    std::map<QString, double> stickerAspects;
    bool tsGenerating = false;
    double voDurationSec = 0;
    std::optional<qint64> previewTextureId;
    bool isPlaying = false;
    double playPosSec = 0;
    double playEndSec = 0;
    bool staticEdit = true;
    bool previewBusy = false;
    double previewDurationSec = 0;
    QStringList missingFrames;
    bool frameMissing = false;
    bool showExportThumbnail = false;

    bool isAnyEditMode() const
    {
        return selectedInputIndex || audioEditTrack || logoPanelOpen || scrollPanelOpen || lbandPanelOpen
               || stickerPanelOpen || timestampPanelOpen;
    }
    bool useNativeCanvas() const { return !nativeCanvasFailed; }
    // Clears every edit mode (an opener then sets its own).
    void clearEditModes()
    {
        selectedInputIndex.reset();
        audioEditTrack.reset();
        logoPanelOpen = scrollPanelOpen = lbandPanelOpen = stickerPanelOpen = timestampPanelOpen = false;
    }
};
