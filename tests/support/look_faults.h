#pragma once

#include <QAbstractButton>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "app/widgets/material_icon.h"
#include "support/cut_text.h"
#include "support/ink_contrast.h"
#include "support/shown_text.h"

namespace testsupport {

// The text a label or button shows, or empty for anything else (and for rich text,
// whose markup is not what is drawn).
inline QString plainTextOf(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            return QString();
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return shownText(button->text());
    return QString();
}

// True when `text` is the ligature name of an icon of the icon font ("chevron_left",
// "sync") and `widget` draws it in another font, so the name shows as words.
inline bool showsIconName(QWidget* widget, const QString& text)
{
    static const QRegularExpression ligature(QStringLiteral("^[a-z][a-z0-9]*(_[a-z0-9]+)*$"));
    if (!ligature.match(text).hasMatch())
        return false;
    const QString family = MaterialIcon::family();
    if (family.isEmpty())
        return false;
    QFont icon(family);
    icon.setPixelSize(24);
    // A ligature the icon font knows is one glyph about as wide as it is high.
    if (QFontMetrics(icon).horizontalAdvance(text) > 36)
        return false;
    return QFontInfo(widget->font()).family() != family;
}

// The labels and buttons under `root` wholly in view with text to read (a widget scrolled
// out or under its clip shows nothing of itself), with that text.
inline QList<std::pair<QWidget*, QString>> readableTexts(QWidget* root, bool enabledOnly)
{
    QList<QWidget*> widgets;
    for (QLabel* label : root->findChildren<QLabel*>())
        widgets << label;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        widgets << button;
    QList<std::pair<QWidget*, QString>> shown;
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(root) || (enabledOnly && !w->isEnabled()) || w->width() <= 0 || w->height() <= 0
            || w->visibleRegion().boundingRect() != w->rect())
            continue;
        if (const QString text = plainTextOf(w).trimmed(); !text.isEmpty())
            shown.append({w, text});
    }
    return shown;
}

inline QString widgetName(QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// What a user would see wrong on `root` as the application draws it: every visible label
// and button whose text stands out less than `minContrast` grey levels from what lies
// behind it, whose text is cut, or which shows an icon's name as words. One line per
// fault: "<kind>: <text> (<object name>)".
inline QStringList lookFaults(QWidget* root, int minContrast = 60)
{
    QStringList faults;
    const auto name = widgetName;
    for (const auto& [w, text] : readableTexts(root, false)) {
        if (showsIconName(w, text)) {
            faults << QStringLiteral("icon name: %1 (%2)").arg(text, name(w));
            continue;
        }
        // Symbols and emoji alone (a colour glyph, a chevron) are held to a lower floor:
        // their grey level says little about how they read.
        const bool words = std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.isLetterOrNumber(); });
        const int contrast = w->isEnabled() ? inkContrast(w) : 255;
        if (contrast < (words ? minContrast : minContrast / 3))
            faults << QStringLiteral("low contrast %1: %2 (%3)").arg(contrast).arg(text, name(w));
    }
    for (const QString& cut : cutLabels(root))
        faults << QStringLiteral("cut: %1").arg(cut);
    return faults;
}

// The contrast of every readable text on `root` against what lies behind it, held to the
// accessibility guidelines' floors: 4.5:1 for body text, 3:1 for large text (24 px, or
// 18.67 px bold) and for icons and symbols (colour emoji alone are left out). `worst` gets the lowest ratio met over its
// floor's share (ratio / floor, so 1 is just enough) and what showed it.
struct ContrastReport {
    QStringList faults;
    double worstShare = 99.0;
    double worstRatio = 21.0;
    QString worstText;
};

inline ContrastReport contrastFaults(QWidget* root)
{
    ContrastReport report;
    const auto name = widgetName;
    const QString iconFamily = MaterialIcon::family();
    // One picture per window for every widget in it.
    QHash<QWidget*, QImage> drawn;
    for (const auto& [w, text] : readableTexts(root, true)) {
        // Colour emoji alone are pictures, not ink: their own colours are what shows.
        const QList<uint> codes = text.toUcs4();
        const bool picture = std::all_of(codes.begin(), codes.end(), [](uint u) {
            return u >= 0x1F000 || (u >= 0x2300 && u <= 0x23FF) || u == 0xFE0F || u == 0x200D || QChar::isSpace(u);
        });
        if (picture)
            continue;
        const QFontInfo font(w->font());
        const bool icon = !iconFamily.isEmpty() && font.family() == iconFamily;
        const bool words = !icon && std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.isLetterOrNumber(); });
        const bool large = font.pixelSize() >= 24 || (font.pixelSize() >= 19 && font.bold());
        const double floor = words && !large ? 4.5 : 3.0;
        QWidget* window = w->window();
        if (!drawn.contains(window))
            drawn.insert(window, window->grab().toImage().convertToFormat(QImage::Format_RGB32));
        const double ratio = inkContrastRatio(w, drawn.value(window));
        if (ratio / floor < report.worstShare) {
            report.worstShare = ratio / floor;
            report.worstRatio = ratio;
            report.worstText = QStringLiteral("%1 (%2)").arg(text.left(40), name(w));
        }
        if (ratio < floor)
            report.faults << QStringLiteral("contrast %1:1 under %2:1: %3 (%4)")
                                 .arg(ratio, 0, 'f', 2)
                                 .arg(floor, 0, 'f', 1)
                                 .arg(text.left(60), name(w));
    }
    return report;
}

} // namespace testsupport
