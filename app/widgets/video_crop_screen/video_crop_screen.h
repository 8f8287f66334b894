#pragma once

#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "app/widgets/video_crop_screen/crop_geometry.h"

enum class CropMode;
class CropAreaView;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
struct VideoFileItem;

// The full page that walks a batch of pictures and clips about to fill one box and
// settles for each how it fills it: a box-shaped crop the user pans and zooms, the whole
// picture stretched, or fitted with black bars (or, for the studio editor, a free
// rectangle). A clip is shown as one still frame decoded by the native plug-in. The
// screen writes its decisions into the items and ends with true (Import), false (Cancel)
// or nothing (closed any other way).
class VideoCropScreen : public QWidget {
    Q_OBJECT
public:
    struct Options {
        double cropRatio = 16.0 / 9.0; // width / height of the box to fill
        int initialIndex = 0;
        std::optional<QString> projectId; // refreshed thumbnails also go to its files
        bool freeCrop = false;
        // The last item's button ("Done" for a single picture); empty keeps "Import".
        QString finishLabel{};
    };
    // One decoded clip frame: RGBA rows of the frame as stored, and its display rotation.
    struct Frame {
        int width = 0;
        int height = 0;
        int rotation = 0;
        QByteArray rgba;
        double sampleAspect = 1.0; // width / height of one stored pixel
    };
    // Where frames and pictures come from; tests put slow or failing ones in place.
    using FrameSource = std::function<QCoro::Task<std::optional<Frame>>(QString path, double timeSec, bool forceSoftware)>;
    using PictureDecoder = std::function<QCoro::Task<QImage>(QString path)>;
    static void setFrameSourceForTesting(FrameSource source);
    static void setPictureDecoderForTesting(PictureDecoder decoder);
    // 0 restores the normal delay.
    static void setRetryDelayForTesting(int ms);

    static constexpr int kRetryMs = 3000;
    static constexpr int kMaxAutoRetries = 5;
    static constexpr int kSeekDebounceMs = 300;

    VideoCropScreen(std::vector<VideoFileItem> items, Options options, QWidget* parent = nullptr);
    ~VideoCropScreen() override;

    // Pushes the screen over the context's page stack (or shows it as a window when there
    // is none) and waits for it; the items then hold what the user settled.
    static QCoro::Task<std::optional<bool>> open(QWidget* context, std::vector<VideoFileItem>& items, Options options);

    const std::vector<VideoFileItem>& items() const { return *items_; }
    int currentIndex() const { return currentIndex_; }
    bool isLoaded() const { return loaded_; }
    const QString& errorText() const { return error_; }
    bool isSeeking() const { return seeking_; }
    double frameTimeSec() const { return frameTimeSec_; }
    const std::set<int>& visited() const { return visited_; }
    CropMode modeOf(int index) const { return transforms_.at(size_t(index)).mode; }
    const cropgeom::CropView& viewOf(int index) const { return transforms_.at(size_t(index)).view; }
    std::optional<cropgeom::RectD> freeRect() const { return freeRect_; }
    int autoRetries() const { return autoRetries_; }
    bool isClosed() const { return closed_; }
    CropAreaView* cropArea() const { return area_; }

    // What the controls do.
    void next();
    void cancel();
    void tapTile(int index);
    void chooseMode(CropMode mode);
    void setZoom(double scale);
    void resetZoom();
    void retry();
    void seekToTime(double seconds);
    // Moves the current item's pan by a drag (manual view) or the free rectangle by a
    // drag of one of its handles (free view), as the mouse does.
    void dragBy(cropgeom::PointD from, cropgeom::PointD delta);

Q_SIGNALS:
    // The page closed: a bool (Import true, Cancel false) or nothing.
    void closed(const QVariant& result);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class CropAreaView;
    struct Transform {
        cropgeom::CropView view;
        CropMode mode{}; // manual
    };

    void buildUi();
    QWidget* buildTopBar();
    QWidget* buildModeRow();
    QWidget* buildTimelineRow();
    QWidget* buildZoomRow();
    QWidget* buildBottomBar();
    void refresh();
    void refreshTiles();

    void loadMedia(int index, bool automatic = false);
    QCoro::Task<void> loadVideo(int index, int gen);
    QCoro::Task<void> loadImage(int index, int gen);
    QCoro::Task<void> seekFrame(double seconds);
    QCoro::Task<void> persistThumb(int index, QImage image);
    QCoro::Task<void> flushDirtyThumb(int index);
    QCoro::Task<void> runNext();
    void failClip(int index);
    bool stale(int gen) const;
    void acceptFrame(const Frame& frame, QImage image);

    void saveCropForCurrent();
    void closeWith(std::optional<bool> result);
    VideoFileItem& current();
    Transform& currentTransform();
    std::optional<cropgeom::SizeD> mediaSize() const;
    cropgeom::SizeD areaSize() const { return {areaSize_.width(), areaSize_.height()}; }
    bool isLastItem() const;
    bool isCurrentImage() const;
    double timelineLengthSec() const;

    std::shared_ptr<std::vector<VideoFileItem>> items_;
    Options options_;
    std::vector<Transform> transforms_;

    int currentIndex_ = 0;
    bool loaded_ = false;
    QString error_;
    std::optional<QSizeF> imageSize_;
    QImage frameImage_;   // the clip frame as stored
    QImage uprightImage_; // what is drawn: the frame turned upright, or the picture
    std::set<int> visited_;
    QSizeF areaSize_;
    std::optional<cropgeom::RectD> freeRect_;
    int activeHandle_ = cropgeom::kHandleNone;
    double frameTimeSec_ = 0;
    bool seeking_ = false;
    double pendingSeekSec_ = 0;
    int loadGen_ = 0;
    int autoRetries_ = 0;
    std::set<int> dirtyThumbs_;
    bool busy_ = false;
    bool closed_ = false;

    QTimer* seekTimer_ = nullptr;
    QTimer* retryTimer_ = nullptr;

    QLabel* title_ = nullptr;
    QWidget* modeRow_ = nullptr;
    std::vector<QPushButton*> modeChips_;
    CropAreaView* area_ = nullptr;
    QWidget* timelineRow_ = nullptr;
    QLabel* timelineIcon_ = nullptr;
    QLabel* timelineTime_ = nullptr;
    QSlider* timelineSlider_ = nullptr;
    QLabel* timelineLength_ = nullptr;
    QWidget* zoomRow_ = nullptr;
    QSlider* zoomSlider_ = nullptr;
    QHBoxLayout* tileLayout_ = nullptr;
    std::vector<QWidget*> tiles_;
    QPushButton* nextButton_ = nullptr;
};
