/*
 * Builds a styled tool button whose menu has one action per entry; all of it is set up in the
 * constructor, and a pick only calls back, leaving the button's text as it was.
 */
#include "app/widgets/desk/zq_pick_button.h"

#include "app/config/live_palette.h"

#include <QColor>
#include <QMenu>

namespace {

QString zqPickRgb(quint32 argb)
{
    // Gives the #AARRGGBB form that style sheets read: 0xFFF2C14E becomes #fff2c14e.
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

} // namespace

ZqPickButton::ZqPickButton(const LivePalette& pal, const QString& shown, bool chosen, const std::vector<Entry>& entries,
                           const QString& emptyText, std::function<void(const QString& id)> pick, QWidget* parent)
    : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    setText(shown + QStringLiteral("  \u25BE"));
    setMinimumWidth(160);
    setStyleSheet(QStringLiteral("QToolButton{color:%1;border:1px solid %2;border-radius:8px;padding:6px 10px;}"
                                 "QToolButton::menu-indicator{image:none;}")
                      .arg(zqPickRgb(chosen ? pal.text : pal.textMuted), zqPickRgb(pal.lineStrong)));
    // setMenu() takes no ownership, so the button is made the menu's parent.
    auto* menu = new QMenu(this);
    if (entries.empty())
        menu->addAction(emptyText)->setEnabled(false);
    for (const Entry& entry : entries) {
        // Copied, as the caller's list may be gone when the action fires.
        const QString id = entry.id;
        connect(menu->addAction(entry.label), &QAction::triggered, this, [pick, id] { pick(id); });
    }
    setMenu(menu);
}
