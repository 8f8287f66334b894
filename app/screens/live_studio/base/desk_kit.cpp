/*
 * Builds the desk's small widgets and turns its colour set into style sheet colours, a Qt palette
 * and the text panel's look. The builders look the colours up through the parent when called and
 * write them into style sheets or pixmaps, so a finished widget keeps them until it is styled or
 * built again. Built widgets belong to the parent they are given. Chips and icon buttons copy
 * their action into a connection that ends with the button.
 */
#include "app/screens/live_studio/base/desk_kit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

#include "app/config/live_palette.h"
#include "app/config/zq_colors.h"
#include "app/models/live/live_source.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/text_panel_look.h"

const ZqColors& DeskKit::colors(const QWidget* at)
{
    return ZqColors::of(at);
}

const LivePalette& DeskKit::livePanelTheme(const QWidget* at)
{
    return LivePalette::of(at);
}

// The top byte is the alpha, written as a fraction with three decimals: 0x80FF0000 becomes
// rgba(255,0,0,0.502).
QString DeskKit::css(std::uint32_t argb)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg((argb >> 16) & 0xFF)
        .arg((argb >> 8) & 0xFF)
        .arg(argb & 0xFF)
        .arg(((argb >> 24) & 0xFF) / 255.0, 0, 'f', 3);
}

// Active and Inactive get the same colours, so the desk looks the same when its window loses the
// focus. The Disabled grounds are copied out of the Active group, so that group has to be filled
// first. Roles not named here keep what `base` holds.
QPalette DeskKit::palette(const QPalette& base, const QWidget* at)
{
    const ZqColors& c = ZqColors::of(at);
    auto colour = [](std::uint32_t argb) { return QColor::fromRgba(argb); };
    QPalette p = base;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, colour(c.bg));
        p.setColor(group, QPalette::WindowText, colour(c.text));
        p.setColor(group, QPalette::Base, colour(c.panel));
        p.setColor(group, QPalette::AlternateBase, colour(c.panelHi));
        p.setColor(group, QPalette::Text, colour(c.text));
        p.setColor(group, QPalette::PlaceholderText, colour(c.textMuted));
        p.setColor(group, QPalette::Button, colour(c.control));
        p.setColor(group, QPalette::ButtonText, colour(c.text));
        p.setColor(group, QPalette::BrightText, colour(c.onAccent));
        p.setColor(group, QPalette::Highlight, colour(c.accent));
        p.setColor(group, QPalette::HighlightedText, colour(c.onAccent));
        p.setColor(group, QPalette::ToolTipBase, colour(c.panelHi));
        p.setColor(group, QPalette::ToolTipText, colour(c.text));
        p.setColor(group, QPalette::Light, colour(c.panelHi));
        p.setColor(group, QPalette::Midlight, colour(c.control));
        p.setColor(group, QPalette::Mid, colour(c.border));
        p.setColor(group, QPalette::Dark, colour(c.textMuted));
        p.setColor(group, QPalette::Link, colour(c.accent));
    }
    // Disabled: the same grounds, the words faint.
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button,
                                           QPalette::Highlight, QPalette::Mid})
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                           QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, colour(c.textFaint));
    return p;
}

// The values fill the look by position, so their order here has to match TextPanelLook.
TextPanelLook DeskKit::textPanelLook(const QWidget* at)
{
    const ZqColors& c = ZqColors::of(at);
    auto colour = [](std::uint32_t argb) { return QColor::fromRgba(argb); };
    // The accent carries the Add button's white words.
    return {colour(c.panel), colour(c.text), colour(c.textMuted), colour(c.border), ZqText::fillUnderWhite(c.accent),
            colour(c.onAccent)};
}

QWidget* DeskKit::bar(QHBoxLayout* row, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("deskBar"));
    holder->setAttribute(Qt::WA_StyledBackground);
    const ZqColors& c = colors(parent);
    // The rule names the holder's object name, so the background and bottom line do not spread to
    // the controls inside the bar.
    holder->setStyleSheet(QStringLiteral("#deskBar { background: %1; border-bottom: 1px solid %2; }")
                              .arg(css(c.panel), css(c.border)));
    holder->setFixedHeight(kBarHeight);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
    // The holder takes ownership of the row, and widgets already in it become the holder's
    // children.
    holder->setLayout(row);
    return holder;
}

// Without an action the chip is still an enabled button, but it has the arrow cursor and a click
// runs nothing. Selection is applied after the dimming, so a selected chip has white text even
// without an action.
QAbstractButton* DeskKit::chip(const QString& label, bool selected, Action action, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    const ZqColors& c = colors(parent);
    QString fill = css(c.control);
    QString border = css(c.border);
    QString text = css(action ? c.text : c.textFaint);
    if (selected) {
        // The dark kit's bright blue carries white words at 3.3:1; its darker tone at 4.5.
        const QString blue = ZqText::fillUnderWhite(c.accent).name();
        fill = blue;
        border = blue;
        text = css(0xFFFFFFFFu);
    }
    // Each single arg() call fills the lowest placeholder left, so the calls must follow the
    // numbering. Vertical padding comes before horizontal, which gives "padding: 5px 11px".
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: %3px;"
                                         " padding: %4px %5px; color: %6; font-size: %7px; font-weight: 600; }")
                              .arg(fill, border)
                              .arg(kChipRadius)
                              .arg(kChipPadY)
                              .arg(kChipPadX)
                              .arg(text)
                              .arg(kChipTextPx));
    button->setCursor(action ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A click leaves the keyboard focus where it was, so a text field being typed in keeps it and
    // typingFocus() still answers true.
    button->setFocusPolicy(Qt::NoFocus);
    if (action)
        QObject::connect(button, &QPushButton::clicked, button, [action] { action(); });
    return button;
}

// The colours are fixed from `on` when the chip is built, with no separate rule for the checked
// state. A click flips isChecked() before the action runs but does not recolour the chip; a new
// state shows its colours once the chip is built again.
QAbstractButton* DeskKit::zqChip(const QString& label, Action action, bool on, QWidget* parent)
{
    QAbstractButton* button = chip(label, on, std::move(action), parent);
    button->setCheckable(true);
    button->setChecked(on);
    return button;
}

QLabel* DeskKit::sectionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text keeps a caption containing something like "<b>" from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: 600;")
                             .arg(css(livePanelTheme(parent).textMuted))
                             .arg(kSectionLabelPx));
    return label;
}

QToolButton* DeskKit::iconBtn(const ZqIcon& icon, const QString& tooltip, Action action, QWidget* parent, int size,
                              int iconSize)
{
    auto* button = new QToolButton(parent);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setFixedSize(size, size);
    button->setFocusPolicy(Qt::NoFocus);
    const ZqColors& c = colors(parent);
    // The icon is drawn at twice its size for sharp edges on dense screens: 16 gives a 32 × 32
    // pixmap. With the pixel ratio set to 2 the painter still works in 0 to 16 coordinates.
    QPixmap picture(iconSize * 2, iconSize * 2);
    picture.setDevicePixelRatio(2);
    // A new pixmap's contents are undefined, so it is cleared before the glyph is painted over it.
    picture.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the pixmap before the
        // icon takes a copy.
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        icon.paint(p, QRectF(0, 0, iconSize, iconSize), iconSize, QColor::fromRgba(c.text));
    }
    button->setIcon(QIcon(picture));
    button->setIconSize(QSize(iconSize, iconSize));
    // Unlike a chip, an icon button without an action is really disabled, so Qt also greys its
    // picture.
    button->setEnabled(static_cast<bool>(action));
    if (action)
        QObject::connect(button, &QToolButton::clicked, button, [action] { action(); });
    return button;
}

// The caption takes all the spare width, which pushes the actions to the right edge in list order.
// Each action is moved under the head, which then owns it; the list must hold no null pointers, as
// each entry is used unchecked.
QWidget* DeskKit::panelHead(const QString& title, const QList<QWidget*>& actions, QWidget* parent)
{
    auto* head = new QWidget(parent);
    head->setObjectName(QStringLiteral("deskPanelHead"));
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(10, 6, 6, 6);
    row->setSpacing(4);
    auto* caption = new QLabel(title, head);
    caption->setTextFormat(Qt::PlainText);
    caption->setObjectName(QStringLiteral("deskPanelTitle"));
    caption->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 700;").arg(css(colors(parent).text)));
    row->addWidget(caption, 1);
    for (QWidget* action : actions) {
        action->setParent(head);
        row->addWidget(action);
    }
    return head;
}

ZqIcon::Glyph DeskKit::thumbIcon(const LiveSource* source)
{
    if (!source)
        return ZqIcon::Glyph::none;
    // The switch has no default, so a compiler that warns about unhandled enum values can point
    // out a newly added type. The return after it answers for a value outside the list.
    switch (source->type) {
    case LiveSourceType::camera:
    case LiveSourceType::decklink:
    case LiveSourceType::ipcam:
    case LiveSourceType::network:
        return ZqIcon::Glyph::camera;
    case LiveSourceType::video:
        return ZqIcon::Glyph::play;
    case LiveSourceType::image:
        return ZqIcon::Glyph::image;
    case LiveSourceType::guest:
        return ZqIcon::Glyph::mic;
    case LiveSourceType::browser:
        return ZqIcon::Glyph::copy;
    case LiveSourceType::screen:
        return ZqIcon::Glyph::layers;
    case LiveSourceType::studio:
        return ZqIcon::Glyph::palette;
    }
    return ZqIcon::Glyph::none;
}

// Only the kind of the focused widget counts, so a read-only text field also answers true. Without
// a focused widget the answer is false.
bool DeskKit::typingFocus()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    // A spin box holds the focus itself in place of its inner line edit, so the line edit test
    // alone would miss it.
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus)
        || qobject_cast<QAbstractSpinBox*>(focus))
        return true;
    auto* combo = qobject_cast<QComboBox*>(focus);
    // A combo box that only offers a list takes no typed text, so it counts only while editable.
    return combo && combo->isEditable();
}
