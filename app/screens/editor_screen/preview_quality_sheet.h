#pragma once
// "Preview quality": the sheet the full-screen step preview is opened from, with the
// three canvas sizes in percent of the template (50, 75, 100), the current one ticked.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>

class BottomSheet;
class QWidget;

class PreviewQualitySheet {
public:
    struct Choice {
        int percent;
        const char* title;
        const char* subtitle;
    };
    static constexpr Choice kChoices[] = {{50, "Low", "Fastest — best on slow devices"},
                                          {75, "Medium", "Balanced"},
                                          {100, "High", "Sharpest"}};

    // The sheet over `context`'s window, rows named "qualityRow<percent>".
    static BottomSheet* create(QWidget* context, int current);
    // Shows it; the chosen percent, or nothing when it was closed without a choice.
    static QCoro::Task<std::optional<int>> choose(QWidget* context, int current);
};
