/*
 * Pushes the current step's texts, media pictures and stickers to the canvas bridge. A ready
 * bridge or a reloaded template ends in restoreCanvasData(), which starts one coroutine per text,
 * video or sticker input and sends the stickers directly. The coroutines wait on fonts, files or
 * image work, so before sending they check that the page is still there and that generation_ is
 * the one they started with. Pictures are stored in the project's inputs first, and
 * sendVideoPreviewUpdate() reads them from there.
 */
#include "app/screens/editor_screen/editor_canvas_sync.h"

#include <qcoro/qcorotask.h>

#include <QDebug>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "app/models/project_model.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/screens/editor_screen/editor_seams.h"
#include "app/services/canvas_bridge.h"
#include "app/services/media_service.h"
#include "app/services/thumbnail_file_store.h"
#include "app/widgets/reported_task.h"

namespace {

QString syncInputTypeName(InputType type)
{
    switch (type) {
    case InputType::textInput:
        return QStringLiteral("textinput");
    case InputType::video:
        return QStringLiteral("video");
    case InputType::audio:
        return QStringLiteral("audio");
    case InputType::sticker:
        return QStringLiteral("sticker");
    case InputType::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString syncSizeOrNull(const std::optional<QByteArray>& bytes)
{
    return bytes ? QString::number(bytes->size()) : QStringLiteral("null");
}

} // namespace

EditorCanvasSync::EditorCanvasSync(EditorScreen& screen) : screen_(screen) {}

void EditorCanvasSync::onBridgeReady(CanvasBridge* bridge)
{
    EditorScreenState& s = screen_.state();
    // The bridge is stored first because applyBridgeOutputScale() and restoreCanvasData() take it
    // from the state and return early while it is null.
    s.bridge = bridge;
    bridge->setProjectContext(screen_.project().id, s.currentStepIndex);
    bridge->setCheckerboard(false);
    applyBridgeOutputScale();
    restoreCanvasData();
}

void EditorCanvasSync::applyBridgeOutputScale()
{
    CanvasBridge* bridge = screen_.state().bridge;
    const TemplateJson& body = screen_.currentStep().template_.json;
    if (!bridge || body.width <= 0 || body.height <= 0)
        return;
    // A 1920x1080 template in a project of effective size 1280x720 gives 0.667 on both axes. The
    // size check above also keeps this from dividing by zero.
    bridge->setOutputScale(double(screen_.project().effectiveWidth()) / body.width,
                           double(screen_.project().effectiveHeight()) / body.height);
}

void EditorCanvasSync::restoreCanvasData()
{
    CanvasBridge* bridge = screen_.state().bridge;
    if (!bridge)
        return;
    // Raised before the tasks below start, since each one notes generation_ at its start: they
    // carry the new number, and work still running carries an older one.
    ++generation_;
    const auto& inputs = screen_.currentStep().inputs();
    for (int i = 0; i < int(inputs.size()); ++i) {
        const InputType type = inputs[size_t(i)].type;
        if (type == InputType::textInput)
            runReported(sendTextUpdate(i), nullptr, "[Canvas]");
        else if (type == InputType::video || type == InputType::sticker)
            runReported(regenerateVideoThumbnail(i), nullptr, "[Canvas]");
    }
    screen_.sendLogoToBridge();
    syncStickersToCanvas();
    bridge->clearTimestamp();
    bridge->clearLBandPreview();
}

QCoro::Task<void> EditorCanvasSync::reloadTemplate()
{
    CanvasBridge* bridge = screen_.state().bridge;
    if (!bridge)
        co_return;
    // Work still running for the step that was left is not sent from here on.
    ++generation_;
    const int generation = generation_;
    QPointer<EditorScreen> self(&screen_);
    auto init = bridge->initTemplate(screen_.currentStep().template_);
    co_await init;
    // Another switch during the wait raises generation_ again, say from 5 to 6, and this call
    // gives up so that only the later one restores. self is tested first because screen_ must not
    // be touched once the page is gone.
    if (!self || !screen_.mounted() || generation != generation_ || screen_.state().bridge != bridge)
        co_return;
    bridge->setProjectContext(screen_.project().id, screen_.state().currentStepIndex);
    applyBridgeOutputScale();
    restoreCanvasData();
}

// Waits for the fonts of the input and of its text items before any text goes out, then looks the
// input up again, so edits made during the wait are included.
QCoro::Task<void> EditorCanvasSync::sendTextUpdate(int index)
{
    CanvasBridge* bridge = screen_.state().bridge;
    if (!bridge)
        co_return;
    const int generation = generation_;
    QPointer<EditorScreen> self(&screen_);
    {
        // A copy, because the loop holds references into textItems across waits, during which the
        // live list can change.
        const TemplateInput input = screen_.currentStep().inputs().at(size_t(index));
        auto font = bridge->ensureFontInWebview(input.fontFamily, input.isItalic, input.fontWeight);
        co_await font;
        for (const TextDataItem& item : input.textItems) {
            auto itemFont = bridge->ensureFontInWebview(item.fontFamily, item.isItalic, item.fontWeight);
            co_await itemFont;
        }
    }
    if (!self || generation != generation_ || screen_.state().bridge != bridge)
        co_return;
    const auto& inputs = screen_.currentStep().inputs();
    if (index >= int(inputs.size()))
        co_return;
    const TemplateInput& input = inputs[size_t(index)];
    const size_t n = input.textItems.size();
    // An empty selection differs from every index, so it leads here too. Two or more items go as a
    // sequence, one as plain text, none as an empty string.
    if (screen_.state().selectedInputIndex != index) {
        if (n >= 2)
            bridge->updateTextSequence(index, input);
        else
            bridge->updateTextInput(index, n == 1 ? input.textItems.front().text : QString(), input);
        co_return;
    }
    // The box being edited.
    if (!input.editIdle) {
        bridge->updateTextInput(index, input.currentEditingText, input, true);
        co_return;
    }
    if (n >= 2)
        bridge->updateTextSequence(index, input);
    else if (n == 1)
        bridge->updateTextInput(index, input.textItems.front().text, input);
    // An input that is still being edited returned above, so only an idle selected one has its
    // animation started over.
    bridge->restartLayerAnimation(index);
}

// Gives each media file a thumbnail in memory and on disk where one can be had, then derives the
// input's preview from the last file. A thumbnail comes from memory, else from its saved file,
// else from the media itself. The step index is noted at the start, so storing goes on for that
// step after a switch; only the sending depends on the generation.
QCoro::Task<void> EditorCanvasSync::regenerateVideoThumbnail(int index)
{
    const int generation = generation_;
    const int stepIndex = screen_.state().currentStepIndex;
    const QString projectId = screen_.project().id;
    QPointer<EditorScreen> self(&screen_);
    // The input is looked up again after every wait: the step list may change meanwhile.
    auto inputOf = [&]() -> TemplateInput* {
        if (!self || stepIndex >= int(screen_.project().steps.size()))
            return nullptr;
        auto& inputs = screen_.project().steps[size_t(stepIndex)].inputs();
        return index < int(inputs.size()) ? &inputs[size_t(index)] : nullptr;
    };
    auto sendable = [&] { return self && screen_.mounted() && screen_.state().bridge && generation == generation_; };
    TemplateInput* input = inputOf();
    if (!input)
        co_return;
    if (input->videoFiles.empty()) {
        input->thumbOverride.reset();
        qInfo().noquote() << QStringLiteral("[CDEBUG] REGEN idx=%1 type=%2 EMPTY — clearing canvas").arg(index).arg(syncInputTypeName(input->type));
        if (sendable())
            sendVideoPreviewUpdate(index);
        co_return;
    }
    const size_t count = input->videoFiles.size();
    for (size_t j = 0; j < count; ++j) {
        VideoFileItem* item = (input = inputOf()) && j < input->videoFiles.size() ? &input->videoFiles[j] : nullptr;
        if (!item)
            co_return;
        // True for a picture that is only in memory and has no studioData. Read before the steps
        // below fill in thumbnail, because only such pictures are shrunk and followed by an
        // auto-save.
        const bool fresh = item->thumbnail && !item->thumbnailPath && !item->studioData;
        if (!item->thumbnail && item->thumbnailPath) {
            auto read = ThumbnailFileStore::readFileThumbBytes(projectId, *item->thumbnailPath);
            std::optional<QByteArray> bytes = co_await read;
            if (!(input = inputOf()) || j >= input->videoFiles.size())
                co_return;
            // The pointer from before the wait may be stale if the list changed, so it is taken
            // anew after each wait in this loop.
            item = &input->videoFiles[j];
            if (bytes)
                item->thumbnail = std::move(bytes);
        }
        if (!item->thumbnail) {
            auto extract = EditorSeams::current().extractThumbnail(item->path, item->isImage);
            std::optional<QByteArray> bytes = co_await extract;
            if (!(input = inputOf()) || j >= input->videoFiles.size())
                co_return;
            item = &input->videoFiles[j];
            if (bytes)
                item->thumbnail = std::move(bytes);
        }
        if (!item->thumbnail)
            continue;
        // A recorded path is not enough: when its file has gone, the picture in memory is written
        // again.
        if (item->thumbnailPath) {
            auto exists = ThumbnailFileStore::fileThumbExists(item->id, projectId);
            const bool there = co_await exists;
            if (!(input = inputOf()) || j >= input->videoFiles.size())
                co_return;
            item = &input->videoFiles[j];
            if (there)
                continue;
        }
        if (fresh) {
            auto small = MediaService::downsampleImageBytes(*item->thumbnail);
            std::optional<QByteArray> bytes = co_await small;
            if (!(input = inputOf()) || j >= input->videoFiles.size())
                co_return;
            item = &input->videoFiles[j];
            if (bytes)
                item->thumbnail = std::move(bytes);
        }
        auto write = ThumbnailFileStore::writeFileThumb(*item->thumbnail, item->id, projectId);
        const std::optional<QString> relative = co_await write;
        if (!(input = inputOf()) || j >= input->videoFiles.size())
            co_return;
        item = &input->videoFiles[j];
        if (relative) {
            item->thumbnailPath = relative;
            if (fresh && self)
                screen_.scheduleAutoSave();
        }
    }
    if (!(input = inputOf()) || input->videoFiles.empty())
        co_return;
    // A copy, as cropping and rotating wait while the list may change.
    const VideoFileItem last = input->videoFiles.back();
    std::optional<QByteArray> preview;
    // A picture already cropped is used as it is, so the crop is not applied twice. Cropping needs
    // cropData and both source sizes, and falls back to the whole thumbnail when it yields
    // nothing. Without a crop, rotation is applied only if cropIsRawSpace is set.
    if (last.thumbnailPreCropped) {
        preview = last.thumbnail;
    } else if (last.thumbnail && last.cropData && last.sourceWidth && last.sourceHeight) {
        auto crop = MediaService::cropThumbnail(*last.thumbnail, *last.cropData, *last.sourceWidth, *last.sourceHeight,
                                                last.cropIsRawSpace, last.videoRotation);
        preview = co_await crop;
        if (!preview)
            preview = last.thumbnail;
    } else if (!last.thumbnail) {
        preview.reset();
    } else if (last.videoRotation != 0 && last.cropIsRawSpace) {
        auto rotate = MediaService::rotateThumbnail(*last.thumbnail, last.videoRotation);
        preview = co_await rotate;
    } else {
        preview = last.thumbnail;
    }
    if (!(input = inputOf()))
        co_return;
    input->thumbOverride = preview;
    input->previewCropMode = last.cropMode;
    qInfo().noquote() << QStringLiteral("[CDEBUG] REGEN idx=%1 type=%2 files=%3 thumb=%4 lastThumb=%5")
                             .arg(index)
                             .arg(syncInputTypeName(input->type))
                             .arg(input->videoFiles.size())
                             .arg(syncSizeOrNull(preview), syncSizeOrNull(last.thumbnail));
    if (!sendable())
        co_return;
    sendVideoPreviewUpdate(index);
    if (!preview)
        co_return;
    // Once more a moment later: the canvas may still have been loading the template.
    QTimer::singleShot(700, &screen_, [this, self, index, generation] {
        // The conditions are written out again because sendable refers to locals of this
        // coroutine, which has finished by the time the timer fires.
        if (self && screen_.mounted() && screen_.state().bridge && generation == generation_)
            sendVideoPreviewUpdate(index);
    });
}

// index counts within the step selected now, which is why the tasks compare generations before
// calling this. An input without files drops its old preview first, so the bridge gets no stale
// picture.
void EditorCanvasSync::sendVideoPreviewUpdate(int index)
{
    CanvasBridge* bridge = screen_.state().bridge;
    auto& inputs = screen_.currentStep().inputs();
    if (!bridge || index < 0 || index >= int(inputs.size()))
        return;
    TemplateInput& input = inputs[size_t(index)];
    if (input.videoFiles.empty())
        input.thumbOverride.reset();
    qInfo().noquote() << QStringLiteral("[Canvas] updateVideoPreview idx=%1 type=%2 hasThumb=%3 thumbSize=%4 files=%5")
                             .arg(index)
                             .arg(syncInputTypeName(input.type), input.thumbOverride ? QStringLiteral("true") : QStringLiteral("false"))
                             .arg(input.thumbOverride ? input.thumbOverride->size() : 0)
                             .arg(input.videoFiles.size());
    bridge->updateVideoPreview(index, input.thumbOverride, input.previewCropMode);
}

// An image sticker whose imagePath is not on disk falls back to pngPath; other types look at
// pngPath only. With no file found, syncStickersToCanvas() leaves the sticker out.
std::optional<QString> EditorCanvasSync::stickerPicture(const StickerItem& sticker)
{
    if (sticker.type == QLatin1String("image") && sticker.imagePath && QFileInfo::exists(*sticker.imagePath))
        return sticker.imagePath;
    if (sticker.pngPath && QFileInfo::exists(*sticker.pngPath))
        return sticker.pngPath;
    return std::nullopt;
}

void EditorCanvasSync::syncStickersToCanvas()
{
    CanvasBridge* bridge = screen_.state().bridge;
    if (!bridge)
        return;
    // Cleared first, so that stickers deleted from the step, or whose file has gone, do not stay
    // on the canvas.
    bridge->clearStickers();
    const auto& stickers = screen_.currentStep().stickers;
    qInfo().noquote() << QStringLiteral("[CDEBUG] STICKER_SYNC step=%1 count=%2").arg(screen_.state().currentStepIndex).arg(stickers.size());
    for (int k = 0; k < int(stickers.size()); ++k) {
        const StickerItem& s = stickers[size_t(k)];
        const std::optional<QString> path = stickerPicture(s);
        qInfo().noquote() << QStringLiteral("[CDEBUG] STICKER id=%1 type=%2 imgPath=%3 pngPath=%4 resolved=%5")
                                 .arg(s.id, s.type, s.imagePath.value_or(QStringLiteral("null")),
                                      s.pngPath.value_or(QStringLiteral("null")), path.value_or(QStringLiteral("null")));
        if (!path)
            continue;
        CanvasSticker c;
        c.id = s.id;
        c.imageUrl = QUrl::fromLocalFile(*path).toString();
        c.posX = s.posX;
        c.posY = s.posY;
        c.scale = s.scale;
        c.displayMode = s.displayMode;
        c.inDelay = s.inDelay;
        c.stayTime = s.stayTime;
        c.repeatTime = s.repeatTime;
        c.inAnimation = s.inAnimation;
        c.outAnimation = s.outAnimation;
        c.inAnimDuration = s.inAnimDuration;
        c.outAnimDuration = s.outAnimDuration;
        c.selected = screen_.state().selectedStickerIndex == k;
        bridge->updateSticker(c);
    }
    bridge->setStickerDragEnabled(screen_.state().stickerPanelOpen);
}

// Measures each sticker picture once and keeps height divided by width under the sticker's id:
// 400x100 px gives 0.25. Nothing here waits, so the references stay valid throughout.
QCoro::Task<void> EditorCanvasSync::precomputeStickerAspects()
{
    EditorScreenState& s = screen_.state();
    for (const StickerItem& sticker : screen_.currentStep().stickers) {
        if (s.stickerAspects.count(sticker.id))
            continue;
        const std::optional<QString> path = sticker.type == QLatin1String("image") ? sticker.imagePath : sticker.pngPath;
        if (!path || !QFileInfo::exists(*path))
            continue;
        QImageReader reader(*path);
        QSize size = reader.size();
        // Some formats do not report a size up front, so the picture is decoded to learn it. A
        // failed decode has width 0 and is not stored.
        if (!size.isValid())
            size = reader.read().size();
        if (size.width() > 0)
            s.stickerAspects[sticker.id] = double(size.height()) / size.width();
    }
    if (screen_.mounted() && s.stickerPanelOpen)
        screen_.rebuild();
    co_return;
}

// Prefers the measured value, then the sticker's stored canvas size, where 300 wide by 150 high
// gives 0.5, and last a square. Requiring at least 1 keeps a zero width out of the division.
double EditorCanvasSync::stickerAspectFor(const StickerItem& sticker) const
{
    const auto& aspects = screen_.state().stickerAspects;
    if (auto it = aspects.find(sticker.id); it != aspects.end())
        return it->second;
    if (sticker.stickerCanvasW >= 1)
        return double(sticker.stickerCanvasH) / sticker.stickerCanvasW;
    return 1;
}
