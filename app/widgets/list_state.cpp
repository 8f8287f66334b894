/*
 * Switches a list view between loading, empty, failed and content pages in one stacked widget. The
 * constructor builds the first three pages and starts on the spinner; the content page arrives
 * later through setContent(). Each show function sets state_ together with the current page, so
 * state() tells callers what is on screen. Nothing is loaded here: the owner listens to
 * retryClicked() and calls the show functions itself.
 */
#include "app/widgets/list_state.h"

#include "app/widgets/material_icon.h"
#include "app/widgets/spinner.h"

#include <algorithm>

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

namespace {

QLabel* listStateLine(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    ThemedStyle::set(label, style);
    return label;
}

// The empty picture is either a symbol of its own ("📭") or an icon named by its
// ligature ("system_update"), which is drawn from the icon font, never as the name.
QLabel* emptyPicture(const QString& icon, QWidget* parent)
{
    // std::all_of is true for an empty string, so the isEmpty() test keeps an empty icon from
    // being taken for a ligature. "system_update" passes the test; a capital letter, a hyphen or
    // an emoji makes the text an ordinary label.
    const bool ligature = !icon.isEmpty() && std::all_of(icon.begin(), icon.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
    });
    if (ligature)
        return MaterialIcon::themedLabel(icon, 44, QStringLiteral("#757575"), parent);
    return listStateLine(icon, QStringLiteral("font-size:44px;color:#9e9e9e;"), parent);
}

} // namespace

ListState::ListState(const QString& emptyIcon, const QString& emptyText, const QString& emptyHint, QWidget* parent)
    : QStackedWidget(parent)
{
    spinner_ = Spinner::centredPage(this);

    empty_ = new QWidget(this);
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->addStretch();
    emptyColumn->addWidget(emptyPicture(emptyIcon, empty_));
    emptyText_ = listStateLine(emptyText, QStringLiteral("font-size:15px;font-weight:600;color:#616161;"), empty_);
    emptyText_->setObjectName(QStringLiteral("emptyText"));
    emptyColumn->addWidget(emptyText_);
    if (!emptyHint.isEmpty())
        emptyColumn->addWidget(listStateLine(emptyHint, QStringLiteral("color:#9e9e9e;"), empty_));
    emptyColumn->addStretch();

    failed_ = new QWidget(this);
    auto* failedColumn = new QVBoxLayout(failed_);
    failedText_ = listStateLine(QString(), QStringLiteral("color:#c62828;"), failed_);
    failedText_->setObjectName(QStringLiteral("failureText"));
    retry_ = new QPushButton(QStringLiteral("Retry"), failed_);
    failedColumn->addStretch();
    failedColumn->addWidget(failedText_);
    failedColumn->addWidget(retry_, 0, Qt::AlignCenter);
    failedColumn->addStretch();
    // Passed on as a signal only; the failure page stays up until the owner calls another show
    // function.
    connect(retry_, &QPushButton::clicked, this, &ListState::retryClicked);

    // The pages must be in the stack before showLoading(), because setCurrentWidget() works only
    // with a widget the stack already holds.
    for (QWidget* page : {spinner_, empty_, failed_})
        addWidget(page);
    showLoading();
}

void ListState::showLoading()
{
    state_ = State::loading;
    setCurrentWidget(spinner_);
}

void ListState::showEmpty()
{
    state_ = State::empty;
    setCurrentWidget(empty_);
}

void ListState::showFailed(const QString& text)
{
    state_ = State::failed;
    failedText_->setText(text);
    setCurrentWidget(failed_);
}

// Adding a page does not bring it to the front, so call showContent() afterwards. Passing the
// current content again changes nothing.
void ListState::setContent(QWidget* content)
{
    if (content_ == content)
        return;
    if (content_) {
        // removeWidget() only takes the page out of the stack without deleting it, hence the
        // deleteLater() that follows.
        removeWidget(content_);
        content_->deleteLater();
    }
    content_ = content;
    addWidget(content_);
}

// Without content this does nothing, and both the state and the visible page stay as they were.
void ListState::showContent()
{
    if (!content_)
        return;
    state_ = State::content;
    setCurrentWidget(content_);
}

QString ListState::failureText() const
{
    return failedText_->text();
}

QString ListState::emptyText() const
{
    return emptyText_->text();
}

void ListState::setEmptyText(const QString& text)
{
    emptyText_->setText(text);
}
