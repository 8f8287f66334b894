#pragma once
// The media picker of the editor's panels. For now it offers the picture choice the
// image reel needs: one or more local pictures through the desktop's file dialog.

#include <QStringList>

#include <vector>

class QWidget;
struct VideoFileItem;

enum class PickerMode { imageOnly };

class UnifiedPickerSheet {
public:
    // The chosen files' absolute paths, in the order the dialog gives them; empty when
    // the user cancelled.
    static QStringList pick(QWidget* parent, PickerMode mode, bool allowMultiple);
    // The chosen files as media items (path, name, size, whether it is a picture).
    // Throws std::system_error when a picked file can neither be used nor copied.
    static std::vector<VideoFileItem> pickMedia(QWidget* parent, PickerMode mode, bool allowMultiple);
    // The item of one picked file. A picture goes through the media picker's intake:
    // used in place, copied into the picked media folder, or (a HEIC, HEIF, AVIF or an
    // EXIF-turned JPEG) written upright there; `path` is the file to use, `name` the
    // picked file's name.
    static VideoFileItem itemFor(const QString& path);
    // The name filters offered for a mode.
    static QStringList nameFilters(PickerMode mode);
};
