/*
 * Builds a plain-text editor for one page and posts its text to the backend. A save checks the
 * text, locks the button, waits for the reply, then either runs the caller's callback and leaves,
 * or reports the failure and unlocks the button for another try. The screen may be destroyed
 * during the wait, so the coroutine tests a QPointer to itself before touching any member again.
 */
#include "app/screens/page_edit_screen.h"

#include "app/services/admin_reply.h"
#include "app/services/api_service.h"
#include "app/services/app_error_hooks.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

PageEditScreen::PageEditScreen(Page page, std::function<void()> afterSave, QWidget* snackHost, QWidget* parent)
    : QWidget(parent)
    , page_(std::move(page))
    , afterSave_(std::move(afterSave))
    , snackHost_(snackHost)
{
    setObjectName(QStringLiteral("pageEditScreen"));
    auto* column = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout();
    auto* back = new QToolButton(this);
    back->setText(QStringLiteral("←"));
    back->setObjectName(QStringLiteral("pageBack"));
    back->setToolTip(QStringLiteral("Back"));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, &PageEditScreen::leave);
    bar->addWidget(back);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    auto* title = new QLabel(page_.title, this);
    // Plain format keeps a title containing markup characters from being rendered as rich text.
    title->setTextFormat(Qt::PlainText);
    ThemedStyle::set(title, QStringLiteral("font-size:17px;font-weight:700;"));
    auto* edition = new QLabel(page_.editionLabel, this);
    edition->setObjectName(QStringLiteral("editionLabel"));
    edition->setTextFormat(Qt::PlainText);
    ThemedStyle::set(edition, QStringLiteral("font-size:11px;color:#757575;"));
    titles->addWidget(title);
    titles->addWidget(edition);
    bar->addLayout(titles, 1);
    save_ = new QToolButton(this);
    save_->setObjectName(QStringLiteral("pageSave"));
    save_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(save_, &QToolButton::clicked, this, [this] { AppErrorHooks::runGuarded(save()); });
    bar->addWidget(save_);
    column->addLayout(bar);
    editor_ = new QPlainTextEdit(this);
    editor_->setPlainText(page_.content);
    editor_->setPlaceholderText(QStringLiteral("Write this page for %1...").arg(page_.editionLabel));
    column->addWidget(editor_, 1);
    // Gives the button its first label and enabled state, so it must run after save_ is created.
    setSaving(false);
}

void PageEditScreen::setSaving(bool saving)
{
    saving_ = saving;
    save_->setText(saving ? QStringLiteral("⏳ Saving...") : QStringLiteral("💾 Save"));
    save_->setEnabled(!saving);
}

void PageEditScreen::leave()
{
    // Inside a navigator the page is removed from it; standing alone, the widget is closed
    // instead.
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
        nav->remove(this);
    else
        close();
}

QCoro::Task<void> PageEditScreen::save()
{
    QPointer<PageEditScreen> self = this;
    // The trimmed text is both tested and sent, so a page of blanks counts as empty and outer
    // whitespace is not stored.
    const QString content = editor_->toPlainText().trimmed();
    if (content.isEmpty()) {
        Notice::show(this, QStringLiteral("Content cannot be empty"), 4000);
        co_return;
    }
    // Set only after the empty check, whose early return would otherwise leave the button
    // disabled.
    setSaving(true);
    try {
        const nlohmann::ordered_json body = {{"reseller_key", page_.editionKey.toStdString()},
                                              {"slug", page_.slug.toStdString()},
                                              {"title", page_.title.toStdString()},
                                              {"content", content.toStdString()}};
        auto sending = ApiService::instance().post(QStringLiteral("pages/update"), body);
        const nlohmann::ordered_json reply = co_await sending;
        if (!self)
            co_return;
        if (AdminReply::ok(reply)) {
            if (afterSave_)
                afterSave_();
            const QString said = QStringLiteral("%1 saved for %2").arg(page_.title, page_.editionLabel);
            // The message goes to the host widget because this screen is about to leave; the
            // QPointer is null if that host is already gone.
            if (snackHost_)
                Notice::show(snackHost_, said, 2000);
            leave();
            // Returns with the button still disabled, so a second click cannot post again while
            // the page goes away.
            co_return;
        }
        Notice::show(this, AdminReply::message(reply, QStringLiteral("Failed to save")));
    } catch (...) {
        // The request can also fail after the screen is gone, and then nothing is shown.
        if (self)
            Notice::show(self, AdminReply::failureText(std::current_exception()));
    }
    // Reached after a refusal or an exception; the typed text stays in the editor for a retry.
    if (self)
        setSaving(false);
}
