#pragma once
// "Fill this box with": a Green and a Blue tile and, for a box that holds a fill,
// "Clear colour". A frame uses one colour: with a locked colour only its tile is enabled
// (check mark); the other shows a padlock.

#include <qcoro/qcorofwd.h>

#include <cstdint>
#include <optional>

#include "app/widgets/bottom_sheet.h"

class QPushButton;

class FillColourSheet : public BottomSheet {
    Q_OBJECT
public:
    static constexpr std::int64_t kClear = -1;

    FillColourSheet(QWidget* context, std::optional<std::uint32_t> locked, bool boxHasFill);
    // The colour chosen, kClear for "Clear colour", none when dismissed.
    static QCoro::Task<std::optional<std::int64_t>> ask(QWidget* context, std::optional<std::uint32_t> locked,
                                                        bool boxHasFill);
    // Whether a colour's tile can be chosen under a lock.
    static bool tileEnabled(std::uint32_t colour, std::optional<std::uint32_t> locked);

    QPushButton* tile(std::uint32_t colour) const;
    QPushButton* clearEntry() const { return clear_; }

private:
    QPushButton* makeTile(std::uint32_t colour, std::optional<std::uint32_t> locked);

    QPushButton* green_ = nullptr;
    QPushButton* blue_ = nullptr;
    QPushButton* clear_ = nullptr;
};
