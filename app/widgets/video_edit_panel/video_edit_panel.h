#pragma once
// The media side of one video or sticker box of a step: its photos and clips as cards,
// the add-file menu and its sources, the intake of picked files (normalise, crop screen,
// import or roll back), the item actions, and the picture the editor canvas shows for
// the box. It edits the box in place and reports every change through `onChanged`.
//
// Work that waits (dialogs, sheets, child processes, the crop and studio pages) checks on
// resuming that the panel still lives; once it is disposed or deleted it changes nothing
// further and calls no callback.

#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/models/image_reel_data.h"
#include "app/models/json_read.h"
#include "app/models/saved_reel_entry.h"
#include "app/models/tracking_effect_data.h"

#include "app/widgets/video_edit_panel/processing_overlay.h"
class QVBoxLayout;
class TemplateInput;
struct QuickMediaEntry;
struct ReelEditorResult;
struct SavedReelsSheetResult;
struct StudioData;
struct VideoFileItem;
struct VideoFixOptions;

class VideoEditPanel : public QWidget {
    Q_OBJECT
public:
    struct Config {
        std::function<void()> onChanged;
        QString projectId;
        std::function<void(double sec)> onSeek;
        std::optional<std::uint32_t> lockedFill; // live frames only
        // Whether the project still names a file once an item left the box; empty: only
        // this box's own items are asked.
        std::function<bool(const QString& path)> pathInUse;
    };

    VideoEditPanel(TemplateInput& input, Config config, QWidget* parent = nullptr);
    ~VideoEditPanel() override;

    // The panel's box changed identity: pending work stops at its next check.
    void dispose();
    bool alive() const { return !disposed_; }
    // New callbacks for a panel taken over by a rebuilt container.
    void setConfig(Config config) { config_ = std::move(config); }
    TemplateInput& input() const { return input_; }
    std::optional<int> selectedIndex() const { return selected_; }
    bool overlayShown() const { return overlay_ != nullptr; }
    ProcessingOverlay* overlay() const { return overlay_; }
    bool isSticker() const;
    bool canUseStudio() const;
    double clipStartSec(int index) const;
    // Redraws the action row and the cards.
    void refresh();

    // ---- files from disk and their intake ----
    QCoro::Task<void> openAddFileMenu();
    QCoro::Task<void> openVideoPicker();
    QCoro::Task<void> onVideosSelected(std::vector<VideoFileItem> picked);
    void scanVfrInBackground(const std::vector<VideoFileItem>& items);
    void showProcessingOverlay();
    void hideProcessingOverlay();
    QCoro::Task<void> setPreviewForFile(QString itemId);
    QCoro::Task<void> autoSetPreview();

    // ---- item actions ----
    void seekToFile(int index);
    void moveItem(int from, int to);
    QCoro::Task<void> confirmDelete(int index);
    QCoro::Task<void> deleteItem(int index);
    QCoro::Task<void> openCropScreen(int index);
    void playVideo(int index);
    QCoro::Task<void> quickSaveFile(int index);

    // ---- more sources ----
    QCoro::Task<void> openQuickPick();
    QCoro::Task<void> onQuickPickSelected(QuickMediaEntry entry);
    QCoro::Task<void> pickFillColour();
    QCoro::Task<void> addColorFill(std::uint32_t colour);
    QCoro::Task<void> clearFill();
    QCoro::Task<void> pickFromSavedPart();
    QCoro::Task<void> openImageReel();
    QCoro::Task<void> onReelImagesPicked(std::vector<VideoFileItem> picked);
    QCoro::Task<void> openReelEditorForEdit(SavedReelEntry reel);
    QCoro::Task<void> addReelVideoToInput(QString videoPath, QString thumbnailPath);
    QCoro::Task<void> openStudio();

    // ---- studio split and clip fixing ----
    QCoro::Task<void> openSplitEditor(int index);
    // The named arguments of applyStudioResult; an absent one takes its default (the
    // first item's id, the composite's snapshot, no effect, no watermark).
    struct StudioApplyArgs {
        std::optional<QString> reuseId;
        std::optional<QByteArray> thumbOverride;
        std::optional<TrackingEffectData> trackingEffect;
        std::optional<Json> watermark;
    };
    // Replaces every item of the box by one studio item built from the composite.
    QCoro::Task<void> applyStudioResult(StudioData composite, StudioApplyArgs args);
    QCoro::Task<void> removeStudio();
    QCoro::Task<void> convertVideoFormat(int index);

    // ---- what tests put in place of the saved reels dialog and the reel editor ----
    using ReelsSheet = std::function<std::optional<SavedReelsSheetResult>(QWidget* context)>;
    struct ReelEditorRequest {
        QStringList imagePaths;
        std::optional<ImageReelData> project; // editing a saved reel
        QString reelId;
        QString reelName;
        int width = 0;
        int height = 0;
        int fps = 30;
    };
    using ReelEditor = std::function<QCoro::Task<std::optional<ReelEditorResult>>(QWidget* context, ReelEditorRequest request)>;
    static void setReelsSheetForTesting(ReelsSheet sheet);
    static void setReelEditorForTesting(ReelEditor editor);
    // The image reel editor itself (its screen installs it when the module loads).
    static void setReelEditor(ReelEditor editor);
    // Delay of the change report after the studio editor closed (milliseconds).
    static constexpr int kStudioChangeDelayMs = 450;

signals:
    void refreshed();

private:
    QWidget* buildActionRow();
    QWidget* buildList();
    QWidget* actionChip(const QString& colour, const QString& icon, const QString& label, std::function<void()> action);
    void changed();
    void seek(double sec);
    void toast(const QString& text, int ms);
    void detach(QCoro::Task<void> task, const char* tag);
    VideoFileItem* itemById(const QString& id) const;
    int indexOfId(const QString& id) const;
    // Deletes the app copy of a file no longer named anywhere (and never another file).
    QCoro::Task<void> releaseAppCopy(QString path);
    QCoro::Task<void> runVfrScan(std::vector<QString> ids);
    QCoro::Task<void> rollBackNewItems(std::vector<QString> ids);
    QCoro::Task<void> intake(std::vector<VideoFileItem> picked);
    void scheduleChangeAfterStudio();
    QCoro::Task<void> editReelThenAdd(ReelEditorRequest request);
    QCoro::Task<std::optional<ReelEditorResult>> runReelEditor(ReelEditorRequest request);

    TemplateInput& input_;
    Config config_;
    std::optional<int> selected_;
    bool disposed_ = false;
    QPointer<ProcessingOverlay> overlay_;
    QVBoxLayout* column_ = nullptr;
    QWidget* actionRow_ = nullptr;
    QWidget* list_ = nullptr;
};
