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
    static std::vector<VideoFileItem> pickMedia(QWidget* parent, PickerMode mode, bool allowMultiple);
    static VideoFileItem itemFor(const QString& path);
    // The name filters offered for a mode.
    static QStringList nameFilters(PickerMode mode);
};
