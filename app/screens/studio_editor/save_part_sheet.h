#pragma once
// "Save this part for reuse": the part's name (filled with a default), its length, and
// Save, Delete & Save (only when the clip has more parts) or Cancel.

#include "app/widgets/bottom_sheet.h"

#include <qcoro/qcorofwd.h>

#include <functional>
#include <optional>

class QLineEdit;

struct SavePartResult {
    QString name; // as typed
    bool removeFromClip = false;
};

class SavePartSheet : public BottomSheet {
    Q_OBJECT
public:
    using Opener = std::function<QCoro::Task<std::optional<SavePartResult>>(QWidget* context, QString defaultName,
                                                                            bool canRemove, double lengthSec)>;
    static QCoro::Task<std::optional<SavePartResult>> open(QWidget* context, QString defaultName, bool canRemove,
                                                           double lengthSec);
    static void setOpener(Opener opener);

    SavePartSheet(QWidget* context, const QString& defaultName, bool canRemove, double lengthSec);
    QLineEdit* field() const { return field_; }
    // Closes with the field's text; `remove` for Delete & Save.
    void answer(bool remove);
    const std::optional<SavePartResult>& result() const { return result_; }

private:
    QLineEdit* field_;
    std::optional<SavePartResult> result_;
};
