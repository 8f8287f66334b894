#pragma once
// The fill of text boxes and table cells: committing one box after a fill edit,
// restyling a set of boxes at once, the picture fit choice, and the edits the fill
// dialog makes (colours and gradients reset the opacity, "No fill" keeps the picture).

#include <qcoro/qcorofwd.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class LiveTextBoxes;
struct LiveText;

class LiveTextFill {
public:
    using Edit = std::function<void(LiveText&)>;

    // After a fill edit of one box: rebuild it, make the studio preview send the stage
    // again, and record a layout step unless a slider is still being dragged.
    static QCoro::Task<void> fillChanged(LiveTextBoxes& boxes, QString id, bool step = true);
    // Applies `edit` to every box first, then rebuilds them one after another; stops
    // without a step when the screen goes or the stage scene changes meanwhile.
    static QCoro::Task<void> restyleCells(LiveTextBoxes& boxes, QStringList ids, Edit edit);

    // "cover", "fit" or "tile" as the box stores it (tile wins over fit).
    static QString pictureFit(const LiveText& text);
    static Edit fitEdit(const QString& fit);
    // The dialog's edits.
    static Edit colourEdit(std::uint32_t argb);
    static Edit gradientEdit(std::uint32_t start, std::uint32_t end);
    static Edit noFillEdit();
    static Edit removePictureEdit();
    static Edit pictureEdit(const QString& copy);
    // The dialog's first page for a box: "gradient" for a gradient, else "color".
    static QString dialogPage(const LiveText& text);

    // Picks a picture for the boxes, prepares its copy and applies it to the boxes that
    // are still there, even when the dialog closed meanwhile; `busy` follows the
    // preparation. False (with a toast) when the picture cannot be used.
    static QCoro::Task<bool> pickPicture(LiveTextBoxes& boxes, QStringList ids, std::function<void(bool busy)> busy);
};
