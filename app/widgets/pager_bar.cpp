/*
 * Builds a paging strip whose arrows only ask the owner, through a callback, for a neighbouring
 * page; the shown number changes when the owner answers with setPages.
 */
#include "app/widgets/pager_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

PagerBar::PagerBar(std::function<void(int page)> goTo, QWidget* parent)
    : QWidget(parent)
    , goTo_(std::move(goTo))
{
    setObjectName(QStringLiteral("pagerBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 4);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    auto* row = new QHBoxLayout();
    back_ = new QToolButton(this);
    back_->setArrowType(Qt::LeftArrow);
    back_->setToolTip(QStringLiteral("Previous page"));
    forward_ = new QToolButton(this);
    forward_->setArrowType(Qt::RightArrow);
    forward_->setToolTip(QStringLiteral("Next page"));
    text_ = new QLabel(this);
    row->addStretch();
    row->addWidget(back_);
    row->addWidget(text_);
    row->addWidget(forward_);
    row->addStretch();
    column->addLayout(row);
    // page_ is read at click time and not changed here, so a second click before setPages asks for
    // the same page again. goTo_ must hold a callable.
    connect(back_, &QToolButton::clicked, this, [this] { goTo_(page_ - 1); });
    connect(forward_, &QToolButton::clicked, this, [this] { goTo_(page_ + 1); });
    setPages(1, 1);
}

void PagerBar::setPages(int page, int pages)
{
    page_ = page;
    text_->setText(QStringLiteral("Page %1 / %2").arg(page).arg(pages));
    // On page 1 of 3 only forward is enabled, on 3 of 3 only back, and on 1 of 1 neither.
    back_->setEnabled(page >= 2);
    forward_->setEnabled(page < pages);
}

QString PagerBar::pageText() const
{
    return text_->text();
}
