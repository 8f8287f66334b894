/*
 * Builds one tool button per id inside the sideways strip and keeps ids_, tabs_ and icons_ matched
 * by index. A tap only hands the id to the stored callback; the highlight moves when setCurrent is
 * called. The constructor, setCurrent and setIcons all end in restyle, which derives the look of
 * the tabs from current_, the icons and the two colours.
 */
#include "app/screens/live_studio/base/desk_tab_strip.h"

#include <QColor>
#include <QHBoxLayout>
#include <QToolButton>

#include "app/screens/live_studio/base/desk_kit.h"

DeskTabStrip::DeskTabStrip(const QStringList& ids, const QStringList& labels, const QString& current, int height,
                           std::uint32_t accent, std::uint32_t text, QWidget* parent)
    : DeskSideScroll(height, parent)
    , ids_(ids)
    , current_(current)
    , accent_(accent)
    , text_(text)
{
    setObjectName(QStringLiteral("deskTabStrip"));
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("deskTabRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);
    for (int i = 0; i < ids.size(); ++i) {
        auto* tab = new QToolButton(row);
        tab->setObjectName(QStringLiteral("deskTab.") + ids[i]);
        // A label list shorter than the ids leaves the remaining tabs showing their id.
        tab->setText(i < labels.size() ? labels[i] : ids[i]);
        tab->setAutoRaise(true);
        tab->setFocusPolicy(Qt::NoFocus);
        tab->setFixedHeight(height);
        tab->setToolButtonStyle(Qt::ToolButtonTextOnly);
        const QString id = ids[i];
        // The slot keeps its own copy of the id and reads onTap_ at click time, so a callback set
        // after construction still works and an empty one makes the tap do nothing.
        connect(tab, &QToolButton::clicked, this, [this, id] {
            if (onTap_)
                onTap_(id);
        });
        layout->addWidget(tab);
        tabs_ << tab;
    }
    // Takes up the spare width, so the tabs stay together at the left when the row is narrower
    // than the strip.
    layout->addStretch(1);
    setWidget(row);
    restyle();
}

void DeskTabStrip::setCurrent(const QString& id)
{
    current_ = id;
    restyle();
}

QAbstractButton* DeskTabStrip::tab(const QString& id) const
{
    // An unknown id gives a null pointer; of duplicate ids the first one is found.
    const int at = static_cast<int>(ids_.indexOf(id));
    return at < 0 ? nullptr : tabs_[at];
}

void DeskTabStrip::setIcons(const QList<ZqIcon>& icons, int size)
{
    icons_ = icons;
    iconSize_ = size;
    for (QAbstractButton* tab : tabs_) {
        // The cast holds because the constructor puts only QToolButton objects into tabs_.
        auto* tool = static_cast<QToolButton*>(tab);
        tool->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tool->setIconSize(QSize(size, size));
    }
    restyle();
}

void DeskTabStrip::restyle()
{
    for (int i = 0; i < tabs_.size(); ++i) {
        const bool on = ids_[i] == current_;
        // The colour is part of the rendered icon, so it is drawn again when the current tab
        // changes. Tabs beyond the end of icons_ are left as they are.
        if (i < icons_.size())
            tabs_[i]->setIcon(icons_[i].toIcon(iconSize_, QColor::fromRgba(on ? accent_ : text_)));
        // The other tabs get a transparent underline of the same 2 px, so the label does not shift
        // when a tab becomes current.
        tabs_[i]->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; font-size: 12px; font-weight: %2; padding: 0 6px;"
                           " border: none; border-bottom: 2px solid %3; }")
                .arg(DeskKit::css(on ? accent_ : text_), on ? QStringLiteral("700") : QStringLiteral("500"),
                     on ? DeskKit::css(accent_) : QStringLiteral("transparent")));
    }
}
