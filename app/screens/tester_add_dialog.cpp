/*
 * A modal dialog that searches for accounts and hands the picked one to the screen that opened it;
 * the searching and the adding are calls on that screen. runSearch() keeps the answer in found_,
 * and render() turns the state into one of three pages: a busy bar, a message or a list of rows. A
 * row knows its account by its index in found_, so render() has to follow a change of found_.
 * pick() closes the dialog with Accepted once the account was added.
 */
#include "app/screens/tester_add_dialog.h"

#include "app/screens/admin_testers_screen.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/widgets/click_frame.h"
#include "app/widgets/material_icon.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

namespace {

// Names and contact details of accounts pass through here; plain text shows any markup in them
// literally.
QLabel* testerDialogText(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    ThemedStyle::set(label, style);
    return label;
}
} // namespace

TesterAddDialog::TesterAddDialog(AdminTestersScreen* screen)
    : QDialog(screen)
    , screen_(screen)
{
    setObjectName(QStringLiteral("testerAddDialog"));
    setWindowTitle(QStringLiteral("Add Test Account"));
    setModal(true);
    setFixedWidth(380);
    auto* column = new QVBoxLayout(this);
    column->addWidget(testerDialogText(QStringLiteral("Add Test Account"), QStringLiteral("font-size:18px;font-weight:700;"), this));
    auto* searchRow = new QHBoxLayout();
    searchRow->addWidget(MaterialIcon::themedLabel(QStringLiteral("search"), 20, QStringLiteral("#616161"), this));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("searchField"));
    field_->setPlaceholderText(QStringLiteral("Name, email, phone or user number"));
    searchRow->addWidget(field_, 1);
    auto* go = new QToolButton(this);
    go->setObjectName(QStringLiteral("searchButton"));
    MaterialIcon::apply(go, QStringLiteral("arrow_forward"), 20);
    go->setToolTip(QStringLiteral("Search"));
    searchRow->addWidget(go);
    column->addLayout(searchRow);
    area_ = new QStackedWidget(this);
    area_->setFixedHeight(240);
    auto* spinner = new QProgressBar(area_);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedHeight(6);
    auto* spinnerPage = new QWidget(area_);
    auto* spinnerColumn = new QVBoxLayout(spinnerPage);
    spinnerColumn->addStretch();
    spinnerColumn->addWidget(spinner);
    spinnerColumn->addStretch();
    // The order of adding matters: render() selects by number, 0 for this busy page, 1 for the
    // message and 2 for the results.
    area_->addWidget(spinnerPage);
    message_ = testerDialogText(QString(), QStringLiteral("color:#757575;"), area_);
    message_->setObjectName(QStringLiteral("searchMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    area_->addWidget(message_);
    auto* scroll = new QScrollArea(area_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    results_ = new QWidget();
    resultRows_ = new QVBoxLayout(results_);
    resultRows_->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(results_);
    area_->addWidget(scroll);
    column->addWidget(area_);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    // A button in a QDialog is an auto-default button unless told otherwise, and Enter in the
    // search field would then also press Close.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    buttons->addWidget(close);
    column->addLayout(buttons);
    connect(field_, &QLineEdit::returnPressed, this, [this] { AppErrorHooks::runGuarded(runSearch()); });
    connect(go, &QToolButton::clicked, this, [this] { AppErrorHooks::runGuarded(runSearch()); });
    field_->setFocus();
    render();
}

QString TesterAddDialog::messageText() const
{
    return message_->text();
}

QWidget* TesterAddDialog::resultsContent() const
{
    return results_;
}

QCoro::Task<void> TesterAddDialog::runSearch()
{
    const QString text = field_->text().trimmed();
    // The searching_ test lets one search run at a time, whether it comes from Enter or from the
    // arrow.
    if (text.isEmpty() || !screen_ || searching_)
        co_return;
    QPointer<TesterAddDialog> self = this;
    searching_ = true;
    searched_ = true;
    render();
    auto finding = screen_->searchUsers(text);
    std::vector<Json> found = co_await finding;
    // The dialog may have been destroyed during the wait, so no member is touched before this
    // test.
    if (!self)
        co_return;
    found_ = std::move(found);
    searching_ = false;
    render();
}

QCoro::Task<void> TesterAddDialog::pick(int index)
{
    if (index < 0 || index >= int(found_.size()) || !screen_)
        co_return;
    const qint64 userId = AdminReply::intByText(found_[size_t(index)], "id");
    // An account without a positive id cannot be added. render() gives such a row no click action;
    // this test covers direct calls.
    if (userId <= 0)
        co_return;
    QPointer<TesterAddDialog> self = this;
    auto adding = screen_->addTester(userId, QPointer<QWidget>(this));
    const bool added = co_await adding;
    // When the account was not added the dialog stays open with its results, so another one can be
    // picked.
    if (self && added)
        done(QDialog::Accepted);
}

void TesterAddDialog::render()
{
    if (searching_) {
        area_->setCurrentIndex(0);
        return;
    }
    if (found_.empty()) {
        // An empty found_ has two meanings, told apart by searched_: nothing looked for yet, or a
        // search without a match.
        message_->setText(searched_ ? QStringLiteral("No account found") : QStringLiteral("Search for the account you want to test with"));
        area_->setCurrentIndex(1);
        return;
    }
    // takeAt() passes the layout item to the caller, so it is deleted here, while its widget goes
    // separately through deleteLater(). After a search with 3 matches this runs 4 times: three
    // rows and the closing stretch, which has no widget.
    while (QLayoutItem* item = resultRows_->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    for (int i = 0; i < int(found_.size()); ++i) {
        const Json& account = found_[size_t(i)];
        const qint64 userId = AdminReply::intByText(account, "id");
        // Without a usable id the row is still listed, but with an empty action, no hand cursor
        // and a paler add icon.
        auto* row = new ClickFrame(userId > 0 ? std::function<void()>([this, i] { AppErrorHooks::runGuarded(pick(i)); })
                                                  : std::function<void()>(),
                                       results_);
        row->setObjectName(QStringLiteral("foundRow"));
        if (userId > 0)
            row->setCursor(Qt::PointingHandCursor);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 4, 4, 4);
        line->addWidget(MaterialIcon::themedLabel(QStringLiteral("person"), 20, QStringLiteral("#616161"), row));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(1);
        const QString name = AdminReply::text(account, "name");
        texts->addWidget(testerDialogText(name.isEmpty() ? QStringLiteral("User #") + AdminReply::text(account, "id") : name,
                                          QStringLiteral("font-weight:600;"), row));
        // Empty fields are left out: id 42 with a phone and no email gives "ID 42 · " and the
        // phone.
        QStringList detail{QStringLiteral("ID ") + AdminReply::text(account, "id")};
        for (const char* key : {"email", "phone"})
            if (!AdminReply::text(account, key).isEmpty())
                detail << AdminReply::text(account, key);
        QLabel* line2 = testerDialogText(detail.join(QStringLiteral(" · ")), QStringLiteral("font-size:11px;color:#757575;"), row);
        line2->setObjectName(QStringLiteral("foundDetail"));
        texts->addWidget(line2);
        line->addLayout(texts, 1);
        line->addWidget(MaterialIcon::themedLabel(QStringLiteral("add"), 18, userId > 0 ? QStringLiteral("#1565c0") : QStringLiteral("#bdbdbd"), row));
        resultRows_->addWidget(row);
    }
    // Keeps a few rows at the top of the area instead of spread over its height.
    resultRows_->addStretch();
    area_->setCurrentIndex(2);
}
