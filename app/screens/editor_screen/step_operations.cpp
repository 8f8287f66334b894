/*
 * Changes the step list of the open project: selects, moves, deletes, adds and inserts steps,
 * swaps a step's template and spreads music over other steps. A change of order or number also
 * hands the thumbnail store a list of old positions, so stored previews can follow their steps.
 * Tasks that wait on a dialog or picker check afterwards that the screen still exists, and before
 * using an old index that the step count is the same. Adding and inserting both end in
 * switchToStep, which reloads the canvas and schedules the save.
 */
#include "app/screens/editor_screen/step_operations.h"

#include "app/screens/editor_screen/editor_panel_host.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <set>

#include "app/models/project_defaults_service.h"
#include "app/models/project_model.h"
#include "app/models/project_type_config.h"
#include "app/screens/editor_screen/editor_canvas_sync.h"
#include "app/widgets/editor_dialog.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/screens/editor_screen/editor_selection.h"
#include "app/widgets/navigator.h"
#include "app/screens/template_picker_screen.h"
#include "app/config/env.h"
#include "app/utils/app_logger.h"
#include "app/services/asset_cache_service.h"
#include "app/services/canvas_bridge.h"
#include "app/services/thumbnail_file_store.h"
#include "app/utils/json_reader.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/gfx_download_dialog.h"
#include "app/widgets/notice.h"
#include "app/widgets/painted_icons.h"
#include "app/widgets/themed_style.h"

namespace {
const QString kStepOpsTag = QStringLiteral("Editor");

// One chooser shared by all StepOperations objects. While it is empty chooseTemplate opens the
// real picker; gfxFetcherOverride below works the same way for the download dialog.
StepOperations::TemplateChooser& chooserOverride()
{
    static StepOperations::TemplateChooser chooser;
    return chooser;
}

StepOperations::GfxFetcher& gfxFetcherOverride()
{
    static StepOperations::GfxFetcher fetcher;
    return fetcher;
}

// The template picker in pick mode, over the editor's page stack.
QCoro::Task<std::optional<nlohmann::ordered_json>> pickTemplateOnPicker(QWidget* context, const ProjectTypeConfig& size)
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return std::nullopt;
    auto result = nav->pushForResult(new TemplatePickerScreen(size, true));
    const QVariant picked = co_await result;
    if (!picked.isValid())
        co_return std::nullopt;
    JsonReadFailure failure;
    std::optional<nlohmann::ordered_json> map = readJson(picked.toByteArray(), kJsonMessageCap, &failure);
    if (!map)
        AppLogger::info(kStepOpsTag, QStringLiteral("[Editor] template choice not readable: ") + failure.reason);
    else if (map->is_object())
        co_return map;
    co_return std::nullopt;
}

// Replaces `target` with the font map's value for `key` when the map holds one.
template <typename T>
void takeFontValue(const nlohmann::ordered_json& font, const char* key, T& target)
{
    // find gives end() for a missing key, and also when the JSON value is not an object, so an
    // unsuitable font map changes nothing.
    auto it = font.find(key);
    if (it == font.end() || it->is_null())
        return;
    // The branch is picked at compile time from the target's type. A value of the wrong JSON type
    // is ignored and the old setting stays. Numbers are read as double and cut to int, so 700.0
    // gives 700.
    if constexpr (std::is_same_v<T, QString>) {
        if (it->is_string())
            target = QString::fromStdString(it->get<std::string>());
    } else if constexpr (std::is_same_v<T, bool>) {
        if (it->is_boolean())
            target = it->get<bool>();
    } else {
        if (it->is_number())
            target = int(it->get<double>());
    }
}

template <typename Box>
void applyFontTo(Box& box, const nlohmann::ordered_json& font)
{
    takeFontValue(font, "fontFamily", box.fontFamily);
    takeFontValue(font, "isBold", box.isBold);
    takeFontValue(font, "isItalic", box.isItalic);
    takeFontValue(font, "fontWeight", box.fontWeight);
}

// Sets a cached file path on every step whose template names that file.
void storeCachedPath(EditorScreen* screen, const QString& url, bool gfx, const QString& path)
{
    if (!screen || path.isEmpty())
        return;
    for (StepData& step : screen->project().steps) {
        const TemplateModel& t = step.template_;
        const QString stepUrl = gfx ? Env::joinFileUrl(t.baseUrl, t.gfxPath()) : Env::joinFileUrl(t.baseUrl, t.json.img);
        if (stepUrl == url)
            (gfx ? step.template_.cachedGfxPath : step.template_.cachedThumbPath) = path;
    }
}

// The URL is taken by value and the screen through a QPointer, because this task goes on after its
// caller has returned and may outlast the screen. An exception from the cache is logged here and
// goes no further.
QCoro::Task<void> downloadAsset(QPointer<EditorScreen> screen, QString url, bool gfx)
{
    try {
        auto get = AssetCacheService::getFile(url, gfx ? CacheType::gfx : CacheType::thumbnail);
        const QString path = co_await get;
        if (screen && screen->mounted()) {
            storeCachedPath(screen, url, gfx, path);
            screen->rebuild();
        }
    } catch (const std::exception& e) {
        // The card keeps its placeholder picture.
        AppLogger::info(kStepOpsTag, QStringLiteral("[Editor] template file not cached: ") + QString::fromUtf8(e.what()));
    }
}
} // namespace

StepOperations::StepOperations(EditorScreen& screen) : screen_(screen) {}

void StepOperations::setTemplateChooserForTesting(TemplateChooser chooser) { chooserOverride() = std::move(chooser); }
void StepOperations::setGfxFetcherForTesting(GfxFetcher fetcher) { gfxFetcherOverride() = std::move(fetcher); }

const ProjectTypeConfig* StepOperations::projectType() const
{
    // Needs at least one step, as front() on an empty list is undefined. deleteStepAt keeps to
    // this by refusing to delete the last one. The result is null when no project type has these
    // dimensions.
    const TemplateJson& first = screen_.project().steps.front().template_.json;
    return ProjectTypeConfig::lookup(first.width, first.height);
}

const ProjectTypeConfig& StepOperations::chooserSize() const
{
    const TemplateJson& body = screen_.currentStep().template_.json;
    if (const ProjectTypeConfig* row = ProjectTypeConfig::lookup(body.width, body.height))
        return *row;
    // The square row must exist in the type table, since the lookup is dereferenced without a
    // test.
    return *ProjectTypeConfig::lookup(1080, 1080);
}

void StepOperations::reloadCanvas()
{
    runReported(screen_.canvasSync().reloadTemplate(), nullptr, "[Editor]");
}

void StepOperations::followPreviewFolders(const std::vector<int>& sources)
{
    // Entry i of sources is the old index of the step that now stands at i, or -1 for a step that
    // is new. The list must be built against the order before the change and be as long as the new
    // step list.
    ThumbnailFileStore::reorderSteps(screen_.project().id, sources);
}

// ---------------------------------------------------------------- select, move, delete

void StepOperations::switchToStep(int index)
{
    EditorScreenState& s = screen_.state();
    // The export thumbnail is left before the index is compared, so choosing the step that is
    // already selected still returns from the thumbnail to that step.
    if (s.showExportThumbnail) {
        s.showExportThumbnail = false;
        screen_.rebuild();
    }
    const int count = int(screen_.project().steps.size());
    if (index == s.currentStepIndex || index < 0 || index >= count)
        return;
    // The edit modes belong to the old step, so they are cleared before the index changes and
    // before the rebuild shows the new one.
    s.clearEditModes();
    s.currentStepIndex = index;
    // The new step's preview draws every text box again.
    screen_.selection().endLiveTextEdit();
    screen_.rebuild();
    runReported(screen_.probeVoDuration(), nullptr, "[Editor]");
    reloadCanvas();
    screen_.scheduleAutoSave();
}

// Moves one step and makes it the selected one. `to` is its final index, not a gap between steps:
// moving 0 to 2 in A B C D gives B C A D.
void StepOperations::moveStep(int from, int to)
{
    auto& steps = screen_.project().steps;
    const int count = int(steps.size());
    if (from == to || from < 0 || to < 0 || from >= count || to >= count)
        return;
    StepData moved = std::move(steps[size_t(from)]);
    steps.erase(steps.begin() + from);
    // After the erase the list is one shorter, so the largest `to`, count - 1, is its end and
    // still a valid place to insert.
    steps.insert(steps.begin() + to, std::move(moved));
    std::vector<int> sources;
    for (int i = 0; i < count; ++i)
        if (i != from)
            sources.push_back(i);
    // Repeats the move on the indices: for 0 to 2 of four steps, 1 2 3 becomes 1 2 0 3.
    sources.insert(sources.begin() + to, from);
    followPreviewFolders(sources);
    EditorScreenState& s = screen_.state();
    const bool stepChanged = s.currentStepIndex != to;
    s.currentStepIndex = to;
    if (stepChanged) {
        s.clearEditModes();
        screen_.selection().endLiveTextEdit();
        runReported(screen_.probeVoDuration(), nullptr, "[Editor]");
    }
    screen_.rebuild();
    reloadCanvas();
    screen_.scheduleAutoSave();
}

// Keeps the same step selected where it still exists. With three steps and step 1 selected,
// deleting 0 gives 0. Deleting the selected step 1 keeps index 1, which is now the following step.
// If the selected step was last, the first test gives the new last index: selected 2 of three
// becomes 1, whichever step was deleted.
int StepOperations::indexAfterDelete(int selected, int deleted, int countBefore)
{
    const int countAfter = countBefore - 1;
    if (selected >= countAfter)
        return countAfter - 1;
    if (deleted < selected)
        return selected - 1;
    return selected;
}

QCoro::Task<void> StepOperations::deleteStepAt(int index)
{
    const int count = int(screen_.project().steps.size());
    // A project keeps at least one step; other code here reads the first and the current step
    // without testing for an empty list.
    if (count < 2 || index < 0 || index >= count)
        co_return;
    QPointer<EditorScreen> self(&screen_);
    QPointer<EditorDialog> dialog = new EditorDialog(&screen_, QStringLiteral("deleteStepDialog"), QStringLiteral("Delete Step"));
    dialog->addText(QStringLiteral("Delete Step %1? This cannot be undone.").arg(index + 1));
    dialog->addButton(QStringLiteral("Cancel"), 0);
    QPushButton* remove = dialog->addButton(QStringLiteral("Delete"), 1);
    remove->setProperty("variant", "text");
    ThemedStyle::set(remove, QStringLiteral("QPushButton { color: #E53935; font-weight: 600; }"));
    auto ask = EditorDialog::run(dialog);
    const int answer = co_await ask;
    // The dialog named the step by its index. If the count has changed by now, that index may
    // point at another step, so nothing is deleted.
    if (answer != 1 || !self || !screen_.mounted() || int(screen_.project().steps.size()) != count)
        co_return;
    auto& steps = screen_.project().steps;
    steps.erase(steps.begin() + index);
    EditorScreenState& s = screen_.state();
    const int before = s.currentStepIndex;
    // Worked out from the selection before the delete and the old count, as indexAfterDelete
    // expects.
    s.currentStepIndex = indexAfterDelete(before, index, count);
    // The selected input is an index into one step's boxes and may not fit the step shown next.
    s.selectedInputIndex.reset();
    // The deleted index is left out: deleting 1 of four steps gives 0 2 3.
    std::vector<int> sources;
    for (int i = 0; i < count; ++i)
        if (i != index)
            sources.push_back(i);
    followPreviewFolders(sources);
    // If another step was deleted, the same step stays on show, so its voice-over length still
    // holds and needs no new measurement.
    if (before == index) {
        // Another step is shown now: its preview draws every text box.
        screen_.selection().endLiveTextEdit();
        runReported(screen_.probeVoDuration(), nullptr, "[Editor]");
    }
    screen_.rebuild();
    reloadCanvas();
    screen_.scheduleAutoSave();
}

// ---------------------------------------------------------------- add and change frame

QCoro::Task<std::optional<nlohmann::ordered_json>> StepOperations::chooseTemplate()
{
    QPointer<EditorScreen> self(&screen_);
    // A copy kept in the coroutine, so the size passed to the picker stays valid while the picker
    // is open.
    const ProjectTypeConfig size = chooserSize();
    auto choose = chooserOverride() ? chooserOverride()(&screen_, size) : pickTemplateOnPicker(&screen_, size);
    std::optional<Json> source = co_await choose;
    if (!source || !self || !screen_.mounted())
        co_return std::nullopt;
    auto fetch = gfxFetcherOverride() ? gfxFetcherOverride()(&screen_, *source) : showGfxDownloadDialog(&screen_, *source);
    const std::optional<QString> gfx = co_await fetch;
    // The path is only tested here and not passed on; cacheStepAssets looks the file up in the
    // cache once the step exists.
    if (!gfx || !self || !screen_.mounted())
        co_return std::nullopt;
    co_return source;
}

QCoro::Task<void> StepOperations::showAddStepSheet()
{
    QPointer<EditorScreen> self(&screen_);
    auto choose = chooseTemplate();
    const std::optional<Json> source = co_await choose;
    if (!source || !self)
        co_return;
    std::optional<StepData> step;
    try {
        TemplateModel templ = TemplateModel::fromJson(*source);
        // The id is copied out first, because templ is moved in the next call.
        const QString id = templ.id;
        step.emplace(*source, std::move(templ), id);
    } catch (const std::exception& e) {
        EditorDialog::errorSnack(&screen_, QStringLiteral("This template cannot be used: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    auto font = ProjectDefaultsService::getFont();
    const DefaultsReply<Json> reply = co_await font;
    if (!self || !screen_.mounted())
        co_return;
    // Without stored font defaults the step keeps the fonts of its template.
    if (reply.value)
        applyFontMap(*step, *reply.value);
    // Runs before the push, so a path that is already cached moves into the list together with the
    // step.
    cacheStepAssets(*step);
    auto& steps = screen_.project().steps;
    steps.push_back(std::move(*step));
    std::vector<int> sources;
    // The size already includes the new step, so the loop covers the old indices and the -1 stands
    // for the new one: adding to three steps gives 0 1 2 -1.
    for (int i = 0; i + 1 < int(steps.size()); ++i)
        sources.push_back(i);
    sources.push_back(-1);
    followPreviewFolders(sources);
    screen_.rebuild();
    // The new last index can't equal the current one, so switchToStep doesn't return early and
    // does load the new step.
    switchToStep(int(steps.size()) - 1);
}

void StepOperations::insertStepAfter(int index, StepData step)
{
    auto& steps = screen_.project().steps;
    // The clamp turns an index past the end into an append and a negative one into an insert at
    // the front.
    const int at = std::clamp(index + 1, 0, int(steps.size()));
    steps.insert(steps.begin() + at, std::move(step));
    std::vector<int> sources;
    for (int i = 0; i + 1 < int(steps.size()); ++i)
        sources.push_back(i);
    // Inserting after step 1 of four gives 0 1 -1 2 3.
    sources.insert(sources.begin() + at, -1);
    followPreviewFolders(sources);
    EditorScreenState& s = screen_.state();
    // The shift also matters for the switch: if the step at `at` was selected before the insert,
    // switchToStep(at) would otherwise find the index unchanged and return without loading the new
    // step.
    if (s.currentStepIndex >= at)
        ++s.currentStepIndex; // the same step stays selected until the switch below
    screen_.rebuild();
    switchToStep(at);
}

QCoro::Task<void> StepOperations::changeFrame()
{
    QPointer<EditorScreen> self(&screen_);
    QPointer<EditorDialog> dialog = new EditorDialog(&screen_, QStringLiteral("changeFrameDialog"), QStringLiteral("Change Frame?"));
    dialog->setIcon(PaintedIcons::warningTriangle(28, QColor(0xFF, 0xA0, 0x00)));
    dialog->addText(QStringLiteral("Changing the frame will replace the current template and wipe the input data for this "
                                   "step. Audio, stickers and other settings will be kept.\n\nAre you sure?"));
    dialog->addButton(QStringLiteral("Cancel"), 0);
    dialog->addButton(QStringLiteral("Change"), 1, true);
    auto ask = EditorDialog::run(dialog);
    const int answer = co_await ask;
    if (answer != 1 || !self || !screen_.mounted())
        co_return;
    // The step is found again after every wait: steps may have moved meanwhile.
    const int stepIndex = screen_.state().currentStepIndex;
    // The index is taken after the confirmation, so it names the step selected when the user
    // agreed. The count is kept beside it, and a different count after a later wait ends the
    // change.
    const int count = int(screen_.project().steps.size());
    auto choose = chooseTemplate();
    const std::optional<Json> source = co_await choose;
    if (!source || !self || int(screen_.project().steps.size()) != count)
        co_return;
    TemplateModel templ;
    try {
        // Parsed into a local first, so a template that can't be used leaves the step as it was.
        templ = TemplateModel::fromJson(*source);
    } catch (const std::exception& e) {
        EditorDialog::errorSnack(&screen_, QStringLiteral("This template cannot be used: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    auto font = ProjectDefaultsService::getFont();
    const DefaultsReply<Json> reply = co_await font;
    if (!self || !screen_.mounted() || int(screen_.project().steps.size()) != count)
        co_return;
    StepData& step = screen_.project().steps.at(size_t(stepIndex));
    // The JSON, the id and the parsed model describe the same template and are replaced together,
    // with no wait between them. The id is read before templ is moved away.
    step.templateSource = *source;
    step.templateId = templ.id;
    step.template_ = std::move(templ);
    // The new template brings its own fonts, so the defaults are applied after it is in place.
    if (reply.value)
        applyFontMap(step, *reply.value);
    cacheStepAssets(step);
    // The old template's slot pictures belong to boxes that no longer exist.
    runReported(ThumbnailFileStore::deleteStep(screen_.project().id, stepIndex), nullptr, "[Editor]");
    EditorScreenState& s = screen_.state();
    // Both selections could point at things of the old template or its open editor, so they are
    // dropped before the rebuild.
    s.selectedInputIndex.reset();
    s.audioEditTrack.reset();
    // The canvas and the voice-over length follow the selected step, so they are renewed only if
    // the changed step is still that one.
    if (stepIndex == s.currentStepIndex) {
        screen_.selection().endLiveTextEdit();
        runReported(screen_.probeVoDuration(), nullptr, "[Editor]");
        reloadCanvas();
    }
    screen_.rebuild();
    screen_.scheduleAutoSave();
}

// ---------------------------------------------------------------- font and assets

void StepOperations::applyFontMap(StepData& step, const Json& font)
{
    for (TemplateInput& input : step.inputs()) {
        if (input.type != InputType::textInput)
            continue;
        applyFontTo(input, font);
        for (TextDataItem& item : input.textItems)
            applyFontTo(item, font);
    }
}

// The step is held by reference across the wait, so the caller must keep it alive and in place
// until the task ends.
QCoro::Task<void> StepOperations::applyGlobalFontToStep(StepData& step)
{
    auto font = ProjectDefaultsService::getFont();
    const DefaultsReply<Json> reply = co_await font;
    if (reply.value)
        applyFontMap(step, *reply.value);
}

// Fills in the paths of the template's gfx and thumbnail files. A cached file is set at once;
// otherwise a download starts in the background and storeCachedPath sets the path when it ends. An
// empty URL is skipped. The step reference is not kept by the downloads, so the caller may move
// the step into the list right after this call.
void StepOperations::cacheStepAssets(StepData& step)
{
    TemplateModel& t = step.template_;
    const QString gfxUrl = Env::joinFileUrl(t.baseUrl, t.gfxPath());
    const QString thumbUrl = Env::joinFileUrl(t.baseUrl, t.json.img);
    QPointer<EditorScreen> self(&screen_);
    // A file already in the cache goes straight onto this step: a new or copied step
    // is not in the project's list yet, so a by-URL update of the list would miss it.
    // A download finishes later, when the step is in the list.
    if (!gfxUrl.isEmpty()) {
        if (const std::optional<QString> cached = AssetCacheService::getCachedPath(gfxUrl, CacheType::gfx))
            t.cachedGfxPath = *cached;
        else
            runReported(downloadAsset(self, gfxUrl, true), nullptr, "[Editor]");
    }
    if (!thumbUrl.isEmpty()) {
        if (const std::optional<QString> cached = AssetCacheService::getCachedPath(thumbUrl, CacheType::thumbnail))
            t.cachedThumbPath = *cached;
        else
            runReported(downloadAsset(self, thumbUrl, false), nullptr, "[Editor]");
    }
}

// ---------------------------------------------------------------- music on all steps

QString StepOperations::musicAddedText(int steps)
{
    return steps == 1 ? QStringLiteral("Music added to 1 more step.") : QStringLiteral("Music added to %1 more steps.").arg(steps);
}

void StepOperations::startUseBgOnAllSteps() { runReported(useBgOnAllSteps(), &screen_, "[Editor]"); }

void StepOperations::onAudioChanged() { screen_.panelHost().onAudioChanged(); }

QCoro::Task<void> StepOperations::useBgOnAllSteps()
{
    const int count = int(screen_.project().steps.size());
    const int selected = screen_.state().currentStepIndex;
    // There must be music on the current step to copy and at least one other step to receive it.
    if (!screen_.currentStep().bgMusicPath || count < 2)
        co_return;
    QPointer<EditorScreen> self(&screen_);
    // Shared between the checkboxes' handlers and this coroutine, so the set read after the dialog
    // holds the final ticks. It starts full to match the boxes, which all start ticked.
    auto chosen = std::make_shared<std::set<int>>();
    for (int i = 0; i < count; ++i)
        chosen->insert(i);
    QPointer<EditorDialog> dialog =
        new EditorDialog(&screen_, QStringLiteral("useMusicOnAllStepsDialog"), QStringLiteral("Use music on all steps"));
    dialog->setFixedWidth(320);
    dialog->addText(QStringLiteral("Untick the steps to leave out."));
    for (int i = 0; i < count; ++i) {
        const QString label = i == selected ? QStringLiteral("Step %1 (this step)").arg(i + 1) : QStringLiteral("Step %1").arg(i + 1);
        auto* box = new QCheckBox(label, dialog);
        box->setObjectName(QStringLiteral("musicStep%1").arg(i + 1));
        box->setChecked(true);
        // The current step is the source of the music, so its box stays ticked and can't be
        // changed; the loop below skips it.
        box->setEnabled(i != selected);
        QObject::connect(box, &QCheckBox::toggled, dialog, [chosen, i](bool on) {
            if (on)
                chosen->insert(i);
            else
                chosen->erase(i);
        });
        dialog->content()->addWidget(box);
    }
    dialog->addButton(QStringLiteral("Cancel"), 0);
    dialog->addButton(QStringLiteral("Apply"), 1, true);
    auto ask = EditorDialog::run(dialog);
    const int answer = co_await ask;
    // The ticks are step indices from before the dialog, so a changed count makes them unusable
    // and ends the task.
    if (answer != 1 || !self || !screen_.mounted() || int(screen_.project().steps.size()) != count)
        co_return;
    auto& steps = screen_.project().steps;
    const StepData& source = steps.at(size_t(selected));
    int changed = 0;
    for (int i : *chosen) {
        if (i == selected)
            continue;
        StepData& step = steps.at(size_t(i));
        // The path, volume and split data are copied together, so the other step plays the music
        // with the same cuts and loudness. Its own earlier music settings are overwritten.
        step.bgMusicPath = source.bgMusicPath;
        step.bgMusicVolume = source.bgMusicVolume;
        step.bgSplitData = source.bgSplitData;
        ++changed;
    }
    onAudioChanged();
    // If the other boxes were all unticked, nothing was copied and no notice appears.
    if (changed > 0)
        Notice::show(&screen_, musicAddedText(changed), 3000);
}
