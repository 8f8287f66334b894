#pragma once
// The question a confirmation puts up, as the user sees it: the window, its two buttons,
// the fill of the confirming one with how well its words read on it, and the ink of the
// icon beside the text.
#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "support/event_wait.h"
#include "support/ink_contrast.h"

namespace testsupport {

struct ConfirmLook {
    QMessageBox* box = nullptr;
    QAbstractButton* yes = nullptr;
    QAbstractButton* no = nullptr;
    QColor fill;             // the confirming button's fill, its most common colour
    double wordsRatio = 0;   // its words' ink against that fill
    QColor iconInk;          // the most saturated pixel of the icon beside the text
};

// A filled button as drawn: its most common colour (the fill) and how well the words
// on it read (the ink pixel farthest from the fill in contrast).
struct FilledLook {
    QColor fill;
    double wordsRatio = 0;
};

inline FilledLook filledLookIn(const QImage& drawn, const QRect& r)
{
    FilledLook look;
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[drawn.pixel(x, y)];
    look.fill = QColor(mostCommon(counts));
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            look.wordsRatio = std::max(look.wordsRatio, contrastRatio(drawn.pixel(x, y), look.fill.rgb()));
    return look;
}

inline FilledLook filledLookOf(QWidget* button)
{
    const QImage drawn = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return filledLookIn(drawn, drawn.rect());
}

// The confirmation shown now (waits for it to come up), read off its own picture.
inline ConfirmLook shownConfirmation(int ms = 5000)
{
    ConfirmLook look;
    waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QLatin1String("confirmDialog"))
                look.box = qobject_cast<QMessageBox*>(w);
        return look.box != nullptr;
    }, ms);
    if (!look.box)
        return look;
    for (QAbstractButton* b : look.box->buttons())
        (look.box->buttonRole(b) == QMessageBox::AcceptRole ? look.yes : look.no) = b;
    const QImage drawn = look.box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal dpr = drawn.devicePixelRatio();
    if (look.yes) {
        const FilledLook filled =
            filledLookIn(drawn, QRect(look.yes->mapTo(look.box, QPoint(0, 0)) * dpr, look.yes->size() * dpr));
        look.fill = filled.fill;
        look.wordsRatio = filled.wordsRatio;
    }
    for (QLabel* l : look.box->findChildren<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"))) {
        if (!l->isVisible())
            continue;
        const QRect r(l->mapTo(look.box, QPoint(0, 0)) * dpr, l->size() * dpr);
        int best = -1;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c(drawn.pixel(x, y));
                if (c.hsvSaturation() > best) {
                    best = c.hsvSaturation();
                    look.iconInk = c;
                }
            }
    }
    return look;
}

} // namespace testsupport
