/*
 * Edits the media list of one template input in place, through a reference that must outlive the
 * panel. refresh() rebuilds the chip row and the cards from that list, and the card actions lead
 * back into methods that change it, redraw and notify the owner. Longer work runs in coroutines,
 * which test that the panel still exists before touching it again and find items anew by id, since
 * the list can change at every wait. Added files pass through normalizing, cropping, rollback or
 * preview, and a background frame rate scan.
 */
#include "app/widgets/video_edit_panel/video_edit_panel.h"

#include <qcoro/qcorotask.h>

#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "app/config/app_theme.h"
#include "app/models/template_input.h"
#include "app/services/editor_globals.h"
#include "app/widgets/media_normalize_flow.h"
#include "app/services/media_service.h"
#include "app/services/quick_media_service.h"
#include "app/services/saved_parts_store.h"
#include "app/services/thumbnail_file_store.h"
#include "app/services/video_preprocess_service.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/notice.h"
#include "app/widgets/video_crop_screen/video_crop_screen.h"
#include "app/widgets/video_edit_panel/add_file_menu_sheet.h"
#include "app/widgets/video_edit_panel/media_panel_rules.h"
#include "app/widgets/video_edit_panel/processing_overlay.h"
#include "app/widgets/video_edit_panel/video_item_card.h"
#include "app/widgets/video_edit_panel/video_player_screen.h"

namespace {

QString panelBool(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

// What the crop screen settles for an item, copied back into the box's own item.
void takeCropFields(VideoFileItem& into, const VideoFileItem& from)
{
    // Only the crop and thumbnail fields come back. The crop screen works on a copy, so assigning
    // the whole item would overwrite a volume, duration or fps flag set in the box meanwhile.
    into.cropData = from.cropData;
    into.cropMode = from.cropMode;
    into.sourceWidth = from.sourceWidth;
    into.sourceHeight = from.sourceHeight;
    into.cropIsRawSpace = from.cropIsRawSpace;
    into.videoRotation = from.videoRotation;
    into.thumbnail = from.thumbnail;
    into.thumbnailPreCropped = from.thumbnailPreCropped;
    into.thumbnailPath = from.thumbnailPath;
}

QString panelOrNull(const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("null"); }

// Takes the item by value because the coroutine can outlast the list element it came from. The
// thumbnail and crop handed to the service stay valid in this frame until the wait ends.
QCoro::Task<std::optional<QByteArray>> panelCroppedThumbnail(VideoFileItem item)
{
    // No result means there is nothing to crop: the thumbnail is already cropped, or the picture,
    // the crop or the source size is missing. panelStillOf() then falls back to turning.
    if (item.thumbnailPreCropped || !item.thumbnail || !item.cropData || !item.sourceWidth || !item.sourceHeight)
        co_return std::nullopt;
    auto cropping = MediaService::cropThumbnail(*item.thumbnail, *item.cropData, *item.sourceWidth, *item.sourceHeight,
                                                item.cropIsRawSpace, item.videoRotation);
    co_return co_await cropping;
}

QCoro::Task<std::optional<QByteArray>> panelRotatedThumbnail(VideoFileItem item)
{
    if (!item.thumbnail)
        co_return std::nullopt;
    // Turning applies only to an uncropped thumbnail with a raw-space crop and a non-zero
    // rotation. In other cases the stored picture is returned as it is.
    if (!item.thumbnailPreCropped && item.videoRotation != 0 && item.cropIsRawSpace) {
        auto turning = MediaService::rotateThumbnail(*item.thumbnail, item.videoRotation);
        co_return co_await turning;
    }
    co_return item.thumbnail;
}

// The box's still for an item: its cropped thumbnail, else the turned one.
QCoro::Task<std::optional<QByteArray>> panelStillOf(VideoFileItem item)
{
    // The item is copied here and moved only in the second call, because the fallback still needs
    // it after the first wait.
    auto cropping = panelCroppedThumbnail(item);
    std::optional<QByteArray> still = co_await cropping;
    if (still)
        co_return still;
    auto turning = panelRotatedThumbnail(std::move(item));
    co_return co_await turning;
}

} // namespace

VideoEditPanel::VideoEditPanel(TemplateInput& input, Config config, QWidget* parent)
    : QWidget(parent)
    , input_(input)
    , config_(std::move(config))
{
    setObjectName(QStringLiteral("videoEditPanel"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(8, 4, 8, 4);
    column_->setSpacing(8);
    // The panel keeps no preprocessing state of its own, so a signal from the service redraws
    // everything. Passing this as context ends the connection along with the panel.
    connect(&VideoPreprocessService::instance(), &VideoPreprocessService::changed, this, [this] {
        if (alive())
            refresh();
    });
    refresh();
}

VideoEditPanel::~VideoEditPanel()
{
    dispose();
}

void VideoEditPanel::dispose()
{
    // Makes a second call do nothing, so the destructor can run this again after an explicit
    // dispose.
    if (disposed_)
        return;
    // Set before the cleanup below, so a refresh() set off by it returns at once.
    disposed_ = true;
    disconnect(&VideoPreprocessService::instance(), nullptr, this, nullptr);
    // The overlay's parent is the window, not the panel. Destroying the panel would therefore
    // leave the cover up with nobody able to close it.
    if (overlay_)
        overlay_->release();
    overlay_ = nullptr;
}

bool VideoEditPanel::isSticker() const { return input_.type == InputType::sticker; }

bool VideoEditPanel::canUseStudio() const
{
    // A studio composite does not share the box with ordinary files: the studio is open to an
    // empty box or to one that already holds a composite.
    return input_.videoFiles.empty() || input_.hasStudioComposite();
}

double VideoEditPanel::clipStartSec(int index) const
{
    return MediaPanelRules::clipStartSec(input_.videoFiles, index);
}

// ---- view --------------------------------------------------------------------------

void VideoEditPanel::refresh()
{
    if (disposed_)
        return;
    // The old widgets may be handling the click that asked for this redraw.
    for (QWidget* old : {actionRow_, list_})
        if (old) {
            // Removed and hidden at once so the old and new views never show together. Deletion
            // waits for the event loop because the widget may still be on the call stack.
            column_->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    actionRow_ = buildActionRow();
    list_ = buildList();
    column_->addWidget(actionRow_);
    column_->addWidget(list_, 1);
    // Sent last, when both new widgets are already in the layout and listeners can look them up.
    emit refreshed();
}

QWidget* VideoEditPanel::actionChip(const QString& colour, const QString& icon, const QString& label,
                                   std::function<void()> action)
{
    // Created without a parent; adding it to the row's layout hands it to the row, which later
    // deletes it.
    auto* chip = new QPushButton(icon + QStringLiteral("  ") + label);
    chip->setObjectName(QStringLiteral("chip_") + label);
    chip->setCursor(Qt::PointingHandCursor);
    QColor tint(colour);
    // The background is the text colour at 15 % opacity, so #336699 becomes #26336699. HexArgb is
    // needed because the plain colour name would drop the alpha.
    tint.setAlphaF(0.15f);
    chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                                       " padding: 6px 12px; font-size: 14px; font-weight: 600; }")
                            .arg(tint.name(QColor::HexArgb), colour));
    // With this as context, a click cannot run the action after the panel has been destroyed.
    connect(chip, &QPushButton::clicked, this, [action] { action(); });
    return chip;
}

QWidget* VideoEditPanel::buildActionRow()
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("mediaActionRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    const QString primary = AppTheme::current().colors.primary.name();
    // The sticker test comes first, so a sticker box offers only its image picker, never the add
    // menu or the studio chips.
    if (isSticker()) {
        line->addWidget(actionChip(primary, QStringLiteral("🖼"),
                                   input_.videoFiles.empty() ? QStringLiteral("Choose Image") : QStringLiteral("Replace Image"),
                                   [this] { detach(openVideoPicker(), "[VideoEditPanel]"); }));
    } else if (input_.hasStudioComposite()) {
        line->addWidget(actionChip(primary, QStringLiteral("🎬"), QStringLiteral("Edit virtual studio"),
                                   [this] { detach(openStudio(), "[VideoEditPanel]"); }));
        line->addWidget(actionChip(AppTheme::current().colors.error.name(), QStringLiteral("✖"), QStringLiteral("Remove"),
                                   [this] { detach(removeStudio(), "[VideoEditPanel]"); }));
    } else {
        line->addWidget(actionChip(primary, QStringLiteral("＋"), QStringLiteral("Add file"),
                                   [this] { detach(openAddFileMenu(), "[VideoEditPanel]"); }));
    }
    line->addStretch(1);
    return row;
}

QWidget* VideoEditPanel::buildList()
{
    auto& items = input_.videoFiles;
    // An empty box gets a fixed-height placeholder instead of a scroll area; the stretch below
    // keeps it at the top.
    if (items.empty()) {
        auto* area = new QWidget(this);
        auto* column = new QVBoxLayout(area);
        column->setContentsMargins(0, 0, 0, 0);
        auto* empty = new QLabel(QStringLiteral("🖼\nNo media selected"), area);
        empty->setObjectName(QStringLiteral("mediaEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setFixedHeight(140);
        empty->setStyleSheet(QStringLiteral("QLabel { border: 1px dashed %1; border-radius: 10px; color: %1;"
                                            " font-size: 14px; }")
                                 .arg(AppTheme::current().colors.outline.name()));
        column->addWidget(empty);
        column->addStretch(1);
        return area;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("mediaList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* cards = new QWidget(scroll);
    auto* column = new QVBoxLayout(cards);
    column->setContentsMargins(0, 0, 0, 0);
    const int n = int(items.size());
    for (int i = 0; i < n; ++i) {
        const VideoFileItem& item = items[size_t(i)];
        const QString id = item.id;
        // Studio data that only trims still belongs to a playable file. Anything else in
        // studioData makes the item a composite, which gets no play action below.
        const bool compositeOnly = item.studioData && !item.studioData->trimOnly;
        // Actions find their item by id: the list may have changed since the card was drawn.
        const auto at = [this, id] { return indexOfId(id); };
        VideoItemCard::Actions a;
        a.tap = [this, at] { seekToFile(at()); };
        // Left unset for stills and composites, so their cards receive no play callback.
        if (!item.isImage && !compositeOnly)
            a.play = [this, at] { playVideo(at()); };
        a.crop = [this, at] { detach(openCropScreen(at()), "[VideoEditPanel]"); };
        a.edit = [this, at] { detach(openSplitEditor(at()), "[VideoEditPanel]"); };
        if (!item.isImage)
            a.fix = [this, at] { detach(convertVideoFormat(at()), "[VideoEditPanel]"); };
        // The first card gets no way up and the last none down. If the item has since gone, at()
        // is -1 and the call becomes moveItem(-1, -2), which the range check there rejects.
        if (i > 0)
            a.moveUp = [this, at] { moveItem(at(), at() - 1); };
        if (i < n - 1)
            a.moveDown = [this, at] { moveItem(at(), at() + 1); };
        // refresh() replaces the very card that is calling this. Its deletion is deferred, so this
        // lambda and its captured id last until the call returns.
        a.volumeChanged = [this, id](double db) {
            if (VideoFileItem* it = itemById(id)) {
                it->volumeDb = db;
                refresh();
                changed();
            }
        };
        a.durationChanged = [this, id](qint64 ms) {
            if (VideoFileItem* it = itemById(id)) {
                it->durationMs = ms;
                refresh();
                changed();
            }
        };
        a.remove = [this, at] { detach(confirmDelete(at()), "[VideoEditPanel]"); };
        a.save = [this, at] { detach(quickSaveFile(at()), "[VideoEditPanel]"); };
        // An empty selected_ compares unequal to every index, so no card is marked when nothing is
        // selected.
        auto* card = new VideoItemCard(item, i, selected_ == i, compositeOnly, std::move(a), cards);
        card->setObjectName(QStringLiteral("mediaCard%1").arg(i));
        column->addWidget(card);
    }
    column->addStretch(1);
    scroll->setWidget(cards);
    return scroll;
}

// ---- small helpers ---------------------------------------------------------------

void VideoEditPanel::changed()
{
    // The callback is optional, and a panel that is no longer alive does not report to its owner.
    if (alive() && config_.onChanged)
        config_.onChanged();
}

void VideoEditPanel::seek(double sec)
{
    if (alive() && config_.onSeek)
        config_.onSeek(sec);
}

void VideoEditPanel::toast(const QString& text, int ms)
{
    if (alive())
        Notice::show(this, text, ms);
}

// Starts work from places that cannot wait for it, such as click handlers. The tag goes to
// runReported along with the task.
void VideoEditPanel::detach(QCoro::Task<void> task, const char* tag) { runReported(std::move(task), this, tag); }

// The pointer leads into the vector itself, so an insertion, an erase or a wait can leave it
// dangling. Callers look the item up again after each co_await instead of keeping it.
VideoFileItem* VideoEditPanel::itemById(const QString& id) const
{
    for (VideoFileItem& item : input_.videoFiles)
        if (item.id == id)
            return &item;
    return nullptr;
}

// Returns -1 for an unknown id, which the index checks in the item actions reject.
int VideoEditPanel::indexOfId(const QString& id) const
{
    const auto& items = input_.videoFiles;
    for (int i = 0; i < int(items.size()); ++i)
        if (items[size_t(i)].id == id)
            return i;
    return -1;
}

QCoro::Task<void> VideoEditPanel::releaseAppCopy(QString path)
{
    // The path is a by-value parameter, so it stays valid although the item that held it has left
    // the list.
    if (path.isEmpty())
        co_return;
    // The owner's check, when given, replaces the search of this box. The search sees only this
    // list, so an item must be erased before its copy is released, or it would count as a user of
    // its own file.
    const bool named = config_.pathInUse ? config_.pathInUse(path)
                                         : std::any_of(input_.videoFiles.begin(), input_.videoFiles.end(),
                                                       [&path](const VideoFileItem& i) { return i.path == path; });
    if (named)
        co_return;
    // A failed deletion is logged and goes no further, so removing the item from the box still
    // stands.
    try {
        auto deleting = MediaService::deleteAppVideo(path);
        co_await deleting;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[VideoEditPanel] app copy not deleted:" << path << e.what();
    }
}

// ---- add-file menu and picking ----------------------------------------------------

QCoro::Task<void> VideoEditPanel::openAddFileMenu()
{
    // A snapshot taken before the menu opens; what the menu offers follows these values.
    AddFileMenuSheet::State state;
    state.liveFrame = EditorGlobals::liveFrameMode();
    state.canUseStudio = canUseStudio();
    state.hasStudio = input_.hasStudio();
    state.hasSavedParts = SavedPartsStore::instance().hasParts();
    state.savedPartCount = SavedPartsStore::instance().count();
    QPointer<VideoEditPanel> self(this);
    auto running = BottomSheet::run(new AddFileMenuSheet(this, state));
    const int chosen = co_await running;
    // self turns null if the panel is deleted while the menu is up, so it must be tested before
    // alive() touches the object. A negative result means no action was chosen.
    if (!self || !alive() || chosen < 0)
        co_return;
    // There is no default case, so a code outside these actions does nothing.
    switch (AddFileMenuSheet::Action(chosen)) {
    case AddFileMenuSheet::addVideos: {
        auto picker = openVideoPicker();
        co_await picker;
        break;
    }
    case AddFileMenuSheet::fillColour: {
        auto colouring = pickFillColour();
        co_await colouring;
        break;
    }
    case AddFileMenuSheet::quickPick: {
        auto quickPicking = openQuickPick();
        co_await quickPicking;
        break;
    }
    case AddFileMenuSheet::imageSlider: {
        auto reeling = openImageReel();
        co_await reeling;
        break;
    }
    case AddFileMenuSheet::virtualStudio: {
        auto studio = openStudio();
        co_await studio;
        break;
    }
    case AddFileMenuSheet::savedPart: {
        auto partPicking = pickFromSavedPart();
        co_await partPicking;
        break;
    }
    }
}

QCoro::Task<void> VideoEditPanel::openVideoPicker()
{
    QPointer<VideoEditPanel> self(this);
    const bool sticker = isSticker();
    // The two flags are opposites: a sticker box passes false and true, the other boxes true and
    // false.
    auto picking = MediaService::pickFromStorage(!sticker, sticker);
    std::vector<VideoFileItem> picked = co_await picking;
    if (!self || !alive() || picked.empty())
        co_return;
    auto intaking = onVideosSelected(std::move(picked));
    co_await intaking;
}

// ---- intake ---------------------------------------------------------------------

QCoro::Task<void> VideoEditPanel::onVideosSelected(std::vector<VideoFileItem> picked)
{
    QPointer<VideoEditPanel> self(this);
    // The ids are noted before picked is moved away, because the error path needs them to find
    // what to take out.
    std::vector<QString> newIds;
    for (const VideoFileItem& item : picked)
        newIds.push_back(item.id);
    try {
        auto running = intake(std::move(picked));
        co_await running;
    } catch (const std::exception& e) {
        // Nothing half-added stays behind: the new items leave the box again.
        qWarning().noquote() << "[PICK-TIME] _onVideosSelected failed:" << e.what();
        if (!self || !alive())
            co_return;
        hideProcessingOverlay();
        // Tells whether the failure came after items were added. With 2 items in the box and 3
        // picked, a failure after adding goes from 5 back to 2 and redraws; a failure in
        // normalizing leaves 2 and only shows the message.
        const size_t before = input_.videoFiles.size();
        std::erase_if(input_.videoFiles, [&newIds](const VideoFileItem& i) {
            return std::find(newIds.begin(), newIds.end(), i.id) != newIds.end();
        });
        if (input_.videoFiles.size() != before) {
            refresh();
            changed();
        }
        toast(QStringLiteral("Could not add the files: %1").arg(QString::fromUtf8(e.what())), 4000);
    }
}

QCoro::Task<void> VideoEditPanel::intake(std::vector<VideoFileItem> picked)
{
    QPointer<VideoEditPanel> self(this);
    // Needed after each wait below. self is tested first, because alive() may not be called on a
    // deleted panel.
    const auto gone = [&self] { return !self || !self->alive(); };
    QElapsedTimer total;
    total.start();
    const bool sticker = isSticker();
    qDebug().noquote() << QStringLiteral("[PICK-TIME] _onVideosSelected start (%1 item(s), sticker=%2)")
                              .arg(picked.size())
                              .arg(panelBool(sticker));
    std::vector<VideoFileItem> incoming = std::move(picked);
    // Sticker pictures skip normalizing and go straight to the crop screen.
    if (!sticker) {
        QElapsedTimer step;
        step.start();
        if (gone())
            co_return;
        showProcessingOverlay();
        std::optional<std::vector<VideoFileItem>> normalized;
        try {
            auto normalizing = MediaNormalizeFlow::processPicked(this, std::move(incoming));
            normalized = co_await normalizing;
        } catch (...) {
            // The cover must come down before the exception travels on. self alone is enough here,
            // since hiding does nothing once dispose() has cleared overlay_.
            if (self)
                hideProcessingOverlay();
            throw;
        }
        if (gone())
            co_return;
        // Must happen before the crop screen opens, because the modal cover would keep input from
        // it.
        hideProcessingOverlay();
        qDebug().noquote() << QStringLiteral("[PICK-TIME] _onVideosSelected normalize took %1ms (result=%2)")
                                  .arg(step.elapsed())
                                  .arg(normalized ? QString::number(normalized->size()) : QStringLiteral("null"));
        // No value means the user cancelled, and an empty list means nothing is left to add. Both
        // end here, before the box has been changed.
        if (!normalized) {
            qDebug().noquote() << QStringLiteral("[PICK-TIME] _onVideosSelected CANCELLED at %1ms").arg(total.elapsed());
            co_return;
        }
        if (normalized->empty())
            co_return;
        incoming = std::move(*normalized);
    }

    // A sticker box keeps its old picture until the new one is imported.
    std::vector<QString> oldIds;
    // Collected before the new picture is appended, so that the later rollback of oldIds removes
    // only what was there before.
    if (sticker)
        for (const VideoFileItem& item : input_.videoFiles)
            oldIds.push_back(item.id);
    std::vector<QString> newIds;
    for (VideoFileItem& item : incoming) {
        newIds.push_back(item.id);
        // A copy goes into the box while incoming stays intact, because the crop screen works on
        // incoming and its results are copied over afterwards.
        input_.videoFiles.push_back(item);
    }
    refresh();

    bool imported = false;
    if (!incoming.empty() && !gone()) {
        // A box without a height falls back to 16:9, which also avoids dividing by zero.
        const double ratio = input_.position.h > 0 ? input_.position.w / input_.position.h : 16.0 / 9.0;
        qDebug().noquote() << QStringLiteral("[PICK-TIME] _onVideosSelected → opening CROP screen at %1ms").arg(total.elapsed());
        VideoCropScreen::Options options;
        options.cropRatio = ratio;
        options.initialIndex = 0;
        options.projectId = config_.projectId;
        options.freeCrop = false;
        auto cropping = VideoCropScreen::open(this, incoming, options);
        const std::optional<bool> answer = co_await cropping;
        // Closing the crop screen without an answer counts as not imported.
        imported = answer.value_or(false);
        qDebug().noquote() << QStringLiteral("[PICK-TIME] _onVideosSelected ← CROP returned at %1ms (imported=%2)")
                                  .arg(total.elapsed())
                                  .arg(answer ? panelBool(*answer) : QStringLiteral("null"));
    }
    if (gone())
        co_return;
    // Matched by id, since the list may have changed while the crop screen was open. An item that
    // has left the box is passed over.
    for (const VideoFileItem& settled : incoming)
        if (VideoFileItem* item = itemById(settled.id))
            takeCropFields(*item, settled);

    // At most one group leaves. Without an import it is the new items, after a sticker import the
    // old picture, and after an ordinary import nothing.
    if (!imported) {
        auto rolling = rollBackNewItems(newIds);
        co_await rolling;
        if (gone())
            co_return;
    } else if (sticker) {
        auto replacing = rollBackNewItems(oldIds);
        co_await replacing;
        if (gone())
            co_return;
    }

    QElapsedTimer step;
    step.start();
    // The new items may have been removed during the waits. In that case the still comes from
    // whatever is last in the box.
    const bool haveNew = std::any_of(newIds.begin(), newIds.end(), [this](const QString& id) { return itemById(id); });
    if (imported && haveNew) {
        auto previewing = setPreviewForFile(newIds.back());
        co_await previewing;
    } else {
        auto previewing = autoSetPreview();
        co_await previewing;
    }
    qDebug().noquote() << QStringLiteral("[PICK-TIME] _onVideosSelected preview took %1ms").arg(step.elapsed());
    if (gone())
        co_return;
    // Counted afresh because the waits above may have changed the list.
    const int n = int(input_.videoFiles.size());
    if (imported && n > 0)
        selected_ = n - 1;
    // The owner hears of the new list before it is asked to seek, so the start time of the last
    // clip refers to clips it already knows.
    refresh();
    changed();
    if (imported && n > 0)
        seek(clipStartSec(n - 1));
    qDebug().noquote() << QStringLiteral("[PICK-TIME] _onVideosSelected TOTAL %1ms (imported=%2)")
                              .arg(total.elapsed())
                              .arg(panelBool(imported));
    // The scan starts only once the items are settled, and runs on without delaying the import.
    if (imported) {
        std::vector<VideoFileItem> added;
        for (const QString& id : newIds)
            if (const VideoFileItem* item = itemById(id))
                added.push_back(*item);
        scanVfrInBackground(added);
    }
}

// Takes these items out of the box with their thumbnail files and the app copies that
// nothing else names.
QCoro::Task<void> VideoEditPanel::rollBackNewItems(std::vector<QString> ids)
{
    QPointer<VideoEditPanel> self(this);
    std::vector<VideoFileItem> leaving;
    // Items leave the list before their files are deleted, because releaseAppCopy() keeps a file
    // that a listed item still names. Ids that are no longer in the box are skipped.
    for (const QString& id : ids)
        if (const int at = indexOfId(id); at >= 0) {
            leaving.push_back(input_.videoFiles[size_t(at)]);
            input_.videoFiles.erase(input_.videoFiles.begin() + at);
        }
    // Pulls a selection past the end back to the last item: with index 4 selected and 3 items left
    // it becomes 2. An empty box has no selection.
    if (selected_ && *selected_ >= int(input_.videoFiles.size()))
        selected_ = input_.videoFiles.empty() ? std::nullopt : std::optional<int>(int(input_.videoFiles.size()) - 1);
    const QString projectId = config_.projectId;
    for (const VideoFileItem& item : leaving) {
        auto thumbGone = ThumbnailFileStore::deleteFileThumb(item.id, projectId);
        co_await thumbGone;
        if (!self || !alive())
            co_return;
        auto copyGone = releaseAppCopy(item.path);
        co_await copyGone;
        if (!self || !alive())
            co_return;
    }
}

void VideoEditPanel::scanVfrInBackground(const std::vector<VideoFileItem>& items)
{
    // Only ids are kept, because the scan can outlast the items' places in the list.
    std::vector<QString> ids;
    for (const VideoFileItem& item : items)
        ids.push_back(item.id);
    detach(runVfrScan(std::move(ids)), "[VFR-BG]");
}

QCoro::Task<void> VideoEditPanel::runVfrScan(std::vector<QString> ids)
{
    QPointer<VideoEditPanel> self(this);
    // Files are probed one after another, and each round checks first that the panel still exists.
    for (const QString& id : ids) {
        if (!self || !alive())
            co_return;
        const VideoFileItem* item = itemById(id);
        // Images have no frame rate to test, and an item already flagged needs no second probe.
        if (!item || item->isImage || item->needsFpsFix)
            continue;
        // Copied before the wait, since item may point to freed memory once the list changes.
        const QString path = item->path;
        const QString name = item->name;
        try {
            auto probing = MediaNormalizeService::detectVfr(path);
            const MediaNormalizeService::VfrCheck check = co_await probing;
            if (!self || !alive())
                co_return;
            // The item may have been moved or deleted during the probe, so the result goes to
            // wherever its id is now.
            VideoFileItem* now = itemById(id);
            if (!now || !(check.isVfr || check.isBroken))
                continue;
            // Only marks the item and notes the constant rate found; the file itself is not
            // touched here.
            now->needsFpsFix = true;
            now->fixFps = check.cfrFps;
            refresh();
            qDebug().noquote() << QStringLiteral("[VFR-BG] flagged %1 (%2, cfr=%3)")
                                      .arg(name, check.isBroken ? QStringLiteral("broken-PTS") : QStringLiteral("VFR"))
                                      .arg(check.cfrFps);
        } catch (const std::exception& e) {
            // Caught inside the loop, so one unreadable file does not stop the scan of the others.
            qDebug().noquote() << QStringLiteral("[VFR-BG] scan skipped for %1: %2").arg(name, QString::fromUtf8(e.what()));
        }
    }
}

void VideoEditPanel::showProcessingOverlay()
{
    // One cover at a time: a second call while one is up changes nothing.
    if (overlay_ || !alive())
        return;
    overlay_ = new ProcessingOverlay(this);
    // open() returns at once, unlike exec(), so the coroutine can go on working beneath the cover.
    overlay_->open();
}

void VideoEditPanel::hideProcessingOverlay()
{
    if (!overlay_)
        return;
    // release() schedules the overlay's deletion, so the pointer must be dropped right after.
    overlay_->release();
    overlay_ = nullptr;
}

// ---- the box's still --------------------------------------------------------------

QCoro::Task<void> VideoEditPanel::setPreviewForFile(QString itemId)
{
    QPointer<VideoEditPanel> self(this);
    const VideoFileItem* item = itemById(itemId);
    if (!item)
        co_return;
    // A video without a thumbnail gets one extracted and stored on the item, so the next call can
    // skip this step. An image without one is left as it is.
    if (!item->thumbnail && !item->isImage) {
        auto extracting = MediaService::extractThumbnail(item->path, false);
        const std::optional<QByteArray> thumb = co_await extracting;
        if (!self || !alive())
            co_return;
        VideoFileItem* now = itemById(itemId);
        if (!now)
            co_return;
        if (thumb)
            now->thumbnail = *thumb;
    }
    // The lookup cannot fail here: the item was found above and there has been no wait since.
    auto making = panelStillOf(*itemById(itemId));
    const std::optional<QByteArray> still = co_await making;
    if (!self || !alive())
        co_return;
    const VideoFileItem* now = itemById(itemId);
    if (!now)
        co_return;
    // An empty still clears the earlier override instead of leaving another item's picture in
    // place. The crop mode is read from the item as it is now, after the wait.
    input_.thumbOverride = still;
    input_.previewCropMode = now->cropMode;
    refresh();
    changed();
}

QCoro::Task<void> VideoEditPanel::autoSetPreview()
{
    // With no media left, the old still and its crop mode must not linger.
    if (input_.videoFiles.empty()) {
        input_.thumbOverride.reset();
        input_.previewCropMode = CropMode::manual;
        co_return;
    }
    QPointer<VideoEditPanel> self(this);
    // A full copy, because its id and crop mode are needed after the wait, when the list element
    // may be gone.
    const VideoFileItem last = input_.videoFiles.back();
    auto making = panelStillOf(last);
    const std::optional<QByteArray> still = co_await making;
    // If another item has become the last one meanwhile, this still is out of date and is dropped.
    if (!self || !alive() || input_.videoFiles.empty() || input_.videoFiles.back().id != last.id)
        co_return;
    input_.thumbOverride = still;
    input_.previewCropMode = last.cropMode;
}

// ---- item actions -----------------------------------------------------------------

void VideoEditPanel::seekToFile(int index)
{
    // Set before the redraw so the new card is drawn as selected. The still follows later, and
    // setPreviewForFile() redraws again when it is ready.
    selected_ = index;
    refresh();
    if (index >= 0 && index < int(input_.videoFiles.size()))
        detach(setPreviewForFile(input_.videoFiles[size_t(index)].id), "[VideoEditPanel]");
}

void VideoEditPanel::moveItem(int from, int to)
{
    auto& items = input_.videoFiles;
    const int n = int(items.size());
    // Also catches the -1 that a card passes when its item has already left the list.
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    VideoFileItem moving = std::move(items[size_t(from)]);
    items.erase(items.begin() + from);
    // The target is the item's final index, counted after the erase. Moving A from 0 to 2 in A B C
    // D leaves B C D, then gives B C A D.
    items.insert(items.begin() + to, std::move(moving));
    // The selection stays on the item it marked.
    if (selected_) {
        // Items between the two places shift by one. Moving 0 to 2 with 1 selected makes it 0;
        // moving 3 to 1 with 2 selected makes it 3. A selection outside that span keeps its
        // number.
        int s = *selected_;
        if (s == from)
            s = to;
        else if (from < s && s <= to)
            --s;
        else if (to <= s && s < from)
            ++s;
        selected_ = s;
    }
    refresh();
    changed();
}

QCoro::Task<void> VideoEditPanel::confirmDelete(int index)
{
    if (index < 0 || index >= int(input_.videoFiles.size()))
        co_return;
    QPointer<VideoEditPanel> self(this);
    // The id is kept because the index may point to another item by the time the dialog is
    // answered.
    const QString id = input_.videoFiles[size_t(index)].id;
    const QString name = input_.videoFiles[size_t(index)].name;
    auto asking = ConfirmDialog::ask(this, QStringLiteral("Delete?"),
                                     QStringLiteral("Remove \"%1\" from the list?\nThe file will also be deleted from app storage.")
                                         .arg(name),
                                     QStringLiteral("Cancel"), QStringLiteral("Delete"), true);
    const bool yes = co_await asking;
    if (!yes || !self || !alive())
        co_return;
    const int at = indexOfId(id);
    if (at >= 0) {
        auto deleting = deleteItem(at);
        co_await deleting;
    }
}

QCoro::Task<void> VideoEditPanel::deleteItem(int index)
{
    auto& items = input_.videoFiles;
    if (index < 0 || index >= int(items.size()))
        co_return;
    // Copied before the erase, since the path and id are still needed for the cleanup.
    const VideoFileItem gone = items[size_t(index)];
    items.erase(items.begin() + index);
    // A selection behind the gap moves up: 3 becomes 2 when item 1 goes. If the selected item
    // itself goes, the index stays and marks the next item, or drops to the last one when there is
    // no next.
    if (selected_) {
        if (*selected_ > index)
            selected_ = *selected_ - 1;
        if (items.empty())
            selected_.reset();
        else if (*selected_ >= int(items.size()))
            selected_ = int(items.size()) - 1;
    }
    // Runs after the erase, so the deleted item does not keep its own file in use. The file work
    // is detached, and the card disappears without waiting for it.
    detach(releaseAppCopy(gone.path), "[VideoEditPanel]");
    VideoPreprocessService::instance().cancel(gone.path);
    detach(ThumbnailFileStore::deleteFileThumb(gone.id, config_.projectId), "[VideoEditPanel]");
    detach(autoSetPreview(), "[VideoEditPanel]");
    refresh();
    changed();
}

QCoro::Task<void> VideoEditPanel::openCropScreen(int index)
{
    if (index < 0 || index >= int(input_.videoFiles.size()))
        co_return;
    QPointer<VideoEditPanel> self(this);
    const double ratio = input_.position.h > 0 ? input_.position.w / input_.position.h : 16.0 / 9.0;
    // The crop screen gets a one-item list holding a copy; the settled values are read back from
    // that list afterwards.
    std::vector<VideoFileItem> one{input_.videoFiles[size_t(index)]};
    const QString id = one.front().id;
    const QString name = one.front().name;
    qDebug().noquote() << QStringLiteral("[CDEBUG] CROP_OPEN file=%1 cropRatio=%2").arg(name).arg(ratio);
    VideoCropScreen::Options options;
    options.cropRatio = ratio;
    options.projectId = config_.projectId;
    auto cropping = VideoCropScreen::open(this, one, options);
    // The answer itself is not used. What counts is what the copy holds when the screen closes.
    co_await cropping;
    if (!self || !alive())
        co_return;
    // The item may have moved or gone during cropping, so the earlier index no longer counts.
    VideoFileItem* item = itemById(id);
    if (!item)
        co_return;
    takeCropFields(*item, one.front());
    qDebug().noquote() << QStringLiteral("[CDEBUG] CROP_DONE file=%1 mode=%2 crop=%3 srcW=%4 srcH=%5 rot=%6 rawSpace=%7")
                              .arg(name, cropModeName(item->cropMode),
                                   item->cropData ? item->cropData->toString() : QStringLiteral("null"),
                                   panelOrNull(item->sourceWidth), panelOrNull(item->sourceHeight))
                              .arg(item->videoRotation)
                              .arg(panelBool(item->cropIsRawSpace));
    // Must follow the copying of the crop fields, because the still is made from the item's crop
    // as stored in the box.
    auto previewing = setPreviewForFile(id);
    co_await previewing;
    if (!self || !alive())
        co_return;
    refresh();
    changed();
}

void VideoEditPanel::playVideo(int index)
{
    if (index >= 0 && index < int(input_.videoFiles.size()))
        VideoPlayerScreen::open(this, input_.videoFiles[size_t(index)].path);
}

QCoro::Task<void> VideoEditPanel::quickSaveFile(int index)
{
    if (index < 0 || index >= int(input_.videoFiles.size()))
        co_return;
    QPointer<VideoEditPanel> self(this);
    // Copied because the list may change during the waits, while the path, name and thumbnail are
    // needed until the end.
    const VideoFileItem item = input_.videoFiles[size_t(index)];
    auto asking = QuickMediaService::isSaved(item.path);
    const bool saved = co_await asking;
    // The button works as a switch: a file already saved is removed, any other is stored. The
    // store finishes its work even if the panel closes meanwhile.
    if (saved) {
        auto removing = QuickMediaService::remove(item.path);
        co_await removing;
    } else {
        // An item without a thumbnail is saved with an empty byte array in its place.
        auto saving = QuickMediaService::save(item.path, item.isImage, item.name, item.thumbnail.value_or(QByteArray()));
        co_await saving;
    }
    // Only the message and the redraw need the panel, so the test comes after the store has been
    // updated.
    if (!self || !alive())
        co_return;
    // saved holds the state from before the switch, so true means the file has just been removed.
    toast(saved ? QStringLiteral("Removed from Quick Pick") : QStringLiteral("Saved to Quick Pick"), 1000);
    refresh();
}
