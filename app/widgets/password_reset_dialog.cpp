/*
 * Builds the form once in the constructor; afterwards the field's text and `obscured_` are the
 * state that user actions change. `ask` runs the whole exchange: it creates the dialog, awaits its
 * result and hands back `chosen_`. The main button goes to `submit`, which fills `chosen_` before
 * it closes the dialog, so `ask` finds the checked text there. The eye button flips `obscured_`,
 * and `showObscured` brings the field and the button into line with it.
 */
#include "app/widgets/password_reset_dialog.h"

#include "app/config/app_theme.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/dialog_run.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/notice.h"
#include "app/widgets/password_generator.h"
#include "app/widgets/screen_icons.h"
#include "app/widgets/themed_style.h"

namespace {
// An empty `glyph` leaves the button without an icon, for a caller that sets one itself, as the
// eye button does through showObscured().
QToolButton* resetDialogIconButton(QWidget* parent, const QString& glyph, const QString& tip, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    if (!glyph.isEmpty())
        b->setIcon(GlyphIcons::themedIcon(glyph, 18, QColor(0x61, 0x61, 0x61)));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}
} // namespace

PasswordResetDialog::PasswordResetDialog(QWidget* parent, const Texts& texts) : QDialog(parent)
{
    setObjectName(QStringLiteral("passwordResetDialog"));
    setWindowTitle(QStringLiteral("Reset Password"));
    setMaximumWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 14);
    column->setSpacing(8);

    auto* head = new QHBoxLayout();
    auto* icon = new QLabel(this);
    icon->setPixmap(GlyphIcons::pixmapOf(QStringLiteral("🔒"), 22, DialogStyle::primary(this)));
    head->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Reset Password"), this);
    DialogStyle::makeTitle(title);
    head->addWidget(title, 1);
    column->addLayout(head);
    // The name goes into the sentence unescaped, so the label is set to plain text below: a name
    // holding "<b>" appears with those characters instead of turning bold.
    auto* lead = new QLabel(QStringLiteral("Set a new password for %1").arg(texts.name), this);
    lead->setObjectName(QStringLiteral("passwordResetLead"));
    lead->setTextFormat(Qt::PlainText);
    lead->setWordWrap(true);
    column->addWidget(lead);

    auto* label = new QLabel(QStringLiteral("New Password"), this);
    ThemedStyle::set(label, QStringLiteral("color: @onSurfaceVariant; font-size: 12px;"));
    column->addWidget(label);
    auto* fieldRow = new QHBoxLayout();
    fieldRow->setSpacing(2);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("passwordResetField"));
    field_->setMinimumWidth(220);
    fieldRow->addWidget(field_, 1);
    generate_ = resetDialogIconButton(this, QStringLiteral("⚄"), QStringLiteral("Generate random"), "passwordResetGenerate");
    // No glyph here: the icon depends on `obscured_`, and the showObscured() call at the end of
    // the constructor sets it.
    eye_ = resetDialogIconButton(this, QString(), QStringLiteral("Show"), "passwordResetEye");
    fieldRow->addWidget(generate_);
    fieldRow->addWidget(eye_);
    column->addLayout(fieldRow);
    auto* fieldNote = new QLabel(texts.fieldNote, this);
    fieldNote->setWordWrap(true);
    ThemedStyle::set(fieldNote, QStringLiteral("color: @onSurfaceVariant; font-size: 11px;"));
    column->addWidget(fieldNote);

    auto* info = new QFrame(this);
    info->setObjectName(QStringLiteral("passwordResetInfo"));
    ThemedStyle::set(info, QStringLiteral("#passwordResetInfo { background: #e3f2fd; border-radius: 8px; }"
                                       " QLabel { color: #0d47a1; font-size: 12px; }"));
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(10, 8, 10, 8);
    auto* infoIcon = new QLabel(info);
    infoIcon->setPixmap(GlyphIcons::pixmapOf(QStringLiteral("ⓘ"), 16, AppTheme::ink(QColor(0x15, 0x65, 0xc0))));
    infoRow->addWidget(infoIcon, 0, Qt::AlignTop);
    auto* infoText = new QLabel(texts.infoNote, info);
    infoText->setWordWrap(true);
    infoRow->addWidget(infoText, 1);
    column->addWidget(info);

    // The returned button is the main one. Its click is rewired below, from accept to submit; with
    // both connected, a password that is too short would still close the dialog.
    QPushButton* set = DialogStyle::addCancelAndMain(this, column, QStringLiteral("Set Password"));
    set->setObjectName(QStringLiteral("passwordResetSet"));
    // The role's colour in whichever theme is in force (themedIcon would ink the dark
    // theme's onPrimary once more, 1.2:1 on the dark primary).
    set->setIcon(GlyphIcons::roleIcon(QStringLiteral("✔"), 14, &ThemeColors::onPrimary));
    // The check comes before the dialog may close.
    disconnect(set, &QPushButton::clicked, this, &QDialog::accept);
    connect(set, &QPushButton::clicked, this, &PasswordResetDialog::submit);
    // Replaces whatever was typed. A generated password has ten characters without blanks, so it
    // passes the check in submit() unchanged. `obscured_` is left alone: a hidden field stays
    // hidden until the eye is clicked.
    connect(generate_, &QToolButton::clicked, this, [this] {
        field_->setText(PasswordGenerator::generate());
        field_->setCursorPosition(int(field_->text().size()));
    });
    connect(eye_, &QToolButton::clicked, this, [this] {
        obscured_ = !obscured_;
        showObscured();
    });
    // Has to run after `field_` and `eye_` exist, since it uses both; it gives them their first
    // state from the default `obscured_ = true`.
    showObscured();
    field_->setFocus();
}

// Everything the eye affects is set here from `obscured_`, so the flag must be changed before the
// call. The tooltip and the icon name what the next click will do, while the echo mode is the
// present state.
void PasswordResetDialog::showObscured()
{
    field_->setEchoMode(obscured_ ? QLineEdit::Password : QLineEdit::Normal);
    eye_->setToolTip(obscured_ ? QStringLiteral("Show") : QStringLiteral("Hide"));
    // An open eye offers to show the hidden text, a struck-through eye to hide it again.
    eye_->setIcon(ScreenIcons::themed(obscured_ ? ScreenIcons::eye : ScreenIcons::eyeOff, &ThemeColors::onSurfaceVariant));
}

void PasswordResetDialog::submit()
{
    // Blanks at the ends are dropped before counting: "  abc12 " has eight characters as typed but
    // five here and is refused, while " abc123 " passes and is kept as "abc123". Blanks inside the
    // text count and stay.
    const QString trimmed = field_->text().trimmed();
    if (trimmed.size() < kMinLength) {
        Notice::showError(this, QStringLiteral("Password must be at least 6 characters"), 4000);
        return;
    }
    // Stored before accept(), because accepting ends the wait in ask(), which then reads
    // `chosen_`.
    chosen_ = trimmed;
    accept();
}

// `texts` is taken by value so that the coroutine holds its own copy. The QPointer is needed
// because the parent may delete the dialog during the wait; the pointer then turns null and the
// answer is none.
QCoro::Task<std::optional<QString>> PasswordResetDialog::ask(QWidget* parent, Texts texts)
{
    QPointer<PasswordResetDialog> dialog = new PasswordResetDialog(parent, texts);
    auto showing = runDialog(dialog);
    const int result = co_await showing;
    if (!dialog)
        co_return std::nullopt;
    // Stays empty for any result but Accepted. The password is copied out before the dialog is
    // handed to deleteLater(), so the answer does not depend on the dialog's lifetime.
    std::optional<QString> out;
    if (result == QDialog::Accepted)
        out = dialog->chosen_;
    dialog->deleteLater();
    co_return out;
}
