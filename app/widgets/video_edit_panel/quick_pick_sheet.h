#pragma once
// "Quick Pick": the user's bookmarked photos and clips, newest first, in a list at most
// 40 % of the window tall. A row answers its entry; its bookmark button asks for the
// entry's removal.

#include <qcoro/qcorofwd.h>

#include <optional>
#include <vector>

#include "app/services/quick_media_service.h"
#include "app/widgets/bottom_sheet.h"

class QScrollArea;

class QuickPickSheet : public BottomSheet {
    Q_OBJECT
public:
    struct Answer {
        QuickMediaEntry entry;
        bool remove = false; // the bookmark button, not the row
    };
    QuickPickSheet(QWidget* context, std::vector<QuickMediaEntry> entries);
    static QCoro::Task<std::optional<Answer>> ask(QWidget* context, std::vector<QuickMediaEntry> entries);

    QScrollArea* list() const { return list_; }
    void chooseRow(int index);
    void removeRow(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* rowFor(int index);

    std::vector<QuickMediaEntry> entries_;
    QScrollArea* list_ = nullptr;
};
