/*
 * Paints a filled circle with one bold letter, both set from outside; the theme is not read here,
 * so the owner must pass new colours when it changes.
 */
#include "app/screens/user_panel/panel_avatar.h"

#include <QPainter>

PanelAvatar::PanelAvatar(int diameter, int fontPx, QWidget* parent) : QWidget(parent), fontPx_(fontPx)
{
    setFixedSize(diameter, diameter);
}

// Outer spaces are dropped first: " anna" gives "A", and a name of spaces alone gives "?".
QString PanelAvatar::initialOf(const QString& name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
}

QString PanelAvatar::shownName(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("User") : name;
}

void PanelAvatar::setName(const QString& name)
{
    letter_ = initialOf(name);
    setAccessibleName(letter_);
    update();
}

// The letter's size stays as constructed; only the colours change.
void PanelAvatar::setColours(const QColor& fill, const QColor& letter)
{
    fill_ = fill;
    ink_ = letter;
    update();
}

void PanelAvatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    p.drawEllipse(rect());
    QFont f = font();
    f.setPixelSize(fontPx_);
    f.setBold(true);
    p.setFont(f);
    p.setPen(ink_);
    p.drawText(rect(), Qt::AlignCenter, letter_);
}
