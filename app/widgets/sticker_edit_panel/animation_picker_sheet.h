#pragma once
// "Pick Animation": a bottom sheet with a "None" tile and one tile per built-in
// animation (its looping preview GIF over its name), four to a row. A tile closes the
// sheet with its id ("none" for the first); the close button or a click outside closes
// it without one. The tile of the current id is outlined in the accent colour.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>

class BottomSheet;
class QWidget;

class AnimationPickerSheet {
public:
    static constexpr int kColumns = 4;
    static constexpr int kGifSide = 48;

    // The chosen id, or nothing when the sheet was closed without a choice.
    static QCoro::Task<std::optional<QString>> pick(QWidget* context, QString currentId);
    // Builds the sheet without showing it (tests look at it); finish(i) closes it with
    // tile i (0 "None", 1..25 the animations in table order).
    static BottomSheet* build(QWidget* context, const QString& currentId);
    // The id tile `index` stands for.
    static QString idOfTile(int index);
};
