#pragma once

#include <QAbstractButton>
#include <QFontInfo>
#include <QFontMetrics>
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
// fault: "<kind>: <text> (<object name>)". With `pictures`, the widgets are read from
// one picture of each window (see WindowPictures).
inline QStringList lookFaults(QWidget* root, int minContrast = 60, WindowPictures* pictures = nullptr)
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
        const int contrast = w->isEnabled() ? inkContrast(w, pictures) : 255;
        if (contrast < (words ? minContrast : minContrast / 3))
            faults << QStringLiteral("low contrast %1: %2 (%3)").arg(contrast).arg(text, name(w));
    }
    for (const QString& cut : cutLabels(root))
        faults << QStringLiteral("cut: %1").arg(cut);
    return faults;
}

} // namespace testsupport
