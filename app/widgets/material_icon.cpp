#include "app/widgets/material_icon.h"

#include "app/data/icon_font_glyphs.h"
#include "app/widgets/themed_style.h"

#include "app/config/app_theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <functional>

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

QIcon icon(const QString& name, int pixels, const QColor& colour)
{
    // Drawn at twice the size, so it stays sharp on a screen that scales by two.
    QPixmap picture(pixels * 2, pixels * 2);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(iconFontOf(pixels * 2));
        p.setPen(colour);
        p.drawText(picture.rect(), Qt::AlignCenter, name);
    }
    picture.setDevicePixelRatio(2);
    return QIcon(picture);
}

namespace {

// Paints the ligature at the size asked, in the role's colour of the moment.
class MaterialRoleIconEngine : public QIconEngine {
public:
    MaterialRoleIconEngine(QString name, std::function<QColor()> colour)
        : name_(std::move(name)), colour_(std::move(colour)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor ink = colour_();
        if (mode == QIcon::Disabled)
            ink.setAlphaF(ink.alphaF() * 0.38f);
        const int side = std::min(rect.width(), rect.height());
        painter->save();
        painter->setFont(iconFontOf(side));
        painter->setPen(ink);
        painter->drawText(rect, Qt::AlignCenter, name_);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QIconEngine* clone() const override { return new MaterialRoleIconEngine(name_, colour_); }

private:
    QString name_;
    std::function<QColor()> colour_;
};

} // namespace

QIcon roleIcon(const QString& name, QColor ThemeColors::*role)
{
    return QIcon(new MaterialRoleIconEngine(name, [role] { return AppTheme::current().colors.*role; }));
}

QIcon inkIcon(const QString& name, const QColor& lightColour)
{
    return QIcon(new MaterialRoleIconEngine(name, [lightColour] { return AppTheme::ink(lightColour); }));
}

} // namespace MaterialIcon
