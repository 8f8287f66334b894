/*
 * Shows who was called and asks whether to save a follow-up note. The constructor builds the
 * window: callLogLine adds one row per detail, and the two buttons end the dialog through reject
 * and accept. The static ask runs the whole round: it creates the dialog, suspends until runDialog
 * yields the result code, releases the dialog and turns the code into true or false. Nothing is
 * saved here; acting on the answer is left to the caller.
 */
#include "app/screens/admin_panel/call_log_dialog.h"

#include <qcoro/qcorotask.h>

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/dialog_run.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/themed_style.h"

namespace {
const QColor kCallLogGreen(0x2e, 0x7d, 0x32);
const QColor kCallLogMuted(0x75, 0x75, 0x75);

// An icon and one line of text cut with an ellipsis when too long.
void callLogLine(QWidget* box, QVBoxLayout* column, const QString& glyph, const QString& text, const char* name, bool bold, bool figures)
{
    auto* row = new QHBoxLayout();
    auto* icon = new QLabel(box);
    icon->setPixmap(GlyphIcons::pixmapOf(glyph, 16, kCallLogMuted));
    row->addWidget(icon);
    auto* label = new QLabel(box);
    label->setObjectName(QLatin1String(name));
    // Plain text, so a name with angle brackets shows as typed and is not read as markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(bold);
    if (figures) {
        // Figures of equal width, so a number reads in columns.
        font.setFamily(QStringLiteral("DejaVu Sans Mono"));
        font.setStyleHint(QFont::Monospace);
    }
    label->setFont(font);
    label->setMinimumWidth(80);
    label->setMaximumWidth(300);
    // The cut is measured with the label's own font, which is why the font is set before this
    // line: a bold name fills the 300 pixels with fewer letters than a regular one. The tool tip
    // keeps the uncut text.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, 300));
    label->setToolTip(text);
    row->addWidget(label, 1);
    column->addLayout(row);
}
} // namespace

CallLogDialog::CallLogDialog(QWidget* parent, const QString& name, const QString& email, const QString& phone) : QDialog(parent)
{
    setObjectName(QStringLiteral("callLogDialog"));
    setWindowTitle(QStringLiteral("Log this call?"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 14);
    column->setSpacing(10);
    auto* head = new QHBoxLayout();
    auto* icon = new QLabel(this);
    icon->setPixmap(GlyphIcons::pixmapOf(QStringLiteral("☎"), 22, kCallLogGreen));
    head->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Log this call?"), this);
    DialogStyle::makeTitle(title);
    head->addWidget(title, 1);
    column->addLayout(head);

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("callLogBox"));
    ThemedStyle::set(box, QStringLiteral("#callLogBox { border: 1px solid #cfd8dc; border-radius: 8px; }"));
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(12, 10, 12, 10);
    callLogLine(box, lines, QStringLiteral("👤"), name.isEmpty() ? QStringLiteral("Unknown user") : name, "callLogName", true, false);
    callLogLine(box, lines, QStringLiteral("☎"), phone, "callLogPhone", false, true);
    // Only the e-mail row is dropped when empty. An empty name becomes "Unknown user", and the
    // phone row is added as passed.
    if (!email.isEmpty())
        callLogLine(box, lines, QStringLiteral("✉"), email, "callLogEmail", false, false);
    column->addWidget(box);
    column->addWidget(new QLabel(QStringLiteral("Save a follow-up note for this call?"), this));

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* skip = new QPushButton(QStringLiteral("Skip"), this);
    skip->setObjectName(QStringLiteral("callLogSkip"));
    DialogStyle::makeText(skip);
    connect(skip, &QPushButton::clicked, this, &QDialog::reject);
    auto* add = new QPushButton(QStringLiteral("Add Follow-up"), this);
    add->setObjectName(QStringLiteral("callLogAdd"));
    DialogStyle::makeFilled(add);
    add->setIcon(GlyphIcons::roleIcon(QStringLiteral("📝"), 14, &ThemeColors::onPrimary));
    connect(add, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(skip);
    buttons->addWidget(add);
    column->addLayout(buttons);
}

// The texts are taken by value because the coroutine may outlive the caller's strings.
QCoro::Task<bool> CallLogDialog::ask(QWidget* parent, QString name, QString email, QString phone)
{
    // The parent may be destroyed during the wait and take its child dialog along; the guarded
    // pointer then turns null and the release below is skipped.
    QPointer<CallLogDialog> dialog = new CallLogDialog(parent, name, email, phone);
    auto showing = runDialog(dialog);
    const int result = co_await showing;
    if (dialog)
        dialog->deleteLater();
    co_return result == QDialog::Accepted;
}
