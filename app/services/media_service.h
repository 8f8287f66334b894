#pragma once

#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

struct CropData;

class QImage;
struct VideoFileItem;

// The media files a user brings into a project: small PNG thumbnails of photos and
// clips (turned, cropped, shrunk), durations, the application's folder of picked media
// ("<files>/picked_videos") and the desktop pickers that describe each picked file as
// a media item.
//
// A photo the render engine would draw wrongly as it lies (HEIC, HEIF, AVIF, or a JPEG
// whose EXIF orientation is not the normal one) is written upright into the picked
// folder and the item points at that copy; the picked file itself is never changed.
class MediaService {
public:
    static constexpr int kPhotoThumbWidth = 300;
    static constexpr int kMaxThumbSide = 256;
    static constexpr int kPhotoDurationMs = 4000;
    static constexpr int kProbeWidth = 4; // probes of one pick in flight at once
    static constexpr int kThumbLimitMs = 8000;
    static constexpr int kDurationLimitMs = 10000;

    static QCoro::Task<std::optional<QByteArray>> extractThumbnail(QString path, bool isImage);
    // PNG of the picture turned clockwise; the input itself for 0 or on failure.
    static QCoro::Task<QByteArray> rotateThumbnail(QByteArray bytes, int rotationDeg);
    static QCoro::Task<std::optional<QByteArray>> cropThumbnail(QByteArray bytes, CropData crop, int sourceWidth,
                                                                int sourceHeight, bool cropIsRawSpace, int rotationDeg);
    static QCoro::Task<std::optional<QByteArray>> downsampleImageBytes(QByteArray bytes);
    // Seconds; 0 when unknown (always for a "content://" address).
    static QCoro::Task<double> getMediaDurationSec(QString path);
    static QCoro::Task<qint64> getVideoDurationMsByUri(QString uri);
    // Deletes a file of the picked folder; any path that does not resolve inside it is
    // left alone. A failed deletion raises std::system_error.
    static QCoro::Task<void> deleteAppVideo(QString path);

    // What the desktop's file dialog is asked for.
    struct FileChoice {
        QString title;
        QString folder;
        QStringList nameFilters;
        bool multiple = false;
    };
    // The chosen files; empty when the user cancels.
    using FileChooser = std::function<QCoro::Task<QStringList>(FileChoice)>;
    // Puts a chooser in place of the dialog (tests hand in paths); empty restores it.
    static void setFileChooserForTesting(FileChooser chooser);
    // The file dialog (the desktop portal where the session offers one, else the
    // toolkit's own), opened over the active window without blocking the event loop.
    static QCoro::Task<QStringList> chooseFiles(FileChoice choice);
    // The name filter of the audio extensions ("Audio (*.mp3 *.MP3 ...)").
    static QString audioNameFilter();

    // The desktop picker; empty when the user cancels. A file that can neither be used
    // in place nor copied fails the pick (std::system_error).
    static QCoro::Task<std::vector<VideoFileItem>> pickFromStorage(bool allowMultiple, bool imagesOnly,
                                                                   bool videosOnly = false);
    static QCoro::Task<std::optional<QString>> pickAudioFromStorage();
    static QStringList takeUnsupportedMtsFiles();
    static QCoro::Task<bool> saveVideoToGalleryCompat(QString path);

    // What a pick does after its dialog: the items of these files in order (used path,
    // name, size, image flag, duration and thumbnail from probes run a few at a time).
    static QCoro::Task<std::vector<VideoFileItem>> itemsForPickedFiles(QStringList paths);

    // Building blocks, open for the tools and tests.
    static QString pickedDir();
    static QStringList mediaExtensions(bool imagesOnly, bool videosOnly);
    // The picker's name filter of those extensions ("Media (*.mp4 *.MP4 ...)").
    static QString mediaNameFilter(bool imagesOnly, bool videosOnly);
    static const QStringList& audioExtensions();
    static bool isDirectlyUsable(const QString& path);
    static std::optional<QString> parentDir(const QString& path);
    // "<ms>_<name with every character but letters, digits, '_', '.', '-' as '_'>".
    static QString storedName(qint64 epochMs, const QString& pickedName);
    // Copies a file into the picked folder (a taken name gets a counter); a file already
    // there is used as it is.
    static QString copyToAppStorage(const QString& path, const QString& pickedName);
    // The file to use for a picked file: in place, a copy, or an upright copy of a photo.
    static QString usablePath(const QString& path, const QString& pickedName);
    // The crop rectangle in thumbnail pixels for a crop given in source pixels.
    static QRectF cropInThumbnail(const CropData& crop, int sourceWidth, int sourceHeight, bool cropIsRawSpace,
                                  int rotationDeg, int thumbWidth, int thumbHeight);
    static QImage rotateImage(const QImage& picture, int rotationDeg);
    // A clip's stored frame as it is seen: widened by its sample aspect (the width over
    // the height of one stored pixel; 720 x 576 at 16:15 is seen 768 x 576). The picture
    // itself for square pixels.
    static QImage shownPicture(const QImage& stored, double sampleAspect);
    static std::optional<QByteArray> downsamplePng(const QImage& picture);
    static std::optional<QByteArray> pngOf(const QImage& picture);
};
