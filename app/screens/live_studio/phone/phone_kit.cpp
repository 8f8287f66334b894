/*
 * Builds the small Qt widgets of the phone pages and empties their layouts again. The widgets come
 * back without a parent, so the caller must put them in a layout or give them one. Colours are
 * turned into style sheet text by `css`, or set in a palette, at the moment of the call, so a
 * later change of palette does not reach what was already built. `clear` is the counterpart for
 * rebuilding a page: it detaches the old widgets now and leaves their deletion for later. `askPin`
 * is the one piece that waits, and so guards against its page going away meanwhile.
 */
#include "app/screens/live_studio/phone/phone_kit.h"

#include "app/config/live_palette.h"
#include "app/utils/late_dispose.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/notice.h"
#include "app/widgets/qr_painter.h"
#include "app/widgets/spinner.h"

#include <qcoro/qcorotask.h>

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

// Unpacks the 0xAARRGGBB number and moves alpha to the end, where style sheets expect it:
// 0x80FF0000 becomes "rgba(255,0,0,128)".
QString PhoneKit::css(quint32 argb)
{
    const QColor c = QColor::fromRgba(argb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

void PhoneKit::stylePage(QWidget* page)
{
    const LivePalette& p = LivePalette::of(page);
    // Without this a plain child widget leaves its background unpainted and the Window colour set
    // below would not show.
    page->setAutoFillBackground(true);
    // Starts from the palette the page already has, so the roles not set here keep their colours.
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(p.bg));
    pal.setColor(QPalette::WindowText, QColor::fromRgba(p.text));
    pal.setColor(QPalette::Base, QColor::fromRgba(p.field));
    pal.setColor(QPalette::Text, QColor::fromRgba(p.text));
    pal.setColor(QPalette::Button, QColor::fromRgba(p.raised));
    pal.setColor(QPalette::ButtonText, QColor::fromRgba(p.text));
    page->setPalette(pal);
}

// The returned row holds the button, icon and title packed from the left with no stretch after
// them; a caller that wants something at the right edge adds the stretch itself. `back` may be
// null, otherwise it receives the button, which still belongs to the row.
QWidget* PhoneKit::header(const QString& icon, const QString& title, std::function<void()> onBack, QPushButton** back)
{
    auto* row = new QWidget;
    row->setFixedHeight(52);
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(8, 0, 12, 0);
    auto* backButton = button(QStringLiteral("←"), false, std::move(onBack));
    backButton->setToolTip(QStringLiteral("Back"));
    backButton->setObjectName(QStringLiteral("back"));
    lay->addWidget(backButton);
    const LivePalette& p = LivePalette::of(row);
    lay->addWidget(text(icon, p.accent, 18));
    lay->addWidget(text(title, p.text, 17, true));
    if (back)
        *back = backButton;
    return row;
}

// `body` is written without a check, so it must not be null. The layout handed out already holds
// the title, if there is one, so whatever the caller appends lands below it.
QFrame* PhoneKit::card(const QString& title, QVBoxLayout** body)
{
    auto* frame = new QFrame;
    const LivePalette& p = LivePalette::of(frame);
    // The name ties the style to this frame alone. A bare QFrame selector would also match the
    // labels inside, since QLabel is a QFrame, and draw a border round them too.
    frame->setObjectName(QStringLiteral("phoneCard"));
    frame->setStyleSheet(QStringLiteral("QFrame#phoneCard{background:%1;border:1px solid %2;border-radius:12px;}")
                             .arg(css(p.panel), css(p.line)));
    auto* lay = new QVBoxLayout(frame);
    lay->setContentsMargins(16, 14, 16, 16);
    lay->setSpacing(10);
    if (!title.isEmpty())
        lay->addWidget(text(title, p.textMuted, 11, true));
    *body = lay;
    return frame;
}

QPushButton* PhoneKit::button(const QString& label, bool filled, std::function<void()> onTap)
{
    auto* b = new QPushButton(label);
    const LivePalette& p = LivePalette::of(b);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        filled ? QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:8px;padding:6px 14px;font-weight:600;}"
                                "QPushButton:disabled{background:%3;color:%4;}")
                     .arg(css(p.accentFill), css(p.onAccent), css(p.line), css(p.textFaint))
               : QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;border-radius:8px;padding:6px 12px;}"
                                "QPushButton:disabled{color:%3;border-color:%4;}")
                     .arg(css(p.text), css(p.lineStrong), css(p.textFaint), css(p.line)));
    // The callback is moved into the connection and lives as long as the button does. An empty one
    // is allowed and gives a button that does nothing.
    QObject::connect(b, &QPushButton::clicked, b, [fn = std::move(onTap)] {
        if (fn)
            fn();
    });
    return b;
}

QLabel* PhoneKit::text(const QString& value, quint32 argb, int px, bool bold)
{
    auto* l = new QLabel(value);
    // Labels guess the format by default, so a title or file name containing markup would be
    // rendered as rich text instead of shown as it is.
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;%3background:transparent;")
                         .arg(css(argb))
                         .arg(px)
                         .arg(bold ? QStringLiteral("font-weight:700;") : QString()));
    return l;
}

QWidget* PhoneKit::dot(quint32 argb, int size)
{
    auto* d = new QWidget;
    d->setFixedSize(size, size);
    // Half the side as the radius turns the square into a circle: size 10 gives radius 5.
    d->setStyleSheet(QStringLiteral("background:%1;border-radius:%2px;").arg(css(argb)).arg(size / 2));
    return d;
}

// `link` and `padding` matter only for the `code` state; the other two scale their mark from
// `side`, so a 200 px box gets a spinner of 50 and a symbol of 100 px. The outer size is the same
// in the three states, so switching between them does not move the page around it.
QWidget* PhoneKit::codeBox(CodeShow show, const QString& link, int side, int padding)
{
    auto* box = new QFrame;
    box->setFixedSize(side, side);
    auto* lay = new QVBoxLayout(box);
    const LivePalette& p = LivePalette::of(box);
    switch (show) {
    case CodeShow::code: {
        box->setStyleSheet(QStringLiteral("QFrame{background:white;border-radius:10px;}"));
        // The padding keeps a white margin around the code, which scanners need to find its edges.
        lay->setContentsMargins(padding, padding, padding, padding);
        auto* qr = new QrPainter;
        qr->setObjectName(QStringLiteral("qr"));
        qr->setText(link);
        lay->addWidget(qr);
        break;
    }
    case CodeShow::waiting: {
        // A turning mark in the accent colour: a bare busy bar read as a stray sliver in the box.
        auto* busy = new Spinner(side / 4, 3);
        busy->setObjectName(QStringLiteral("codeWaiting"));
        busy->setColour(QColor::fromRgba(p.accent));
        lay->addWidget(busy, 0, Qt::AlignCenter);
        break;
    }
    case CodeShow::off: {
        auto* symbol = text(QStringLiteral("▦"), p.textFaint, side / 2);
        symbol->setObjectName(QStringLiteral("codeOff"));
        lay->addWidget(symbol, 0, Qt::AlignCenter);
        break;
    }
    }
    return box;
}

QScrollArea* PhoneKit::scroll()
{
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

QCoro::Task<std::optional<QString>> PhoneKit::askPin(QWidget* at, QString title, QString current, QString note)
{
    // The page can be destroyed while the dialog is open, so it is followed by a QPointer and not
    // by the raw `at`. The texts are taken by value because they must outlive the caller's own
    // strings across the wait.
    QPointer<QWidget> page = at;
    LiveDialog::PromptOptions options;
    options.hint = QString();
    options.maxLength = 6;
    options.keyboardType = Qt::ImhDigitsOnly;
    // Keeps out anything but digits, yet accepts the empty text and fewer than six, so the length
    // still has to be checked after the answer.
    options.inputFilter = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")));
    options.textAlign = Qt::AlignCenter;
    // Large bold digits spaced apart, so that the six are read at a glance and told apart.
    ZqTextStyle digits = LiveDialog::fieldTextStyle(22);
    digits.font.setWeight(QFont::Bold);
    digits.font.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    options.style = digits;
    options.note = note;
    options.secondaryLabel = QStringLiteral("Random");
    auto awaited = LiveDialog::prompt(at, title, current, options);
    const std::optional<QString> answer = co_await awaited;
    if (!page || !answer)
        co_return std::nullopt;
    const QString pin = answer->trimmed();
    // Empty text passes on purpose, as it is the answer of "Random". "123456" passes too, while
    // "1234" shows the notice and counts as no answer.
    if (!pin.isEmpty() && pin.size() != 6) {
        Notice::show(page, QStringLiteral("The PIN must be 6 digits. It was not changed."));
        co_return std::nullopt;
    }
    co_return pin;
}

// Works through nested layouts by calling itself, and leaves `layout` itself in place, empty and
// ready to be filled again.
void PhoneKit::clear(QLayout* layout)
{
    QList<QObject*> gone;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // The widget keeps its parent until it is disposed, so it has to be hidden or it would
            // stay visible among the new content.
            w->hide();
            gone << w;
        } else if (QLayout* inner = item->layout()) {
            // The item is the inner layout itself; its widgets belong to the page.
            clear(inner);
            // `item` and `inner` are the same object, so the loop must go on from here; reaching
            // the delete below would free it twice.
            delete inner;
            continue;
        }
        // Frees only the layout's wrapper or a spacer; deleting a widget's item does not delete
        // the widget.
        delete item;
    }
    // Deletion is put off because a button's own callback may be what rebuilds the page, and that
    // button must survive until its click has been handled.
    lateDispose(gone);
}
