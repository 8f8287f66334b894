#include "app/widgets/material_icon.h"

#include "app/data/icon_font_glyphs.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/themed_style.h"

#include "app/config/app_theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace MaterialIcon {

QString family()
{
    return iconFontFamily();
}

static QFont iconFontOf(int pixels)
{
    QFont font(family());
    font.setPixelSize(pixels);
    return font;
}

QLabel* label(const QString& name, int pixels, const QString& colour, QWidget* parent)
{
    auto* icon = new QLabel(name, parent);
    icon->setTextFormat(Qt::PlainText);
    icon->setFont(iconFontOf(pixels));
    // The theme's style sheet keeps the icon family on widgets marked so, whatever
    // family a style sheet gives the text around it.
    icon->setProperty("materialIcon", true);
    icon->setAlignment(Qt::AlignCenter);
    if (!colour.isEmpty())
        icon->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(colour));
    return icon;
}

QLabel* themedLabel(const QString& name, int pixels, const QString& lightColour, QWidget* parent)
{
    QLabel* icon = label(name, pixels, QString(), parent);
    ThemedStyle::set(icon, QStringLiteral("color:%1;background:transparent;").arg(lightColour));
    return icon;
}

void apply(QAbstractButton* button, const QString& name, int pixels)
{
    button->setFont(iconFontOf(pixels));
    button->setProperty("materialIcon", true);
    button->setText(name);
}

// The ligature drawn in one colour on a transparent square of `side` pixels.
static QPixmap ligaturePixmap(const QString& name, int side, const QColor& ink)
{
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(iconFontOf(side));
    p.setPen(ink);
    p.drawText(picture.rect(), Qt::AlignCenter, name);
    return picture;
}

QIcon icon(const QString& name, int pixels, const QColor& colour)
{
    // Drawn at twice the size, so it stays sharp on a screen that scales by two.
    QPixmap picture = ligaturePixmap(name, pixels * 2, colour);
    picture.setDevicePixelRatio(2);
    return QIcon(picture);
}

// Large enough never to cap the size a button or field asks of the icon.
constexpr int kLigatureIconMaxSide = 256;

static GlyphIcons::IconDraw ligatureDraw(const QString& name)
{
    return [name](int side, const QColor& ink) { return ligaturePixmap(name, side, ink); };
}

QIcon roleIcon(const QString& name, QColor ThemeColors::*role)
{
    return GlyphIcons::drawnIcon(ligatureDraw(name), kLigatureIconMaxSide,
                                 [role] { return AppTheme::current().colors.*role; });
}

QIcon inkIcon(const QString& name, const QColor& lightColour)
{
    return GlyphIcons::drawnIcon(ligatureDraw(name), kLigatureIconMaxSide,
                                 [lightColour] { return AppTheme::ink(lightColour); });
}

} // namespace MaterialIcon
