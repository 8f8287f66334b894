#pragma once

// The small pieces the category manager's views share: plain texts, tappable rows,
// icon buttons, the pager and dividers.
#include "app/widgets/click_frame.h"
#include "app/widgets/material_icon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include <functional>
#include "app/widgets/themed_style.h"

namespace CategoryViewKit {

inline QLabel* catalogueText(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    ThemedStyle::set(label, style);
    return label;
}

// A card row that acts on a tap anywhere but on its buttons.
inline ClickFrame* catalogueTapRow(std::function<void()> onTap, QWidget* parent)
{
    auto* row = new ClickFrame(std::move(onTap), parent);
    row->setCursor(Qt::PointingHandCursor);
    return row;
}

inline QToolButton* catalogueIconButton(const QString& icon, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    MaterialIcon::apply(button, icon, 20);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;width:0;}"));
    return button;
}

// "< page / pages >" for a list that has more than one page.
inline QWidget* cataloguePager(QToolButton** back, QToolButton** forward, QLabel** text, QWidget* parent)
{
    auto* pager = new QWidget(parent);
    auto* row = new QHBoxLayout(pager);
    row->setContentsMargins(0, 0, 0, 0);
    *back = catalogueIconButton(QStringLiteral("chevron_left"), QStringLiteral("Previous page"), pager);
    (*back)->setObjectName(QStringLiteral("pagerBack"));
    *text = catalogueText(QString(), QString(), pager);
    (*text)->setObjectName(QStringLiteral("pagerText"));
    *forward = catalogueIconButton(QStringLiteral("chevron_right"), QStringLiteral("Next page"), pager);
    (*forward)->setObjectName(QStringLiteral("pagerForward"));
    row->addWidget(*back);
    row->addWidget(*text);
    row->addWidget(*forward);
    return pager;
}

inline QFrame* catalogueDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color:#e0e0e0;"));
    return line;
}

} // namespace CategoryViewKit
