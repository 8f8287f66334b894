#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>

#include <functional>

class BottomSheet;
class QPushButton;
class QVBoxLayout;

// What the creation sheets of the organisation screens share: a scrolling form under a
// title, the wide submit button at its foot, and the create request whose success closes
// the sheet while a refusal keeps every field.
class CreateSheetForm {
public:
    using Json = nlohmann::ordered_json;
    using Snack = std::function<void(const QString& text, bool error)>;

    struct Outcome {
        QString done;   // told once created
        QString failed; // told for a refusal without a message
    };

    // The form's column inside `sheet`, with `title` on top; the form is its parent widget.
    static QVBoxLayout* build(BottomSheet* sheet, const QString& title);
    // The submit button, after a gap, with the column's stretch under it.
    static QPushButton* addSubmit(QVBoxLayout* column, const QString& name);
    // Sends `sending`; a good reply finishes `sheet` with 1. True when the sheet is still
    // open after a refusal or a failure (told through `snack`), so it takes input again.
    // `closed` is asked only while the sheet stands.
    static QCoro::Task<bool> create(QPointer<BottomSheet> sheet, std::function<bool()> closed, QCoro::Task<Json> sending, Snack snack,
                                    Outcome outcome);
};
