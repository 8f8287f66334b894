#pragma once
// The add-file menu of a video box: "Add videos" always; in a live frame "Fill colour";
// otherwise "Quick pick", "Image slider", "Virtual studio" and "Pick from saved part",
// the last two only enabled while the box may take a studio composite.

#include <QString>

#include <vector>

#include "app/widgets/bottom_sheet.h"

class AddFileMenuSheet : public BottomSheet {
    Q_OBJECT
public:
    enum Action { addVideos, fillColour, quickPick, imageSlider, virtualStudio, savedPart };
    struct Entry {
        Action action = addVideos;
        QString title;
        QString subtitle;
        bool enabled = true;
        bool newBadge = false;
    };
    struct State {
        bool liveFrame = false;
        bool canUseStudio = true;
        bool hasStudio = false;
        bool hasSavedParts = false;
        int savedPartCount = 0;
    };
    static std::vector<Entry> entriesFor(const State& state);

    AddFileMenuSheet(QWidget* context, const State& state);
    const std::vector<Entry>& entries() const { return entries_; }
    // Chooses an entry as a tap would (a disabled one does nothing).
    void choose(Action action);

private:
    std::vector<Entry> entries_;
};
