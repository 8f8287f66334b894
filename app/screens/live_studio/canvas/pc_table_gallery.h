#pragma once
// The table gallery: "Election tables" with its cards in a wrapping grid and a close
// button; a card closes it with its value. Only the blank table exists so far.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <optional>

class LiveDialog;
class QWidget;

class PcTableGallery {
public:
    static constexpr int kCardW = 150;
    static constexpr int kCardH = 110;
    static constexpr int kGap = 12;
    static constexpr int kMaxW = 560;
    static constexpr int kMaxH = 520;

    // The dialog with its cards; shown by run().
    static LiveDialog* make(QWidget* parent);
    // "blank" when the blank table was chosen; nothing when closed or dismissed.
    static QCoro::Task<std::optional<QString>> run(QWidget* at);
    // One card: an icon above a name of at most two lines; `tap` on a click.
    static QWidget* card(const QString& name, std::function<void()> tap, QWidget* parent);
};
