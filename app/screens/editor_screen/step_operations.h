#pragma once
// The editor's operations on the list of steps: selecting, moving, deleting and adding
// a step, giving the selected step another template ("frame"), the stored default font
// for a step's text boxes, caching a step's template files, and copying the selected
// step's background music to other steps. Each change ends with an auto-save; changes
// that alter the step the canvas shows reload it into the canvas.
//
// The per-step preview folders of the thumbnail store follow their steps through
// moves, deletes and inserts, so a step's pictures stay with that step.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class EditorScreen;
class QWidget;
struct ProjectTypeConfig;
struct StepData;

class StepOperations {
public:
    using Json = nlohmann::ordered_json;
    // Opens the template chooser for a project size; the chosen source map, or none.
    using TemplateChooser = std::function<QCoro::Task<std::optional<Json>>(QWidget* context, const ProjectTypeConfig& size)>;
    // Makes sure the template's graphics file is here; "" without graphics, none when abandoned.
    using GfxFetcher = std::function<QCoro::Task<std::optional<QString>>(QWidget* context, Json source)>;

    explicit StepOperations(EditorScreen& screen);

    void switchToStep(int index);
    void moveStep(int from, int to);
    QCoro::Task<void> deleteStepAt(int index);
    QCoro::Task<void> showAddStepSheet();
    QCoro::Task<void> changeFrame();
    QCoro::Task<void> useBgOnAllSteps();
    // What the audio panel's "All steps" action runs (nothing awaited).
    void startUseBgOnAllSteps();
    // Music or voice-over of the selected step changed: save, measure again, redraw.
    void onAudioChanged();

    // Waits for the stored default font and applies it to the step's text boxes.
    static QCoro::Task<void> applyGlobalFontToStep(StepData& step);
    // The font map's non-null values replace the boxes' and their items' values.
    static void applyFontMap(StepData& step, const Json& font);
    // Starts caching the step template's graphics and thumbnail (nothing awaited);
    // files already cached are set on `step` at once, even before it joins the project.
    void cacheStepAssets(StepData& step);
    // The project-size row of the first step's template, or null.
    const ProjectTypeConfig* projectType() const;
    // The size the template chooser opens with: the selected step's, else 1080 x 1080.
    const ProjectTypeConfig& chooserSize() const;

    // Inserts a step after `index` and selects it (the duplicate's last steps).
    void insertStepAfter(int index, StepData step);

    // "Music added to 1 more step." / "Music added to <k> more steps."
    static QString musicAddedText(int steps);
    // The selected index after deleting `deleted` of `countBefore` steps.
    static int indexAfterDelete(int selected, int deleted, int countBefore);

    static void setTemplateChooserForTesting(TemplateChooser chooser);
    static void setGfxFetcherForTesting(GfxFetcher fetcher);

private:
    QCoro::Task<std::optional<Json>> chooseTemplate();
    void reloadCanvas();
    void followPreviewFolders(const std::vector<int>& sources);

    EditorScreen& screen_;
};
