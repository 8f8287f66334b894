/*
 * Builds a modal window that shows a log as read-only text and tells its opener how it was closed.
 * The constructor lays out either the text with a copy button, or a single line saying there is
 * nothing to show. run() creates the window, opens it without blocking and suspends until
 * QDialog::finished, whose code becomes the returned bool. The window is owned by the coroutine
 * and goes away when run() ends.
 */
#include "app/screens/upload_log_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <memory>

#include "app/widgets/dialog_style.h"
#include "app/widgets/glyph_icons.h"

namespace {
// Passed to done() and compared in run(). It must differ from QDialog::Rejected (0) and
// QDialog::Accepted (1), so that "Close" or Escape yields false.
constexpr int kUploadLogCopied = 2;
}

UploadLogDialog::UploadLogDialog(QString log, QWidget* parent) : QDialog(parent), log_(std::move(log))
{
    setObjectName(QStringLiteral("uploadLogDialog"));
    setWindowTitle(tr("Upload log"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 14);
    auto* title = new QLabel(tr("Upload log"), this);
    DialogStyle::makeTitle(title, 18);
    column->addWidget(title);
    if (log_.isEmpty()) {
        auto* none = new QLabel(tr("No upload log for this project yet."), this);
        none->setObjectName(QStringLiteral("uploadLogEmpty"));
        column->addWidget(none);
    } else {
        text_ = new QTextEdit(this);
        text_->setObjectName(QStringLiteral("uploadLogText"));
        text_->setReadOnly(true);
        text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        text_->setLineWrapMode(QTextEdit::NoWrap);
        QFont f = text_->font();
        // Points for 96 dpi: 12.5 * 0.75 = 9.375 pt, which is 12.5 px there.
        f.setPointSizeF(12.5 * 0.75); // 12.5 px
        f.setStyleHint(QFont::Monospace);
        text_->setFont(f);
        text_->setPlainText(log_);
        // The spacing is a format of the text blocks, so it is merged after setPlainText() has
        // created them; set earlier, it would be lost with the old content.
        QTextCursor all(text_->document());
        all.select(QTextCursor::Document);
        QTextBlockFormat spacing;
        spacing.setLineHeight(140, QTextBlockFormat::ProportionalHeight);
        all.mergeBlockFormat(spacing);
        column->addWidget(text_, 1);
        // As wide as the screen allows, for long lines.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            resize(std::min(900, screen->availableGeometry().width() - 80),
                   std::min(560, screen->availableGeometry().height() - 80));
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (!log_.isEmpty()) {
        copy_ = new QPushButton(QIcon(GlyphIcons::pixmap(GlyphIcons::Link, 16, DialogStyle::primary(this))),
                                tr("Copy"), this);
        copy_->setObjectName(QStringLiteral("uploadLogCopy"));
        copy_->setAutoDefault(false);
        DialogStyle::makeText(copy_);
        connect(copy_, &QPushButton::clicked, this, [this] {
            QGuiApplication::clipboard()->setText(log_);
            done(kUploadLogCopied);
        });
        buttons->addWidget(copy_);
    }
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("uploadLogClose"));
    close->setAutoDefault(false);
    DialogStyle::makeText(close);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    column->addLayout(buttons);
}

QCoro::Task<bool> UploadLogDialog::run(QWidget* parent, QString log)
{
    // Made without a parent, so the unique_ptr is the one owner. A parentless window inherits no
    // style sheet, which is why the one of the parent's window is copied over.
    auto dialog = std::make_unique<UploadLogDialog>(std::move(log));
    if (parent)
        dialog->setStyleSheet(parent->window()->styleSheet());
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    co_return result == kUploadLogCopied;
}
