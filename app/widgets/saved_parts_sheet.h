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
    // "<length>  ·  <start> – <end>": the kept length, then the first kept part's start
    // and end in the source clip as m:ss.
    static QString subtitleOf(const SavedVideoPart& part);
    // Whole minutes ":" seconds as two digits, of the value rounded to the second.
    static QString mmss(double seconds);
    static QString removeQuestion(const QString& name);
    // The part's kind as a small tag: teal "Studio" for a composite, blue "Video" for a
    // plain trim.
    static QWidget* kindTag(bool composite, const QString& label, QWidget* parent);
    // Tests answer the "Remove saved part?" question in its place (null restores it).
    using Confirm = std::function<bool(const QString& name)>;
    static void setConfirmForTesting(Confirm confirm);
    // The row index chosen, once finished.
    void rebuild();

private:
    QCoro::Task<void> confirmRemove(QString id, QString name);
    QCoro::Task<bool> askRemove(QString name);
    QWidget* list_ = nullptr;
};
