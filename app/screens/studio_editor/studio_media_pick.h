#pragma once
// One media pick for the composite screens and the frame media picker: the picker sheet
// with single selection, its items completed with the clip length (probed when the
// picker gave none). Tests put their own pick in place.

#include <qcoro/qcorofwd.h>

#include <functional>
#include <vector>

class QWidget;
struct VideoFileItem;
enum class PickerMode;

class StudioMediaPick {
public:
    using Picker = std::function<QCoro::Task<std::vector<VideoFileItem>>(QWidget* context, PickerMode mode)>;
    static QCoro::Task<std::vector<VideoFileItem>> pick(QWidget* context, PickerMode mode);
    static void setPicker(Picker picker);
};
