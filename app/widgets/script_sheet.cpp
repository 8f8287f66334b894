/*
 * Builds the script editing dialog and turns its outcome into an awaitable answer. The buttons
 * store or withhold the answer and then close the dialog; the static opener waits for that close,
 * reads the answer and disposes of the dialog. An unset answer means the user backed out, while a
 * set but empty one means the script is to be cleared, so callers must keep the two apart.
 */
#include "app/widgets/script_sheet.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "app/widgets/dialog_style.h"

ScriptSheet::ScriptSheet(const QString& initialText, bool showClear, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("scriptSheet"));
    setWindowTitle(tr("Script"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    auto* title = new QLabel(tr("Script"), this);
    QFont tf = title->font();
    tf.setPointSize(16);
    tf.setBold(true);
    title->setFont(tf);
    column->addWidget(title);
    field_ = new QPlainTextEdit(this);
    field_->setObjectName(QStringLiteral("scriptField"));
    field_->setPlaceholderText(tr("Paste or type your script here…"));
    field_->setPlainText(initialText);
    field_->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid palette(mid); border-radius: 10px; padding: 6px; }"));
    const int line = QFontMetrics(field_->font()).lineSpacing();
    // The field stays between four and eight text lines high, plus 20 pixels: a line spacing of 16
    // gives 84 to 148. Longer scripts scroll.
    field_->setMinimumHeight(4 * line + 20);
    field_->setMaximumHeight(8 * line + 20);
    // Installed before the setFocus at the end of the constructor, so the filter can't miss the
    // first focus.
    field_->installEventFilter(this);
    column->addWidget(field_);
    auto* buttons = new QHBoxLayout;
    if (showClear) {
        clear_ = new QPushButton(tr("Clear"), this);
        clear_->setObjectName(QStringLiteral("scriptClear"));
        DialogStyle::makeText(clear_);
        connect(clear_, &QPushButton::clicked, this, [this] {
            // The answer is set before accept(), because closing emits finished and the waiting
            // coroutine reads the answer after that.
            answer_ = QString();
            accept();
        });
        buttons->addWidget(clear_);
    }
    buttons->addStretch(1);
    cancel_ = new QPushButton(tr("Cancel"), this);
    DialogStyle::makeText(cancel_);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    save_ = new QPushButton(tr("Save"), this);
    save_->setObjectName(QStringLiteral("scriptSave"));
    DialogStyle::makeFilled(save_);
    connect(save_, &QPushButton::clicked, this, [this] {
        answer_ = field_->toPlainText();
        accept();
    });
    for (QPushButton* b : {cancel_, save_})
        b->setAutoDefault(false);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    column->addLayout(buttons);
    resize(560, sizeHint().height());
    field_->setFocus();
}

bool ScriptSheet::eventFilter(QObject* watched, QEvent* event)
{
    // The flag limits this to the first focus. Coming back to the field later must keep the user's
    // cursor and selection, or the next key would wipe the text.
    if (watched == field_ && event->type() == QEvent::FocusIn && !selectedOnce_) {
        selectedOnce_ = true;
        // After the focus change itself, which may place the cursor.
        QPointer<QPlainTextEdit> field(field_);
        QTimer::singleShot(0, field_, [field] {
            if (field)
                field->selectAll();
        });
        field_->selectAll();
    }
    return QDialog::eventFilter(watched, event);
}

QCoro::Task<std::optional<QString>> ScriptSheet::open(QWidget* context, QString initialText, bool showClear)
{
    QPointer<ScriptSheet> sheet = new ScriptSheet(initialText, showClear, context ? context->window() : nullptr);
    // Qualified because the static open of this class hides the one of QDialog, which shows the
    // dialog without blocking.
    sheet->QDialog::open();
    sheet->field()->setFocus();
    co_await qCoro(sheet.data(), &QDialog::finished);
    // The parent window may have deleted the sheet during the wait; that counts as no answer.
    std::optional<QString> answer = sheet ? sheet->answer() : std::nullopt;
    // Deletion is deferred because the coroutine can resume inside the sheet's own finished
    // signal, where a direct delete would destroy the sender in mid-emission.
    if (sheet)
        sheet->deleteLater();
    co_return answer;
}
