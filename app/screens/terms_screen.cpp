/*
 * Shows one published text in a page with three views: a spinner, the text, or an empty state with
 * a retry button. The constructor builds the views into a stacked layout and then starts the first
 * load. load() turns to the spinner and starts fetch(), which waits for fetchPage() and passes the
 * answer to showResult() to pick the view. A reply without a usable text and a failed request both
 * arrive there as no value, so both end in the empty state, from which Retry takes the same path
 * again.
 */
#include "app/screens/terms_screen.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/screens/account_chrome.h"
#include "app/screens/navigator.h"
#include "app/services/api_service.h"
#include "app/services/app_error_hooks.h"
#include "app/widgets/painted_icons.h"
#include "app/widgets/spinner.h"

namespace {

constexpr int kMaxWidth = 600;

// Centres `inner` at most kMaxWidth wide.
QWidget* centred(QWidget* inner, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(16, 0, 16, 0);
    inner->setMaximumWidth(kMaxWidth);
    // The weight of 100 against 1 and 1 gives `inner` nearly the whole row until its maximum stops
    // it. In a parent 1000 wide the margins leave 968, `inner` takes 600 and the stretches share
    // the other 368, 184 on each side.
    row->addStretch(1);
    row->addWidget(inner, 100);
    row->addStretch(1);
    return holder;
}

} // namespace

TermsScreen::TermsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("termsScreen"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(AccountChrome::topBar(QStringLiteral("Terms & Conditions"), QStringLiteral("termsTopBar"), this, [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->remove(this);
    }));
    auto* body = new QWidget(this);
    states_ = new QStackedLayout(body);
    v->addWidget(body, 1);

    loading_ = new QWidget(body);
    auto* lv = new QVBoxLayout(loading_);
    auto* spinner = new Spinner(36, 3, loading_);
    spinner->setColour(AppTheme::current().colors.primary);
    lv->addStretch(1);
    lv->addWidget(spinner, 0, Qt::AlignCenter);
    lv->addStretch(1);
    states_->addWidget(loading_);

    auto* scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* pv = new QVBoxLayout(page);
    pv->setContentsMargins(0, 16, 0, 40);
    auto* column = new QWidget(page);
    auto* cv = new QVBoxLayout(column);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(16);
    cv->addWidget(AccountChrome::heading(QStringLiteral("Terms & Conditions"), 24, true, column));
    textLabel_ = new QLabel(column);
    textLabel_->setObjectName(QStringLiteral("termsText"));
    textLabel_->setTextFormat(Qt::PlainText); // published text, never markup
    textLabel_->setWordWrap(true);
    textLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    textLabel_->setStyleSheet(QStringLiteral("font-size: 13.5px;"));
    cv->addWidget(textLabel_);
    pv->addWidget(centred(column, page));
    pv->addStretch(1);
    scroll->setWidget(page);
    content_ = scroll;
    states_->addWidget(content_);

    empty_ = new QWidget(body);
    auto* ev = new QVBoxLayout(empty_);
    auto* icon = new QLabel(empty_);
    icon->setPixmap(PaintedIcons::document(64, AppTheme::current().colors.onSurfaceVariant));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = AccountChrome::heading(QStringLiteral("Content not available yet"), 17, false, empty_);
    QFont tf = title->font();
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);
    auto* line = new QLabel(QStringLiteral("The administrator has not published this page yet.\nPlease check back later."), empty_);
    line->setProperty("role", QStringLiteral("secondary"));
    line->setAlignment(Qt::AlignCenter);
    retry_ = new QPushButton(QIcon(PaintedIcons::refresh(18, AppTheme::current().colors.primary)), QStringLiteral("Retry"), empty_);
    retry_->setObjectName(QStringLiteral("termsRetry"));
    retry_->setProperty("variant", QStringLiteral("outlined"));
    retry_->setMinimumHeight(40);
    retry_->setCursor(Qt::PointingHandCursor);
    connect(retry_, &QPushButton::clicked, this, &TermsScreen::load);
    ev->addStretch(1);
    ev->addWidget(icon);
    ev->addSpacing(12);
    ev->addWidget(title);
    ev->addWidget(line);
    ev->addSpacing(16);
    ev->addWidget(retry_, 0, Qt::AlignCenter);
    ev->addStretch(1);
    states_->addWidget(empty_);

    // Must stay last: load() switches states_ to loading_, and showing an answer needs textLabel_,
    // content_ and empty_.
    load();
}

bool TermsScreen::showsEmptyState() const
{
    return states_->currentWidget() == empty_;
}

void TermsScreen::load()
{
    // text_ is left as it was until the answer arrives, so text() can still give the earlier value
    // while loaded_ is false.
    loaded_ = false;
    states_->setCurrentWidget(loading_);
    AppErrorHooks::runGuarded(fetch(QPointer<TermsScreen>(this)));
}

// Static, with the page held by a QPointer: the page can be destroyed while the request is under
// way, and the answer is then dropped.
QCoro::Task<void> TermsScreen::fetch(QPointer<TermsScreen> self)
{
    QCoro::Task<std::optional<QString>> request = fetchPage(QStringLiteral("terms"));
    std::optional<QString> text = co_await std::move(request);
    if (self)
        self->showResult(std::move(text));
}

void TermsScreen::showResult(std::optional<QString> text)
{
    // Set for a missing text too: it means that an answer has come, not that there is something to
    // show.
    loaded_ = true;
    text_ = std::move(text);
    if (text_) {
        textLabel_->setText(*text_);
        states_->setCurrentWidget(content_);
    } else {
        states_->setCurrentWidget(empty_);
    }
}

QCoro::Task<std::optional<QString>> TermsScreen::fetchPage(QString slug)
{
    try {
        QCoro::Task<ApiService::Json> call = ApiService::instance().get(QStringLiteral("pages/get?slug=") + slug);
        const ApiService::Json reply = co_await std::move(call);
        auto status = reply.find("status");
        auto page = reply.find("page");
        // The type checks stand before the reads because get() throws on another type. status must
        // be the JSON boolean true: a 1 or the string "true" gives no value. A reply that is not
        // an object ends here as well, since find() then returns end().
        if (status != reply.end() && status->is_boolean() && status->get<bool>() && page != reply.end() && page->is_object()) {
            auto content = page->find("content");
            if (content != page->end() && content->is_string() && !content->get<std::string>().empty())
                co_return QString::fromStdString(content->get<std::string>());
        }
    } catch (...) {
        // A failed request is logged and goes on to the empty return below, so the caller sees no
        // exception from it.
        qDebug().noquote() << "PageContentService.getContent(" + slug + ") API error:"
                           << AppErrorHooks::describe(std::current_exception());
    }
    co_return std::nullopt;
}
