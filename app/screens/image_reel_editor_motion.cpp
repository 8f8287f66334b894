// The reel editor's motion of the selected picture: presets, keyframes and their
// controls (sidebar, preset bar, effects sheet, first-select picker), and shaping the
// motion by hand on the preview.
#include "app/screens/image_reel_editor_state.h"

#include "app/services/image_reel_engine.h"
#include "app/utils/picture_reader.h"
#include "app/widgets/notice.h"
#include "app/widgets/reel_effect_chooser.h"

#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

QLabel* heading(const char* text)
{
    auto* l = new QLabel(text);
    l->setProperty("class", "heading");
    return l;
}

QPushButton* actionRow(const QString& glyph, const char* label)
{
    auto* b = new QPushButton(glyph + "   " + label);
    b->setProperty("class", "action");
    return b;
}

QPushButton* pill(const QString& text)
{
    auto* b = new QPushButton(text);
    b->setProperty("class", "pill");
    return b;
}

} // namespace

// ---- reading the selection -----------------------------------------------------------

bool ImageReelEditorScreen::Impl::selectedIsCustom() const
{
    // True only when a picture is selected, so callers may dereference selectedImage() after this
    // test without a null check of their own.
    const ReelImage* image = selectedImage();
    return image && image->preset == ReelAnimationPreset::custom;
}

std::vector<double> ImageReelEditorScreen::Impl::selectedImageKeyframeTimes() const
{
    if (!selectedIsCustom())
        return {};
    const ReelImage& image = *selectedImage();
    const double start = reel.startOfImageSec(selectedIndex);
    std::vector<double> times;
    // Despite its name, timeSec is a share of the picture's duration, not seconds: 0.25 in a
    // picture that starts at 6 s and lasts 4 s gives 7 s on the reel. Keyframes therefore keep
    // their relative places when the duration changes.
    for (const ReelKeyframe& k : image.keyframes)
        times.push_back(start + k.timeSec * image.durationSec);
    return times;
}

// ---- controls ------------------------------------------------------------------------

static ReelKeyframeNav buildKeyframeNav(ImageReelEditorScreen* q, bool compact)
{
    // Builds the same row for the sidebar and the preset bar. The compact one leaves the keyboard
    // shortcuts out of the tips and has its own clear button; the sidebar has a separate row for
    // clearing, which is why refreshNav() tests nav.clear.
    ReelKeyframeNav nav;
    nav.box = new QWidget;
    auto* row = new QHBoxLayout(nav.box);
    row->setContentsMargins(0, 0, 0, 0);
    nav.text = new QLabel;
    nav.text->setObjectName("keyframeCount");
    row->addWidget(nav.text);
    row->addStretch();
    auto button = [&](const char* glyph, const char* tip, void (ImageReelEditorScreen::*action)()) {
        auto* b = new QToolButton;
        b->setText(QString::fromUtf8(glyph));
        b->setToolTip(tip);
        QObject::connect(b, &QToolButton::clicked, q, action);
        row->addWidget(b);
        return b;
    };
    nav.prev = button("\u25C0", compact ? "Previous keyframe" : "Previous keyframe (Shift + \u2190)",
                      &ImageReelEditorScreen::prevKeyframe);
    nav.next = button("\u25B6", compact ? "Next keyframe" : "Next keyframe (Shift + \u2192)",
                      &ImageReelEditorScreen::nextKeyframe);
    nav.add = button("\u2795", "Add keyframe", &ImageReelEditorScreen::addKeyframe);
    nav.remove = button("\u2796", compact ? "Remove keyframe" : "Remove keyframe (Delete)",
                        &ImageReelEditorScreen::removeActiveKeyframe);
    if (compact)
        nav.clear = button("\u2715", "Clear all keyframes", &ImageReelEditorScreen::clearKeyframes);
    return nav;
}

QWidget* ImageReelEditorScreen::Impl::buildSidebar()
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName("reelSidebar");
    scroll->setFixedWidth(300);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setObjectName("reelSidebarContent");
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(heading("ANIMATION"));
    // All sections are built once and kept; refreshAnimationControls() later shows or hides them
    // to suit the selection.
    sidebar.noSelection = new QLabel("Select an image to edit its animation.");
    sidebar.noSelection->setWordWrap(true);
    layout->addWidget(sidebar.noSelection);
    sidebar.presetTiles = new QWidget;
    auto* grid = new QGridLayout(sidebar.presetTiles);
    grid->setContentsMargins(0, 0, 0, 0);
    for (std::size_t i = 0; i < kReelPresets.size(); ++i) {
        const ReelAnimationPreset preset = kReelPresets[i];
        auto* b = new QPushButton(reelPresetGlyph(preset) + "  " + reelPresetLabel(preset));
        b->setProperty("class", "preset");
        b->setCheckable(true);
        connect(b, &QPushButton::clicked, q, [this, preset] { q->setPresetOfSelected(preset); });
        // Two tiles to a row: i = 3 lands in row 1, column 1. The buttons are stored in the order
        // of kReelPresets, and refreshAnimationControls() relies on equal indices when it sets the
        // checks.
        grid->addWidget(b, int(i) / 2, int(i) % 2);
        sidebar.presetButtons.push_back(b);
    }
    layout->addWidget(sidebar.presetTiles);
    sidebar.applyToAll = actionRow(QString::fromUtf8("\u2714\u2714"), "Apply animation to all");
    connect(sidebar.applyToAll, &QPushButton::clicked, q, [this] { q->applyAnimationToAll(); });
    layout->addWidget(sidebar.applyToAll);

    sidebar.keyframes = new QWidget;
    auto* keys = new QVBoxLayout(sidebar.keyframes);
    keys->setContentsMargins(0, 12, 0, 0);
    keys->addWidget(heading("KEYFRAMES"));
    auto* about = new QLabel("Drag on the preview to add or move a keyframe at the current time. The image will "
                             "animate smoothly between keyframes.");
    about->setWordWrap(true);
    about->setStyleSheet("color: #bbb;");
    keys->addWidget(about);
    sidebar.nav = buildKeyframeNav(q, false);
    keys->addWidget(sidebar.nav.box);
    sidebar.clearKeyframes = actionRow(QString::fromUtf8("\u2715"), "Clear keyframes");
    connect(sidebar.clearKeyframes, &QPushButton::clicked, q, [this] { q->clearKeyframes(); });
    keys->addWidget(sidebar.clearKeyframes);
    sidebar.customHint = new QLabel("Drag on the preview to switch to Custom and begin editing keyframes.");
    sidebar.customHint->setWordWrap(true);
    sidebar.customHint->setStyleSheet("font-style: italic; color: #999;");
    keys->addWidget(sidebar.customHint);
    layout->addWidget(sidebar.keyframes);

    sidebar.shortcuts = new QWidget;
    auto* shortcuts = new QVBoxLayout(sidebar.shortcuts);
    shortcuts->setContentsMargins(0, 12, 0, 0);
    shortcuts->addWidget(heading("SHORTCUTS"));
    for (auto [keysText, meaning] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Space", "Play / pause"}, {"\u2190 \u2192", "Seek 0.1 s"}, {"Shift + \u2190 \u2192", "Prev / next keyframe"},
             {"Home / End", "Start / end"}, {"Delete", "Remove current keyframe"}, {"Ctrl + Z", "Undo"},
             {"Ctrl + Y", "Redo"}, {"Esc", "Cancel"}}) {
        auto* l = new QLabel(QStringLiteral("<b>%1</b>&nbsp;&nbsp;<span style='color:#aaa'>%2</span>")
                                 .arg(QString::fromUtf8(keysText), meaning));
        shortcuts->addWidget(l);
    }
    layout->addWidget(sidebar.shortcuts);
    layout->addStretch();
    scroll->setWidget(content);
    sidebar.panel = scroll;
    return scroll;
}

QWidget* ImageReelEditorScreen::Impl::buildPresetBar()
{
    presetBar.bar = new QWidget;
    presetBar.bar->setObjectName("reelPresetBar");
    presetBar.bar->setMinimumHeight(40);
    auto* column = new QVBoxLayout(presetBar.bar);
    column->setContentsMargins(12, 4, 12, 4);
    presetBar.firstRow = new QWidget;
    auto* row = new QHBoxLayout(presetBar.firstRow);
    row->setContentsMargins(0, 0, 0, 0);
    // Starts without text; refreshAnimationControls() writes its label once a picture is selected.
    presetBar.effects = pill(QString());
    presetBar.effects->setObjectName("effectsPill");
    connect(presetBar.effects, &QPushButton::clicked, q, [this] { showEffectsSheet(); });
    presetBar.apply = pill(QString::fromUtf8("\u2714\u2714 Apply"));
    connect(presetBar.apply, &QPushButton::clicked, q, [this] { q->applyAnimationToAll(); });
    // Entering keyframe mode is a preset choice like the others, so it takes the same way through
    // setPresetOfSelected() and gets its undo step there.
    presetBar.keyframe = pill(reelPresetGlyph(ReelAnimationPreset::custom) + " Keyframe");
    connect(presetBar.keyframe, &QPushButton::clicked, q,
            [this] { q->setPresetOfSelected(ReelAnimationPreset::custom); });
    row->addWidget(presetBar.effects);
    row->addWidget(presetBar.apply);
    row->addWidget(presetBar.keyframe);
    row->addStretch();
    column->addWidget(presetBar.firstRow);
    presetBar.nav = buildKeyframeNav(q, true);
    column->addWidget(presetBar.nav.box);
    return presetBar.bar;
}

static void refreshNav(const ReelKeyframeNav& nav, int active, int count)
{
    // `active` counts from 0 and the text from 1: active 1 of 3 reads "Keyframe 2 / 3" with both
    // arrows enabled. Removing and clearing need two keyframes, because one must stay.
    nav.text->setText(QStringLiteral("Keyframe %1 / %2").arg(active + 1).arg(count));
    nav.prev->setEnabled(active > 0);
    nav.next->setEnabled(active < count - 1);
    nav.remove->setEnabled(count >= 2);
    if (nav.clear)
        nav.clear->setEnabled(count >= 2);
}

static void setHighlighted(QPushButton* button, bool on)
{
    // Changing a dynamic property does not make Qt apply style sheet rules that select on it;
    // taking the style off and putting it on again does.
    button->setProperty("selected", on);
    button->style()->unpolish(button);
    button->style()->polish(button);
}

void ImageReelEditorScreen::Impl::refreshAnimationControls()
{
    // Brings both sets of controls in line with the model. Without a selected picture the count is
    // 0, the sidebar shows only its hint besides the heading, and the texts of the hidden preset
    // bar are left as they were.
    const ReelImage* image = selectedImage();
    const bool custom = selectedIsCustom();
    const bool several = reel.images.size() >= 2;
    const int count = image ? int(image->keyframes.size()) : 0;
    sidebar.noSelection->setVisible(!image);
    sidebar.presetTiles->setVisible(image);
    sidebar.applyToAll->setVisible(image);
    sidebar.applyToAll->setEnabled(several);
    sidebar.keyframes->setVisible(image);
    sidebar.shortcuts->setVisible(image);
    // The tiles form no exclusive group, so each one's check is set from the model; without a
    // picture they are all cleared.
    for (std::size_t i = 0; i < sidebar.presetButtons.size(); ++i)
        sidebar.presetButtons[i]->setChecked(image && image->preset == kReelPresets[i]);
    sidebar.nav.box->setVisible(custom);
    sidebar.clearKeyframes->setVisible(custom);
    sidebar.clearKeyframes->setEnabled(count >= 2);
    sidebar.customHint->setVisible(image && !custom);

    presetBar.firstRow->setVisible(image);
    presetBar.nav.box->setVisible(custom);
    if (image) {
        // In keyframe mode no ready-made effect is active, so the pill borrows the Ken Burns glyph
        // and says "Effects" instead of naming a preset.
        const ReelAnimationPreset shown = custom ? ReelAnimationPreset::kenBurns : image->preset;
        presetBar.effects->setText(reelPresetGlyph(shown) + " " + (custom ? "Effects" : reelPresetLabel(shown))
                                   + QString::fromUtf8(" \u25BE"));
        setHighlighted(presetBar.effects, !custom);
        setHighlighted(presetBar.keyframe, custom);
        presetBar.apply->setVisible(!custom && several);
    }
    if (custom) {
        refreshNav(sidebar.nav, activeKeyframe, count);
        refreshNav(presetBar.nav, activeKeyframe, count);
    }
}

// ---- keyframe operations -------------------------------------------------------------

QCoro::Task<void> ImageReelEditorScreen::Impl::sendKeyframes()
{
    const ReelImage* image = selectedImage();
    // Without a texture or a selected picture nothing is sent; the change stays in the model, from
    // which restartEngine() starts.
    if (!textureId || !image)
        co_return;
    // Index and picture are copied before the wait: the selection may move meanwhile, and an edit
    // of the list can leave `image` dangling.
    const int index = selectedIndex;
    const ReelImage copy = *image;
    QPointer<ImageReelEditorScreen> guard(q);
    // C++ allows no co_await inside a catch block, so the failure is only noted there and the
    // restart follows after it.
    bool failed = false;
    try {
        auto update = ImageReelEngine::setKeyframes(index, copy);
        co_await update;
    } catch (const std::exception& e) {
        failed = true;
        if (guard)
            report(e);
    }
    // The engine may hold other keyframes than the model now: start it again from the model.
    if (failed && guard) {
        auto restart = restartEngine();
        co_await restart;
    }
}

QCoro::Task<void> ImageReelEditorScreen::Impl::seekToActiveKeyframe()
{
    const ReelImage* image = selectedImage();
    // The custom test comes first because it also proves that `image` is not null before its
    // keyframes are counted.
    if (!selectedIsCustom() || activeKeyframe < 0 || activeKeyframe >= int(image->keyframes.size()))
        co_return;
    // Worked out before the first wait, after which `image` may no longer point into the list.
    const double at = reel.startOfImageSec(selectedIndex)
                      + image->keyframes[std::size_t(activeKeyframe)].timeSec * image->durationSec;
    QPointer<ImageReelEditorScreen> guard(q);
    if (textureId) {
        auto pausing = ImageReelEngine::pause();
        co_await pausing;
    }
    if (!guard)
        co_return;
    auto seeking = seekTo(at);
    co_await seeking;
    if (!guard)
        co_return;
    // Cleared only once the pause and the seek are done, and followed by refresh() so that the
    // controls show the stopped state.
    isPlaying = false;
    refresh();
}

void ImageReelEditorScreen::setPresetOfSelected(ReelAnimationPreset preset)
{
    ReelImage* image = d->selectedImage();
    if (!image)
        return;
    // Recorded even when the preset stays the same, since picking it again is a choice too, and
    // selectImage() then no longer opens the picker. The key is the path, so a file added twice
    // asks once.
    d->animationChosen.insert(image->path);
    if (image->preset == preset)
        return;
    pushHistory();
    // The other presets leave the keyframes in the picture untouched; only the change to custom
    // replaces them.
    image->preset = preset;
    // Choosing keyframes starts from a still picture; a drag on the preview keeps the motion instead.
    if (preset == ReelAnimationPreset::custom)
        image->keyframes = {ReelKeyframe{}};
    d->activeKeyframe = 0;
    d->refresh();
    d->run(d->sendKeyframes());
}

QCoro::Task<void> ImageReelEditorScreen::Impl::sendKeyframesThenSeek()
{
    QPointer<ImageReelEditorScreen> guard(q);
    // The seek waits until the keyframes are sent, including a restart after a failed send, so it
    // does not overtake the change it is meant to show.
    auto sending = sendKeyframes();
    co_await sending;
    if (!guard)
        co_return;
    auto seeking = seekToActiveKeyframe();
    co_await seeking;
}

QCoro::Task<void> ImageReelEditorScreen::Impl::addKeyframe()
{
    if (!selectedIsCustom())
        co_return;
    ReelImage& image = *selectedImage();
    q->pushHistory();
    // The new keyframe becomes the active one. The clamp needs at least one keyframe, as an empty
    // list would give it the bounds 0 and -1; the operations here keep that rule by refusing to
    // remove the last one.
    activeKeyframe = reelInsertKeyframeAfter(image.keyframes,
                                             std::clamp(activeKeyframe, 0, int(image.keyframes.size()) - 1));
    refresh();
    auto sending = sendKeyframesThenSeek();
    co_await sending;
}

QCoro::Task<void> ImageReelEditorScreen::Impl::removeActiveKeyframe()
{
    if (!selectedIsCustom() || selectedImage()->keyframes.size() < 2)
        co_return;
    auto& keys = selectedImage()->keyframes;
    q->pushHistory();
    keys.erase(keys.begin() + std::clamp(activeKeyframe, 0, int(keys.size()) - 1));
    // Removing the last of three lowers the active index from 2 to 1. Removing the middle one
    // keeps 1, which now names the keyframe that followed it.
    activeKeyframe = std::min(activeKeyframe, int(keys.size()) - 1);
    refresh();
    auto sending = sendKeyframesThenSeek();
    co_await sending;
}

void ImageReelEditorScreen::addKeyframe() { d->run(d->addKeyframe()); }
void ImageReelEditorScreen::removeActiveKeyframe() { d->run(d->removeActiveKeyframe()); }

void ImageReelEditorScreen::deleteKeyframeAt(int index)
{
    if (!d->selectedIsCustom())
        return;
    auto& keys = d->selectedImage()->keyframes;
    if (index < 0 || index >= int(keys.size()))
        return;
    // Unlike removeActiveKeyframe(), which returns silently, this tells the user why nothing
    // happened. It also sends the keyframes without seeking, so the playhead stays where it is.
    if (keys.size() < 2) {
        Notice::show(this, "Cannot delete the last keyframe.", 2000);
        return;
    }
    pushHistory();
    keys.erase(keys.begin() + index);
    d->activeKeyframe = std::min(d->activeKeyframe, int(keys.size()) - 1);
    d->refresh();
    d->run(d->sendKeyframes());
}

void ImageReelEditorScreen::clearKeyframes()
{
    if (!d->selectedIsCustom() || d->selectedImage()->keyframes.size() < 2)
        return;
    pushHistory();
    // The picture stays custom and keeps a single default keyframe, never an empty list.
    d->selectedImage()->keyframes = {ReelKeyframe{}};
    d->activeKeyframe = 0;
    d->refresh();
    d->run(d->sendKeyframes());
}

void ImageReelEditorScreen::nextKeyframe()
{
    if (!d->selectedIsCustom() || d->activeKeyframe >= int(d->selectedImage()->keyframes.size()) - 1)
        return;
    // Moving between keyframes changes no data, so there is no undo step. The controls follow at
    // once, and the seek comes after them.
    ++d->activeKeyframe;
    d->refresh();
    d->run(d->seekToActiveKeyframe());
}

void ImageReelEditorScreen::prevKeyframe()
{
    if (!d->selectedIsCustom() || d->activeKeyframe <= 0)
        return;
    --d->activeKeyframe;
    d->refresh();
    d->run(d->seekToActiveKeyframe());
}

QCoro::Task<void> ImageReelEditorScreen::Impl::applyAnimationToAll()
{
    const ReelImage* source = selectedImage();
    if (!source || reel.images.size() < 2)
        co_return;
    q->pushHistory();
    // A copy, because the name of the preset is needed again after the restart, when `source` may
    // no longer be valid.
    const ReelImage model = *source;
    for (std::size_t i = 0; i < reel.images.size(); ++i) {
        if (int(i) == selectedIndex)
            continue;
        // The keyframes of the others are replaced only for the custom preset; with a ready-made
        // one they keep their own.
        reel.images[i].preset = model.preset;
        if (model.preset == ReelAnimationPreset::custom)
            reel.images[i].keyframes = model.keyframes; // each picture its own copy
    }
    refresh();
    QPointer<ImageReelEditorScreen> guard(q);
    auto restart = restartEngine();
    co_await restart;
    if (guard && shown())
        Notice::show(q,
                     QStringLiteral("Applied \"%1\" to %2 other image(s)")
                         .arg(reelPresetLabel(model.preset))
                         .arg(reel.images.size() - 1),
                     2000);
}

void ImageReelEditorScreen::applyAnimationToAll() { d->run(d->applyAnimationToAll()); }

// ---- choosers ------------------------------------------------------------------------

QCoro::Task<void> ImageReelEditorScreen::Impl::selectImage(int index)
{
    selectedIndex = index;
    activeKeyframe = 0;
    refresh();
    QPointer<ImageReelEditorScreen> guard(q);
    auto seeking = seekToImageStart(index);
    co_await seeking;
    // The list may have become shorter during the seek, so the index is checked again before it is
    // used.
    if (!guard || index < 0 || index >= int(reel.images.size()))
        co_return;
    if (!animationChosen.contains(reel.images[std::size_t(index)].path))
        showEffectPickerForImage(index);
}

void ImageReelEditorScreen::selectImage(int index) { d->run(d->selectImage(index)); }

void ImageReelEditorScreen::Impl::showEffectPickerForImage(int index)
{
    QPointer<ImageReelEditorScreen> guard(q);
    const auto preset = ReelEffectChooser::showEffectPicker(q);
    // The screen and the list are checked again because either may have changed while the picker
    // was open. When no preset comes back the path is not recorded, so selecting the picture again
    // asks again.
    if (!guard || !preset || index < 0 || index >= int(reel.images.size()))
        return;
    animationChosen.insert(reel.images[std::size_t(index)].path);
    q->setPresetOfSelected(*preset);
}

void ImageReelEditorScreen::Impl::showEffectsSheet()
{
    const ReelImage* image = selectedImage();
    if (!image)
        return;
    QPointer<ImageReelEditorScreen> guard(q);
    const auto preset = ReelEffectChooser::showEffectsSheet(q, image->preset);
    // The selected picture is looked up anew, as the pointer taken before the sheet opened may be
    // out of date.
    if (!guard || !preset || !selectedImage())
        return;
    animationChosen.insert(selectedImage()->path);
    q->setPresetOfSelected(*preset);
}

// ---- the preview under the hand --------------------------------------------------------

double ImageReelEditorScreen::Impl::progressInImage(int index) const
{
    if (index < 0 || index >= int(reel.images.size()))
        return 0.0;
    const double duration = reel.images[std::size_t(index)].durationSec;
    // Written as a negation so that a NaN duration is caught along with zero and negative ones,
    // before the division below.
    if (!(duration > 0))
        return 0.0;
    // At 7 s, a picture that starts at 6 s and lasts 4 s is at 0.25; a playhead before or after
    // the picture gives 0 or 1.
    return std::clamp((positionSec - reel.startOfImageSec(index)) / duration, 0.0, 1.0);
}

ReelCoverFit ImageReelEditorScreen::Impl::coverFitFor(const ReelImage& image) const
{
    // Until the size has been read, value() yields a default QSize, which is invalid, and
    // reelCoverFit() is given that.
    return reelCoverFit(sourceDims.value(image.path), options.outputWidth, options.outputHeight);
}

void ImageReelEditorScreen::Impl::ensureSourceDimsCached(const QString& path)
{
    // A path already known or being read is skipped, so repeated gestures start no second read.
    if (sourceDims.contains(path) || dimsPending.contains(path))
        return;
    dimsPending.insert(path);
    // The watcher belongs to the screen: a size read after the editor closed is dropped with it.
    auto* watcher = new QFutureWatcher<QSize>(q);
    // Connected before setFuture(), so that a read which finishes very quickly is not missed.
    QObject::connect(watcher, &QFutureWatcher<QSize>::finished, q, [this, watcher, path] {
        dimsPending.remove(path);
        const QSize size = watcher->result();
        // An unreadable picture is not cached, and its pending mark is already gone, so the next
        // call tries again.
        if (size.isValid() && !sourceDims.contains(path))
            sourceDims.insert(path, size);
        watcher->deleteLater();
    });
    // Runs on a pool thread, which keeps the interface from waiting for the disk.
    watcher->setFuture(QtConcurrent::run(pictureSizeFromHeader, path));
}

void ImageReelEditorScreen::Impl::pushHistoryDebounced()
{
    const qint64 now = options.clockMs();
    // The time is renewed on every call, also when no step is pushed, so the limit counts from the
    // last call and not from the last step. Ten wheel ticks half the limit apart make one undo
    // step, though together they last longer than the limit.
    if (!lastDebouncedStepMs || now - *lastDebouncedStepMs >= kHistoryDebounceMs)
        q->pushHistory();
    lastDebouncedStepMs = now;
}

QCoro::Task<void> ImageReelEditorScreen::Impl::zoomKeyframeBy(QPointF at, double factor)
{
    ReelImage* image = selectedImage();
    if (!image)
        co_return;
    // Comes before the keyframe lookup, which can insert a keyframe, so that the insertion belongs
    // to the same undo step.
    pushHistoryDebounced();
    const ReelKeyframeAt found = reelKeyframeAtProgress(*image, progressInImage(selectedIndex));
    // The zoom acts on the keyframe for the playhead's place in the picture, whichever was active
    // before, and makes that one active.
    activeKeyframe = found.index;
    animationChosen.insert(image->path);
    const bool changed = reelZoomKeyframe(image->keyframes[std::size_t(found.index)], at.x(), at.y(),
                                          coverFitFor(*image), factor);
    refresh();
    if (!changed)
        co_return;
    auto sending = sendKeyframes();
    co_await sending;
}

void ImageReelEditorScreen::zoomAt(QPointF at, double factor) { d->run(d->zoomKeyframeBy(at, factor)); }

void ImageReelEditorScreen::beginPan(QPointF at)
{
    ReelImage* image = d->selectedImage();
    if (!image)
        return;
    d->ensureSourceDimsCached(image->path);
    // One undo step covers the whole gesture: updatePan() and endPan() push none.
    pushHistory();
    const ReelKeyframeAt found = reelKeyframeAtProgress(*image, d->progressInImage(d->selectedIndex));
    d->activeKeyframe = found.index;
    d->animationChosen.insert(image->path);
    // A keyframe just inserted is sent at once, so the engine knows of it before the first move.
    if (found.inserted)
        d->run(d->sendKeyframes());
    const ReelKeyframe& k = image->keyframes[std::size_t(found.index)];
    // Having a value here marks the gesture as running; updatePan() ignores moves without it.
    d->gestureStartScale = k.scale;
    d->gestureAnchor = {k.centerX, k.centerY};
    d->gestureStartFocal = at;
    d->refresh();
}

void ImageReelEditorScreen::updatePan(double pinch, QPointF at)
{
    if (!d->selectedIsCustom() || !d->gestureStartScale)
        return;
    ReelImage& image = *d->selectedImage();
    // Undo or another selection can change the keyframes during a gesture, so the index is checked
    // on each move.
    if (d->activeKeyframe < 0 || d->activeKeyframe >= int(image.keyframes.size()))
        return;
    ReelKeyframe& k = image.keyframes[std::size_t(d->activeKeyframe)];
    const ReelCoverFit fit = d->coverFitFor(image);
    const double s0 = *d->gestureStartScale;
    // The anchor is worked out once, on the first move, from where the gesture began and the
    // keyframe as it still stands. Clearing the start point keeps later moves from computing it
    // again on a keyframe that has already shifted.
    if (d->gestureStartFocal) {
        d->gestureAnchor = reelPanAnchor(k, fit, s0, d->gestureStartFocal->x(), d->gestureStartFocal->y());
        d->gestureStartFocal.reset();
    }
    // Each move passes the scale from the start of the gesture, not the one left by the last move,
    // so `pinch` does not build up from move to move.
    reelPanKeyframe(k, d->gestureAnchor, fit, s0, pinch, at.x(), at.y());
    d->refresh();
    d->run(d->sendKeyframes());
}

void ImageReelEditorScreen::endPan()
{
    // Sends the final position once more, unless the selection is no longer custom; the gesture is
    // ended in either case.
    if (d->selectedIsCustom())
        d->run(d->sendKeyframes());
    d->endGesture();
}

void ImageReelEditorScreen::Impl::endGesture()
{
    // With the start scale gone, moves that still arrive are ignored until the next beginPan().
    gestureStartScale.reset();
    gestureStartFocal.reset();
    gestureAnchor = {};
}
