/*
 * Shows a guest's title line in one clickable row and lets the operator replace it. A left click
 * runs edit(), which awaits the replaceable prompt, puts the reply through LiveTextSource, redraws
 * the words and hands them to the store callback with the slot id. The row keeps its own copy of
 * the words, so the display does not wait for the store. The prompt can outlast the row, so edit()
 * looks at a guarded pointer before it touches a member again.
 */
#include "app/screens/live_studio/texts/live_guest_designation_row.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/texts/live_text_source.h"
#include "app/widgets/desk/zq_button.h"

#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

LiveGuestDesignationRow::LiveGuestDesignationRow(QString slotId, QString designation, Store store, QWidget* parent)
    : QWidget(parent)
    , prompt(&LiveGuestDesignationRow::promptDesignation)
    , slotId_(std::move(slotId))
    , designation_(std::move(designation))
    , store_(std::move(store))
{
    setObjectName(QStringLiteral("liveGuestDesignationRow"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(6);
    auto* badge = new QLabel(QStringLiteral("🏷"), this);
    row->addWidget(badge);
    words_ = new QLabel(this);
    words_->setObjectName(QStringLiteral("liveGuestDesignationWords"));
    words_->setTextFormat(Qt::PlainText);
    // Ignoring the label's width hint keeps a long title from widening the card; showWords()
    // shortens the words to the width the layout gives.
    words_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(words_, 1);
    row->addWidget(new QLabel(QStringLiteral("✎"), this));
    showWords();
}

void LiveGuestDesignationRow::showWords()
{
    const bool blank = designation_.trimmed().isEmpty();
    const ZqColors& c = ZqColors::of(this);
    words_->setStyleSheet(QStringLiteral("color:%1;").arg(QColor::fromRgba(blank ? c.textMuted : c.text).name(QColor::HexArgb)));
    // The elision depends on the label's width, so resizeEvent() runs this again. A label narrower
    // than 40 pixels is elided as if it were 40 wide; the tooltip keeps the full words.
    words_->setText(QFontMetrics(words_->font()).elidedText(shownText(), Qt::ElideRight, std::max(40, words_->width())));
    words_->setToolTip(shownText());
}

void LiveGuestDesignationRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    showWords();
}

QString LiveGuestDesignationRow::shownText() const
{
    return designation_.trimmed().isEmpty() ? tr("Add designation") : designation_;
}

void LiveGuestDesignationRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // A QCoro task starts at once and goes on after its handle is dropped, so the handler
        // returns at the first wait instead of blocking.
        auto editing = edit();
        Q_UNUSED(editing);
    }
    QWidget::mouseReleaseEvent(event);
}

QCoro::Task<void> LiveGuestDesignationRow::edit()
{
    QPointer<LiveGuestDesignationRow> self(this);
    if (!prompt)
        co_return;
    auto asking = prompt(this, designation_);
    const std::optional<QString> typed = co_await asking;
    // No value means cancelled and leaves the old words. An empty reply is a value: it clears the
    // title and the row offers "Add designation" again.
    if (!self || !typed)
        co_return;
    designation_ = LiveTextSource::designation(*typed);
    showWords();
    if (store_)
        store_(slotId_, designation_);
}

QCoro::Task<std::optional<QString>> LiveGuestDesignationRow::promptDesignation(QWidget* context, QString current)
{
    QPointer<QDialog> dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("liveGuestDesignationPrompt"));
    dialog->setWindowTitle(tr("Designation"));
    auto* column = new QVBoxLayout(dialog);
    auto* title = new QLabel(tr("Designation"), dialog);
    title->setStyleSheet(QStringLiteral("font-weight:700;"));
    column->addWidget(title);
    auto* field = new QLineEdit(current, dialog);
    field->setPlaceholderText(tr("e.g. Political analyst"));
    field->setMaxLength(LiveTextSource::kDesignationChars);
    column->addWidget(field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new ZqButton(tr("Cancel"), dialog);
    auto* save = new ZqButton(tr("Save"), dialog);
    save->setPrimary(true);
    QObject::connect(cancel, &ZqButton::clicked, dialog, &QDialog::reject);
    QObject::connect(save, &ZqButton::clicked, dialog, &QDialog::accept);
    QObject::connect(field, &QLineEdit::returnPressed, dialog, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    dialog->setMinimumWidth(320);
    dialog->open();
    // Deleted after the wait, never on close.
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    // The field is a child of the dialog, so it may be read only while the dialog exists, and
    // before its deletion is queued.
    const QString typed = dialog ? field->text() : QString();
    if (dialog)
        dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return typed;
}
