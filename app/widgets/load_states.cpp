/*
 * Holds four pages in one stack and switches between them. The constructor builds all of them and
 * starts on the spinner; later calls only change the current page, except that showList also
 * empties the column for the owner to fill again.
 */
#include "app/widgets/load_states.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/spinner.h"

LoadStates::LoadStates(QWidget* empty, const QString& errorText, QWidget* parent) : QWidget(parent), empty_(empty)
{
    stack_ = new QStackedLayout(this);
    loading_ = Spinner::centredPage(this);
    loading_->setObjectName(QStringLiteral("loadingFace"));
    stack_->addWidget(loading_);
    // This widget takes ownership of the page, which must not be null.
    empty_->setParent(this);
    stack_->addWidget(empty_);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("errorFace"));
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    error_->setText(errorText);
    ZqText::body(ZqColors::of(this)).applyTo(error_);
    stack_->addWidget(error_);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    list_ = new QWidget(scroll);
    column_ = new QVBoxLayout(list_);
    scroll->setWidget(list_);
    stack_->addWidget(scroll);
    showLoading();
}

void LoadStates::showLoading() { stack_->setCurrentWidget(loading_); }
void LoadStates::showEmpty() { stack_->setCurrentWidget(empty_); }
void LoadStates::showError() { stack_->setCurrentWidget(error_); }

QVBoxLayout* LoadStates::showList()
{
    // A layout item does not own its widget, so both are deleted. The rows go at once, and
    // pointers kept to them become invalid.
    while (QLayoutItem* item = column_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The scroll area is kept in no field and is found as the last page, so nothing may be added
    // to the stack after it.
    stack_->setCurrentIndex(stack_->count() - 1);
    return column_;
}

QString LoadStates::shown() const
{
    QWidget* face = stack_->currentWidget();
    if (face == loading_)
        return QStringLiteral("loading");
    if (face == empty_)
        return QStringLiteral("empty");
    if (face == error_)
        return QStringLiteral("error");
    return QStringLiteral("list");
}
