#pragma once
// The small set of pieces the studio's phone pages are drawn with: a header row with
// Back, titled cards, buttons, coloured texts and dots, and the white square that holds
// a link's QR code. Colours come from the live palette of the asking page.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <optional>

class QBoxLayout;
class QFrame;
class QLabel;
class QLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

class PhoneKit {
public:
    // "rgba(…)" of an ARGB colour, for style sheets.
    static QString css(quint32 argb);
    // The page's own colours on `page` (background and text).
    static void stylePage(QWidget* page);

    // A 52 px row: Back (tooltip "Back"), the icon text and the title. Callers add to the
    // returned row's layout.
    static QWidget* header(const QString& icon, const QString& title, std::function<void()> onBack,
                           QPushButton** back = nullptr);
    // A card with a small capital title (none when empty); its content goes in `body`.
    static QFrame* card(const QString& title, QVBoxLayout** body);
    static QPushButton* button(const QString& label, bool filled, std::function<void()> onTap);
    static QLabel* text(const QString& text, quint32 argb, int px = 13, bool bold = false);
    static QWidget* dot(quint32 argb, int size = 10);

    enum class CodeShow { code, waiting, off };
    // A `side` square: the QR code of `link` on white with `padding`, a busy mark, or a
    // large faint QR symbol.
    static QWidget* codeBox(CodeShow show, const QString& link, int side, int padding);

    // A frameless scroll area whose content follows its width.
    static QScrollArea* scroll();

    // The six-digit PIN question with "Random" (which answers the empty text: a new
    // random PIN). The accepted answer, trimmed; nothing when cancelled or when it was
    // not six digits (then the page shows why and nothing changes).
    static QCoro::Task<std::optional<QString>> askPin(QWidget* at, QString title, QString current, QString note);

    // Takes every item out of `layout` and disposes its widgets after this frame.
    static void clear(QLayout* layout);
};
