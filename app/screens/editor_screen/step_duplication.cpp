/*
 * Makes a copy of a step, after asking which of its media and audio the copy should lose.
 * collectDuplicateAssets turns the step into a list of labelled clearing functions, the sheet
 * returns one tick per entry, and performDuplicate runs the ticked functions on the copy, never on
 * the source. The copy then gets its thumbnails and is handed to StepOperations for insertion. The
 * user or other code may change the project during the waits, so the screen and the step count are
 * tested again after the sheet and after the thumbnail copying.
 */
#include "app/screens/editor_screen/step_duplication.h"

#include <qcoro/qcorotask.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>

#include "app/models/project_model.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/screens/editor_screen/step_operations.h"
#include "app/services/thumbnail_file_store.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/button_text.h"
#include "app/widgets/themed_style.h"

namespace {
// Empties the media items of box `k` of the copy (nothing when it has no such box).
std::function<void(StepData&)> clearBox(std::size_t k)
{
    // The box is remembered by its index and not by a reference, because the function runs later
    // and on another object, the copy. The custom thumbnail goes with the media it was set for.
    return [k](StepData& copy) {
        if (k >= copy.inputs().size())
            return;
        copy.inputs()[k].videoFiles.clear();
        copy.inputs()[k].thumbOverride.reset();
    };
}

// Plain pointers to widgets that belong to the sheet's row, small enough to be captured by value
// in the toggle handler.
struct DuplicateRow {
    QCheckBox* box;
    QLabel* state;
};

void showRowState(const DuplicateRow& row)
{
    const bool removed = row.box->isChecked();
    row.state->setText(removed ? QStringLiteral("Will be removed") : QStringLiteral("Will be kept"));
    ThemedStyle::set(row.state, removed ? QStringLiteral("color: #E53935; font-size: 12px;") : QStringLiteral("color: #43A047; font-size: 12px;"));
}
} // namespace

StepDuplication::StepDuplication(EditorScreen& screen) : screen_(screen) {}

// Lists boxes that hold media, then the voice-over, then the music. The numbers count the listed
// boxes of a type, not their place in the template: with an empty video box followed by two
// filled, unnamed ones the labels are "Video 1" and "Video 2". A named box uses up a number as
// well. A filled box of another type is not listed, so the copy keeps its files.
std::vector<DuplicateAsset> StepDuplication::collectDuplicateAssets(const StepData& step)
{
    std::vector<DuplicateAsset> assets;
    int videos = 0;
    int stickers = 0;
    const auto& inputs = step.inputs();
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const TemplateInput& input = inputs[k];
        if (input.videoFiles.empty())
            continue;
        if (input.type == InputType::video) {
            ++videos;
            assets.push_back({clearBox(k), QStringLiteral("🎥"),
                              input.displayName.isEmpty() ? QStringLiteral("Video %1").arg(videos) : input.displayName});
        } else if (input.type == InputType::sticker) {
            ++stickers;
            assets.push_back({clearBox(k), QStringLiteral("☺"),
                              input.displayName.isEmpty() ? QStringLiteral("Sticker %1").arg(stickers) : input.displayName});
        }
    }
    if (step.voiceOverPath)
        assets.push_back({[](StepData& copy) {
                              copy.voiceOverPath.reset();
                              copy.voSplitData.reset();
                          },
                          QStringLiteral("🎙"), QStringLiteral("Voice Over")});
    if (step.bgMusicPath)
        assets.push_back({[](StepData& copy) {
                              copy.bgMusicPath.reset();
                              copy.bgSplitData.reset();
                          },
                          QStringLiteral("♫"), QStringLiteral("Background Music")});
    return assets;
}

QString StepDuplication::actionText(const std::vector<bool>& ticks)
{
    // all_of is true for an empty list, so no ticks at all would also give the "Clear all" text;
    // duplicateStepAt doesn't open the sheet in that case.
    return std::all_of(ticks.begin(), ticks.end(), [](bool t) { return t; }) ? QStringLiteral("Clear all & Duplicate")
                                                                              : QStringLiteral("Duplicate");
}

QCoro::Task<void> StepDuplication::duplicateStepAt(int index)
{
    if (index < 0 || index >= int(screen_.project().steps.size()))
        co_return;
    QPointer<EditorScreen> self(&screen_);
    std::vector<DuplicateAsset> assets = collectDuplicateAssets(screen_.project().steps.at(size_t(index)));
    // With nothing to ask about, the empty lists make performDuplicate clear nothing and copy the
    // step as it is.
    if (assets.empty()) {
        auto copy = performDuplicate(index, {}, {});
        co_await copy;
        co_return;
    }
    const int count = int(screen_.project().steps.size());
    auto ask = showDuplicateSheet(index, assets);
    const std::optional<std::vector<bool>> ticks = co_await ask;
    // The index was chosen before the wait. If steps were added or removed meanwhile it may name
    // another step or none, so the request is dropped. The self test comes first because screen_
    // must not be touched once the screen is gone.
    if (!ticks || !self || !screen_.mounted() || int(screen_.project().steps.size()) != count)
        co_return;
    auto copy = performDuplicate(index, std::move(assets), *ticks);
    co_await copy;
}

QCoro::Task<std::optional<std::vector<bool>>> StepDuplication::showDuplicateSheet(int index,
                                                                                  const std::vector<DuplicateAsset>& assets)
{
    Q_UNUSED(index);
    auto* sheet = new BottomSheet(&screen_, {0.5, 0.4, 0.9});
    sheet->setObjectName(QStringLiteral("duplicateSheet"));
    QWidget* card = sheet->card();
    auto* heading = new QLabel(QStringLiteral("🧹  Clear & Duplicate"), card);
    QFont hf = heading->font();
    hf.setPixelSize(18);
    hf.setBold(true);
    heading->setFont(hf);
    sheet->body()->addWidget(heading);
    auto* intro = new QLabel(QStringLiteral("A copy of this step will be made. Ticked items are REMOVED from the copy — "
                                            "untick whatever you want to keep."),
                             card);
    intro->setWordWrap(true);
    sheet->body()->addWidget(intro);

    // The toggle handlers and this coroutine share one vector, so the answer read after the wait
    // holds the latest ticks. Entry i belongs to assets[i], and performDuplicate relies on that
    // order.
    auto ticks = std::make_shared<std::vector<bool>>(assets.size(), true);
    // The button is created before the rows because their handlers capture it, but it joins the
    // layout last, below them.
    auto* go = new QPushButton(ButtonText::literal(actionText(*ticks)), card);
    go->setObjectName(QStringLiteral("duplicateGo"));
    for (std::size_t i = 0; i < assets.size(); ++i) {
        auto* row = new QWidget(card);
        row->setObjectName(QStringLiteral("duplicateRow%1").arg(i));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 2, 4, 2);
        auto* box = new QCheckBox(row);
        box->setChecked(true);
        line->addWidget(box);
        auto* texts = new QVBoxLayout;
        auto* label = new QLabel(assets[i].label, row);
        QFont lf = label->font();
        lf.setWeight(QFont::DemiBold);
        label->setFont(lf);
        texts->addWidget(label);
        auto* state = new QLabel(row);
        texts->addWidget(state);
        line->addLayout(texts, 1);
        line->addWidget(new QLabel(assets[i].icon, row));
        const DuplicateRow parts{box, state};
        showRowState(parts);
        // Connected after setChecked(true), so the initial tick triggers no handler; showRowState
        // has already set the first text. With the sheet as context object the connection ends
        // when the sheet is destroyed.
        QObject::connect(box, &QCheckBox::toggled, sheet, [ticks, i, parts, go](bool on) {
            (*ticks)[i] = on;
            showRowState(parts);
            go->setText(ButtonText::literal(QStringLiteral("⧉  ") + actionText(*ticks)));
        });
        sheet->body()->addWidget(row);
    }
    sheet->body()->addStretch(1);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), card);
    cancel->setObjectName(QStringLiteral("duplicateCancel"));
    go->setText(ButtonText::literal(QStringLiteral("⧉  ") + actionText(*ticks)));
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(go);
    sheet->body()->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, sheet, [sheet] { sheet->finish(0); });
    QObject::connect(go, &QPushButton::clicked, sheet, [sheet] { sheet->finish(1); });
    const int answer = co_await BottomSheet::run(sheet);
    // An answer other than 1 counts as cancelled. That differs from a vector of false values,
    // which means duplicate and keep everything.
    if (answer != 1)
        co_return std::nullopt;
    co_return *ticks;
}

QCoro::Task<void> StepDuplication::performDuplicate(int index, std::vector<DuplicateAsset> assets, std::vector<bool> ticks)
{
    QPointer<EditorScreen> self(&screen_);
    const StepData& source = screen_.project().steps.at(size_t(index));
    // The copy exists apart from the project until insertStepAfter, so the clearing functions
    // below can't affect the source step.
    StepData copy = source.duplicate();
    // Taking the shorter length keeps the loop inside both lists; an asset without a tick entry
    // stays in the copy.
    const std::size_t n = std::min(assets.size(), ticks.size());
    for (std::size_t i = 0; i < n; ++i)
        if (ticks[i])
            assets[i].clear(copy);
    // The stored thumbnails go first, so the new step's own thumbnail pass finds them.
    const int count = int(screen_.project().steps.size());
    auto thumbs = copyStepFileThumbs(source, copy, screen_.project().id);
    co_await thumbs;
    // source refers into the project's step list and is not used from here on, because the list
    // may have changed during the wait.
    if (!self || !screen_.mounted() || int(screen_.project().steps.size()) != count)
        co_return;
    screen_.stepOps().cacheStepAssets(copy);
    screen_.stepOps().insertStepAfter(index, std::move(copy));
}

// Source and copy items are matched by position, box i and item j, as the copy's ids differ from
// the source's. A box that was cleared has no items in the copy, so it adds no work. The caller
// must keep the copy alive and its items in place until the task ends, since the paths are written
// into it after each wait.
QCoro::Task<void> StepDuplication::copyStepFileThumbs(const StepData& source, StepData& copy, QString projectId)
{
    // Both steps are read before the first wait; the copy is the caller's own.
    std::vector<std::tuple<std::size_t, std::size_t, QString, QString>> work;
    const std::size_t boxes = std::min(source.inputs().size(), copy.inputs().size());
    for (std::size_t i = 0; i < boxes; ++i) {
        const auto& from = source.inputs()[i].videoFiles;
        const auto& to = copy.inputs()[i].videoFiles;
        for (std::size_t j = 0; j < std::min(from.size(), to.size()); ++j)
            work.emplace_back(i, j, to[j].id, from[j].id);
    }
    for (const auto& [i, j, newId, oldId] : work) {
        auto copyThumb = ThumbnailFileStore::copyFileThumb(newId, projectId, oldId);
        const std::optional<QString> path = co_await copyThumb;
        // A source item without a stored thumbnail leaves the copy's path as it was, and the loop
        // carries on with the next item.
        if (path)
            copy.inputs()[i].videoFiles[j].thumbnailPath = *path;
    }
}
