#include "app/widgets/unified_picker_sheet.h"

#include <QFileDialog>
#include <QFileInfo>

QStringList UnifiedPickerSheet::nameFilters(PickerMode)
{
    return {"Images (*.jpg *.jpeg *.png *.webp *.gif *.bmp *.heic *.heif *.tif *.tiff)", "All files (*)"};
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
