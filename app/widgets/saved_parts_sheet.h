#pragma once
// "Saved parts": the bound project's saved parts as rows (thumbnail, name, kind tag,
// length and range, remove button); a tapped row answers that part.

#include "app/widgets/bottom_sheet.h"

#include <qcoro/qcorofwd.h>

#include <functional>
#include <optional>

struct SavedVideoPart;

class SavedPartsSheet : public BottomSheet {
    Q_OBJECT
public:
    using Picker = std::function<QCoro::Task<std::optional<SavedVideoPart>>(QWidget* context)>;
    // Shows the sheet over the context's window; the chosen part, or nothing.
    static QCoro::Task<std::optional<SavedVideoPart>> pick(QWidget* context);
    // Tests answer in its place (null restores the sheet).
    static void setPicker(Picker picker);

    explicit SavedPartsSheet(QWidget* context);
    // "<length>  ·  <start> – <end>", each m:ss of the value rounded to the second.
    static QString subtitleOf(const SavedVideoPart& part);
    static QString removeQuestion(const QString& name);
    // The row index chosen, once finished.
    void rebuild();

private:
    QCoro::Task<void> confirmRemove(QString id, QString name);
    QWidget* list_ = nullptr;
};
