/*
 * Builds a modal dialog piece by piece and turns its closing into a number. A caller creates it,
 * adds text and buttons, then awaits run, which opens it and completes when finished is emitted.
 * Buttons from addButton call done with their result, Escape goes through reject, and
 * closeOpenedIn ends open dialogs from outside.
 */
#include "app/widgets/editor_dialog.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/button_text.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/notice.h"

// The parent is the context's window, which is why closeOpenedIn searches that window's direct
// children; context_ remembers which widget asked.
EditorDialog::EditorDialog(QWidget* context, const QString& objectName, const QString& title)
    : QDialog(context ? context->window() : nullptr), context_(context)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto* head = new QHBoxLayout;
    title_ = new QLabel(title, this);
    title_->setObjectName(objectName + QStringLiteral("Title"));
    DialogStyle::makeTitle(title_);
    head->addWidget(title_, 1);
    layout->addLayout(head);
    content_ = new QVBoxLayout;
    content_->setSpacing(8);
    layout->addLayout(content_);
    buttons_ = new QHBoxLayout;
    buttons_->addStretch(1);
    layout->addLayout(buttons_);
}

void EditorDialog::setIcon(const QPixmap& icon)
{
    if (!icon_) {
        icon_ = new QLabel(this);
        // Relies on the title row being the first item of the outer layout.
        static_cast<QHBoxLayout*>(layout()->itemAt(0)->layout())->insertWidget(0, icon_);
    }
    icon_->setPixmap(icon);
}

QLabel* EditorDialog::addText(const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    label->setMaximumWidth(520);
    content_->addWidget(label);
    return label;
}

QPushButton* EditorDialog::addActionButton(const QString& text, std::function<void()> action, bool primary)
{
    auto* button = new QPushButton(ButtonText::literal(text), this);
    button->setObjectName(objectName() + QLatin1Char('_') + text);
    if (primary)
        DialogStyle::makeFilled(button);
    else
        DialogStyle::makeText(button);
    // The action must not be empty, as calling an empty std::function throws.
    connect(button, &QPushButton::clicked, this, [action] { action(); });
    buttons_->addWidget(button);
    return button;
}

// done does not pass through reject, so the button also works when the dialog is not dismissible.
// Escape yields 0, so a button that must be told apart from it needs another result.
QPushButton* EditorDialog::addButton(const QString& text, int result, bool primary)
{
    return addActionButton(text, [this, result] { done(result); }, primary);
}

QCoro::Task<int> EditorDialog::run(QPointer<EditorDialog> dialog)
{
    if (!dialog)
        co_return -1;
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    // The dialog can be gone by now. If it is not, it may still be emitting finished, so its
    // deletion waits for the event loop.
    if (dialog)
        dialog->deleteLater();
    co_return result;
}

void EditorDialog::closeOpenedIn(QWidget* page)
{
    QWidget* top = page ? page->window() : nullptr;
    if (!top)
        return;
    // Dialogs that are hidden or whose context is gone are passed over. done(-1) also closes a
    // dialog that ignores Escape.
    for (EditorDialog* dialog : top->findChildren<EditorDialog*>(Qt::FindDirectChildrenOnly))
        if (dialog->isVisible() && dialog->context_ && (dialog->context_ == page || page->isAncestorOf(dialog->context_)))
            dialog->done(-1);
}

void EditorDialog::reject()
{
    // The window's close button ends here too, since QDialog's close event calls reject.
    if (dismissible_)
        QDialog::reject();
}

namespace {
void colouredSnack(QWidget* host, const QString& text, const QString& background, int ms)
{
    Notice* notice = Notice::show(host, text, ms);
    notice->setStyleSheet(QStringLiteral("QLabel#tarnwickNotice { background: %1; color: white; border-radius: 6px;"
                                         " padding: 10px 16px; font-size: 13px; }")
                              .arg(background));
    // The style's padding and font size change the room the text needs.
    notice->adjustSize();
}
} // namespace

void EditorDialog::errorSnack(QWidget* host, const QString& text) { colouredSnack(host, text, QStringLiteral("#C62828"), 4000); }

void EditorDialog::successSnack(QWidget* host, const QString& text) { colouredSnack(host, text, QStringLiteral("#2E7D32"), 3000); }
