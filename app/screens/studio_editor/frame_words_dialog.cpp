/*
 * Builds a one-field form and leaves the answer in the field: the dialog's result code says
 * whether it was accepted, and words() then gives the text.
 */
#include "app/screens/studio_editor/frame_words_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FrameWordsDialog::FrameWordsDialog(const QString& words, QWidget* parent)
    : QDialog(parent)
    , field_(new QLineEdit(words, this))
{
    setWindowTitle(QStringLiteral("Text"));
    setObjectName(QStringLiteral("frameWordsDialog"));
    auto* col = new QVBoxLayout(this);
    // The title inside the dialog as well, as the app's other dialogs show theirs: a
    // window without a frame has no title bar.
    auto* title = new QLabel(QStringLiteral("<b>Text</b>"), this);
    title->setObjectName(QStringLiteral("frameWordsTitle"));
    col->addWidget(title);
    field_->setPlaceholderText(QStringLiteral("What should it say?"));
    field_->setMinimumWidth(320);
    col->addWidget(field_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* done = buttons->addButton(QStringLiteral("Done"), QDialogButtonBox::AcceptRole);
    done->setDefault(true);
    col->addWidget(buttons);
    // The box only reports which role was clicked; these connections are what close the dialog
    // with the matching result.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(field_, &QLineEdit::returnPressed, this, &QDialog::accept);
    field_->setFocus();
}

// Reads the field as it stands, so after Cancel it still returns the edited text. Check the result
// code before using it.
QString FrameWordsDialog::words() const
{
    return field_->text();
}
