#pragma once
// Duplicating a step from its card's copy button. The step's media and audio are
// listed first ("Clear & Duplicate") and the reporter unticks what the copy keeps; by
// default the copy loses all of them and keeps the template, texts, settings, stickers
// and visibility switches. The copy's media items get new ids, and the thumbnails
// stored for the source items are copied to those ids before the copy is shown, so the
// switch's own thumbnail pass finds them.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <vector>

class EditorScreen;
struct StepData;

struct DuplicateAsset {
    std::function<void(StepData&)> clear; // removes this asset from the copy
    QString icon;
    QString label;
};

class StepDuplication {
public:
    explicit StepDuplication(EditorScreen& screen);

    // The card's copy button: the sheet when the step has media or audio, else at once.
    QCoro::Task<void> duplicateStepAt(int index);
    static std::vector<DuplicateAsset> collectDuplicateAssets(const StepData& step);
    // The ticks chosen on the sheet, or none when it was cancelled.
    QCoro::Task<std::optional<std::vector<bool>>> showDuplicateSheet(int index, const std::vector<DuplicateAsset>& assets);
    QCoro::Task<void> performDuplicate(int index, std::vector<DuplicateAsset> assets, std::vector<bool> ticks);
    // Copies the stored item thumbnails of `source` to the ids of `copy`'s items.
    static QCoro::Task<void> copyStepFileThumbs(const StepData& source, StepData& copy, QString projectId);

    // "Clear all & Duplicate" while every asset is ticked, else "Duplicate".
    static QString actionText(const std::vector<bool>& ticks);

private:
    EditorScreen& screen_;
};
