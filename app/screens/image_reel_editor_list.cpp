// The reel editor's picture list: the timeline's reports (select, seek, durations,
// delete, reorder, transitions) and adding pictures. Every change of the list is one
// undo step and restarts the preview engine, which has no call to change them live.
#include "app/screens/image_reel_editor_state.h"

#include "app/models/video_file_item.h"
#include "app/services/image_reel_engine.h"
#include "app/widgets/image_reel_timeline.h"
#include "app/widgets/notice.h"
#include "app/widgets/unified_picker_sheet.h"

#include <algorithm>

QWidget* ImageReelEditorScreen::Impl::buildTimeline()
{
    timeline = new ImageReelTimeline(ImageReelTimeline::kDefaultPxPerSec);
    // The timeline gets the address of the screen's own reel, not a copy, so edits made here reach
    // it without being sent; refreshTimeline() tells it to look again.
    timeline->setReel(&reel);
    auto* t = timeline;
    connect(t, &ImageReelTimeline::selectRequested, q, [this](int i) { q->selectImage(i); });
    connect(t, &ImageReelTimeline::seekRequested, q, [this](double s) { run(seekTo(s)); });
    connect(t, &ImageReelTimeline::userScrub, q, [this] {
        if (!isPlaying)
            return;
        // The lambda captures nothing and takes its data as parameters: those are copied into the
        // coroutine's frame, while captures would be gone with the temporary lambda once the first
        // wait suspends it.
        run([](Impl* self, QPointer<ImageReelEditorScreen> guard) -> QCoro::Task<void> {
            auto pausing = ImageReelEngine::pause();
            co_await pausing;
            if (guard)
                self->isPlaying = false;
        }(this, q));
    });
    connect(t, &ImageReelTimeline::resizeRequested, q, [this](int i, double s) { q->setDurationOf(i, s); });
    connect(t, &ImageReelTimeline::deleteRequested, q, [this](int i) { q->deleteImage(i); });
    connect(t, &ImageReelTimeline::reorderRequested, q, [this](int from, int to) { q->reorderImage(from, to); });
    connect(t, &ImageReelTimeline::moveSelectedRequested, q, [this](int step) { q->moveSelectedImageBy(step); });
    connect(t, &ImageReelTimeline::deleteKeyframeRequested, q, [this](int j) { q->deleteKeyframeAt(j); });
    connect(t, &ImageReelTimeline::transitionRequested, q,
            [this](int k, ReelTransition x) { q->setTransitionAt(k, x); });
    connect(t, &ImageReelTimeline::transitionToAllRequested, q,
            [this](ReelTransition x) { q->applyTransitionToAll(x); });
    return timeline;
}

void ImageReelEditorScreen::Impl::refreshTimeline()
{
    timeline->setSelectedIndex(selectedIndex);
    timeline->setPlaying(isPlaying);
    // These are seconds on the whole reel, and the list is empty unless the selected picture has
    // the custom preset.
    timeline->setKeyframeTimes(selectedImageKeyframeTimes());
    timeline->refresh();
    timeline->setPlayhead(positionSec);
}

void ImageReelEditorScreen::setDurationOf(int index, double seconds)
{
    if (index < 0 || index >= int(d->reel.images.size()))
        return;
    // The undo step is pushed after the range check and before the change, so a refused index
    // leaves no step behind.
    pushHistory();
    // A request for 0.1 s becomes 0.5 and one for 45 s becomes 30.
    d->reel.images[std::size_t(index)].durationSec = std::clamp(seconds, 0.5, 30.0);
    d->refresh();
    d->run(d->restartEngine());
}

QCoro::Task<void> ImageReelEditorScreen::Impl::reorderImage(int from, int to)
{
    const int count = int(reel.images.size());
    if (from == to || from < 0 || to < 0 || from >= count || to >= count)
        co_return;
    q->pushHistory();
    // The picture moves before the first wait: the timeline goes on tracking it at `to`.
    ReelImage moved = std::move(reel.images[std::size_t(from)]);
    // `to` is the place in the finished list: moving 0 to 2 in A B C D leaves B C D after the
    // erase and B C A D after the insert.
    reel.images.erase(reel.images.begin() + from);
    reel.images.insert(reel.images.begin() + to, std::move(moved));
    // Keeps the same picture selected. Moving 0 to 2 with 1 selected makes it 0; moving 3 to 1
    // with 2 selected makes it 3.
    if (selectedIndex == from)
        selectedIndex = to;
    else if (from < selectedIndex && selectedIndex <= to)
        --selectedIndex;
    else if (to <= selectedIndex && selectedIndex < from)
        ++selectedIndex;
    activeKeyframe = 0;
    refresh();
    QPointer<ImageReelEditorScreen> guard(q);
    auto restart = restartEngine();
    co_await restart;
    // The screen may have closed during the restart, so guard is tested before anything of this
    // object is used.
    if (!guard || !shown())
        co_return;
    auto seeking = seekToImageStart(to);
    co_await seeking;
}

void ImageReelEditorScreen::reorderImage(int from, int to) { d->run(d->reorderImage(from, to)); }

void ImageReelEditorScreen::moveSelectedImageBy(int step)
{
    // `step` is signed. A target past either end is ignored, not clamped, so no undo step is made
    // at the edges.
    const int target = d->selectedIndex + step;
    if (target >= 0 && target < int(d->reel.images.size()))
        reorderImage(d->selectedIndex, target);
}

void ImageReelEditorScreen::deleteImage(int index)
{
    auto& images = d->reel.images;
    if (index < 0 || index >= int(images.size()))
        return;
    pushHistory();
    images.erase(images.begin() + index);
    // With 3 pictures and the last selected, deleting it moves the selection from 2 to 1. An
    // emptied list leaves 0, so selectedIndex alone does not prove that a picture is selected.
    if (d->selectedIndex >= int(images.size()))
        d->selectedIndex = std::max(0, int(images.size()) - 1);
    d->activeKeyframe = 0;
    d->refresh();
    d->run(images.empty() ? d->stopEngine() : d->restartEngine());
}

QCoro::Task<void> ImageReelEditorScreen::Impl::setTransitionAt(int boundary, ReelTransition transition)
{
    // Boundary k lies between pictures k - 1 and k and is stored in the later one, so 0 is no
    // boundary and 3 pictures have boundaries 1 and 2. Choosing the transition already set makes
    // no undo step and no restart.
    if (boundary < 1 || boundary >= int(reel.images.size())
        || reel.images[std::size_t(boundary)].transitionIn == transition)
        co_return;
    q->pushHistory();
    reel.images[std::size_t(boundary)].transitionIn = transition;
    refresh();
    auto restart = restartEngine();
    co_await restart;
}

void ImageReelEditorScreen::setTransitionAt(int boundary, ReelTransition transition)
{
    d->run(d->setTransitionAt(boundary, transition));
}

QCoro::Task<void> ImageReelEditorScreen::Impl::applyTransitionToAll(ReelTransition transition)
{
    if (reel.images.size() < 2)
        co_return;
    q->pushHistory();
    // Starts at 1 because nothing comes before the first picture.
    for (std::size_t i = 1; i < reel.images.size(); ++i)
        reel.images[i].transitionIn = transition;
    refresh();
    QPointer<ImageReelEditorScreen> guard(q);
    auto restart = restartEngine();
    co_await restart;
    if (guard && shown())
        Notice::show(q, QStringLiteral("Applied \"%1\" to all transitions").arg(reelTransitionLabel(transition)),
                     2000);
}

void ImageReelEditorScreen::applyTransitionToAll(ReelTransition transition)
{
    d->run(d->applyTransitionToAll(transition));
}

// Through the picker sheet, held in a small dialog over the editor: it opens the file
// dialog at once, waits out the intake of what was picked, and hands the items back after
// it has closed with its dialog; the list keeps the pictures among them.
QCoro::Task<void> ImageReelEditorScreen::Impl::addMoreImages()
{
    // The callback captures only this guard, because the editor may be gone when the sheet hands
    // back its items.
    QPointer<ImageReelEditorScreen> guard(q);
    auto picking = UnifiedPickerSheet::openInDialog(q, PickerMode::imageOnly, true, [guard](std::vector<VideoFileItem> items) {
        if (guard)
            guard->addPickedMedia(items);
    });
    co_await picking;
}

void ImageReelEditorScreen::addPickedMedia(const std::vector<VideoFileItem>& items)
{
    QStringList paths;
    for (const VideoFileItem& item : items)
        if (item.isImage)
            paths << item.path;
    // A pick without pictures changes nothing and leaves no undo step.
    if (paths.isEmpty())
        return;
    pushHistory();
    // The count before appending is the index of the first new picture, which becomes the selected
    // one: with 3 pictures present, that is 3.
    d->selectedIndex = int(d->reel.images.size());
    d->activeKeyframe = 0;
    for (const QString& path : paths) {
        d->reel.images.emplace_back(path);
        // Starts reading the picture's size in the background, for the cover fit that zooming and
        // panning need later.
        d->ensureSourceDimsCached(path);
    }
    d->refresh();
    d->run(d->restartEngine());
}
