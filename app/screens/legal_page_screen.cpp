/*
 * Shows one published text as a page. Both constructors run build, which stacks a spinner, the
 * content and an empty state in one QStackedLayout and then starts load. load brings the spinner
 * forward and starts the fetch coroutine, whose answer goes to showResult to pick the content or
 * the empty state. Retry calls load again, so each attempt takes the same path. The four classes
 * at the end only supply title, heading and page name.
 */
#include "app/screens/legal_page_screen.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/widgets/account_chrome.h"
#include "app/services/app_error_hooks.h"
#include "app/services/page_content_service.h"
#include "app/widgets/legal_page_empty_state.h"
#include "app/widgets/reading_text_view.h"
#include "app/widgets/spinner.h"

namespace {

constexpr int kLegalColumnWidth = 600;
// 13.5 px: the toolkit draws whole pixel sizes and rounds it up.
constexpr int kLegalTextPixels = 14;
constexpr int kLegalLineHeightPercent = 170;

// Centres `inner` at most kLegalColumnWidth wide.
QWidget* legalCentredColumn(QWidget* inner, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(16, 0, 16, 0);
    inner->setMaximumWidth(kLegalColumnWidth);
    row->addStretch(1);
    // The weights 1, 100 and 1 give a narrow page almost wholly to `inner`. Once it reaches its
    // maximum, the side stretches share the rest: of 1000 px inside the margins, 600 go to `inner`
    // and 200 to each side.
    row->addWidget(inner, 100);
    row->addStretch(1);
    return holder;
}

} // namespace

LegalPageScreen::LegalPageScreen(Page page, QWidget* parent) : QWidget(parent), page_(std::move(page))
{
    build(nullptr);
}

LegalPageScreen::LegalPageScreen(Page page, QWidget* header, QWidget* parent) : QWidget(parent), page_(std::move(page))
{
    build(header);
}

void LegalPageScreen::build(QWidget* header)
{
    setObjectName(QStringLiteral("legalPage_") + page_.slug);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(AccountChrome::pageTopBar(page_.title, QStringLiteral("legalPageTopBar"), this));
    auto* body = new QWidget(this);
    states_ = new QStackedLayout(body);
    v->addWidget(body, 1);

    loading_ = Spinner::centredPage(body);
    states_->addWidget(loading_);

    content_ = buildContent(header, body);
    states_->addWidget(content_);
    empty_ = new LegalPageEmptyState([this] { load(); }, body);
    states_->addWidget(empty_);

    // Must come last: load switches states_ to loading_, and a result needs textView_, content_
    // and empty_.
    load();
}

QWidget* LegalPageScreen::buildContent(QWidget* header, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* pv = new QVBoxLayout(page);
    pv->setContentsMargins(0, 16, 0, 40);
    auto* column = new QWidget(page);
    auto* cv = new QVBoxLayout(column);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(16);
    // Adding the header to the layout hands it to the column, so it is destroyed with the page.
    cv->addWidget(header ? header : AccountChrome::heading(page_.heading, 24, true, column));
    textView_ = new ReadingTextView(kLegalTextPixels, kLegalLineHeightPercent, column);
    textView_->setObjectName(QStringLiteral("legalPageText"));
    cv->addWidget(textView_);
    pv->addWidget(legalCentredColumn(column, page));
    pv->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

QPushButton* LegalPageScreen::retryButton() const
{
    return empty_->retryButton();
}

bool LegalPageScreen::showsEmptyState() const
{
    return states_->currentWidget() == empty_;
}

bool LegalPageScreen::showsSpinner() const
{
    return states_->currentWidget() == loading_;
}

void LegalPageScreen::load()
{
    // text_ is left alone here, so text() still gives the previous text while a new request runs;
    // loaded_ tells the two apart.
    loaded_ = false;
    states_->setCurrentWidget(loading_);
    AppErrorHooks::runGuarded(fetch(QPointer<LegalPageScreen>(this), page_.slug));
}

// Static, with its arguments by value: the coroutine holds its own slug and a guarded pointer, and
// so needs no living screen while it waits.
QCoro::Task<void> LegalPageScreen::fetch(QPointer<LegalPageScreen> self, QString slug)
{
    QCoro::Task<std::optional<QString>> request = PageContentService::getContent(slug);
    std::optional<QString> text = co_await std::move(request);
    if (self) // a page left while its text loads stays as it was
        self->showResult(std::move(text));
}

void LegalPageScreen::showResult(std::optional<QString> text)
{
    // Set for both outcomes: it means that the request has ended, not that a text came.
    loaded_ = true;
    text_ = std::move(text);
    if (text_) {
        textView_->setText(*text_);
        states_->setCurrentWidget(content_);
    } else {
        states_->setCurrentWidget(empty_);
    }
}

TermsScreen::TermsScreen(QWidget* parent)
    : LegalPageScreen({QStringLiteral("Terms & Conditions"), QStringLiteral("Terms & Conditions"), QStringLiteral("terms")},
                      parent)
{
}

PrivacyPolicyScreen::PrivacyPolicyScreen(QWidget* parent)
    : LegalPageScreen(
          {QStringLiteral("Privacy Policy"), QStringLiteral("Privacy Policy"), QStringLiteral("privacy_policy")}, parent)
{
}

RefundPolicyScreen::RefundPolicyScreen(QWidget* parent)
    : LegalPageScreen({QStringLiteral("Refund Policy"), QStringLiteral("Refund Policy"), QStringLiteral("refund_policy")},
                      parent)
{
}

// The bar title is shorter than the heading here; on the other three pages they are equal.
CopyrightScreen::CopyrightScreen(QWidget* parent)
    : LegalPageScreen({QStringLiteral("Copyright & IP"), QStringLiteral("Copyright & Intellectual Property"),
                       QStringLiteral("copyright")},
                      parent)
{
}
