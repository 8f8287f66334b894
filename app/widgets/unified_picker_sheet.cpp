#include "app/widgets/unified_picker_sheet.h"

#include "app/models/video_file_item.h"
#include "app/services/media_service.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

const QStringList kPictureExtensions = {"jpg", "jpeg", "png", "gif", "bmp", "webp", "heic", "heif", "avif"};

} // namespace

QStringList UnifiedPickerSheet::nameFilters(PickerMode)
{
    QStringList patterns;
    for (const QString& ext : kPictureExtensions)
        patterns << "*." + ext;
    return {"Images (" + patterns.join(' ') + ")"};
}

QStringList UnifiedPickerSheet::pick(QWidget* parent, PickerMode mode, bool allowMultiple)
{
    QFileDialog dialog(parent, allowMultiple ? "Choose pictures" : "Choose a picture");
    dialog.setFileMode(allowMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilters(nameFilters(mode));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QStringList paths;
    for (const QString& file : dialog.selectedFiles())
        paths << QFileInfo(file).absoluteFilePath();
    return paths;
}

VideoFileItem UnifiedPickerSheet::itemFor(const QString& path)
{
    const QFileInfo picked(path);
    VideoFileItem item;
    item.name = picked.fileName();
    item.isImage = kPictureExtensions.contains(picked.suffix().toLower());
    // The same file the media picker would use: a HEIC or an EXIF-turned photo becomes
    // an upright copy the reel engine draws as the user sees it.
    item.path = item.isImage ? MediaService::usablePath(picked.absoluteFilePath(), item.name)
                             : picked.absoluteFilePath();
    item.fileSize = QFileInfo(item.path).size();
    return item;
}

std::vector<VideoFileItem> UnifiedPickerSheet::pickMedia(QWidget* parent, PickerMode mode, bool allowMultiple)
{
    std::vector<VideoFileItem> items;
    for (const QString& path : pick(parent, mode, allowMultiple))
        items.push_back(itemFor(path));
    return items;
}
