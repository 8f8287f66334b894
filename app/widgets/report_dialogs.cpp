/*
 * Supplies the default answers of the dialog seam and builds the two dialogs behind them. seam()
 * hands out one shared, mutable table of functions, so a function assigned there is what later
 * callers run, until reset() puts the defaults back. The default choice and form functions build a
 * dialog, centre it, run it modally and turn its result code or field texts into the return value.
 * Builders and readers are tied together by result codes and object names, so both sides must
 * change together.
 */
#include "app/widgets/report_dialogs.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <memory>

#include "app/models/video_file_item.h"
#include "app/utils/clipboard_url.h"
#include "app/widgets/unified_picker_sheet.h"

#include "app/widgets/dialog_style.h"
#include "app/widgets/themed_style.h"

namespace {

// Moves the dialog so that its centre lies on the centre of the parent's top-level window. With
// that centre at (800, 500), a 420 x 200 dialog goes to (590, 400). Without a parent the position
// is left to Qt and the window system.
void reportDialogCentre(QDialog* dialog, QWidget* parent)
{
    // Sizes the dialog to its contents first, because the move below depends on its final width
    // and height.
    dialog->adjustSize();
    if (QWidget* over = parent ? parent->window() : nullptr)
        dialog->move(over->geometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

// Adds one button to the row and returns it, so that the caller can name and connect it. `red`
// counts only together with `filled`; a text button ignores it.
QPushButton* reportDialogButton(QDialog* dialog, QHBoxLayout* row, const QString& text, bool filled, bool red)
{
    auto* b = new QPushButton(text, dialog);
    if (filled) {
        DialogStyle::makeFilled(b);
        // The theme's error colours: white words on the old fixed red read 4.2:1.
        if (red)
            ThemedStyle::set(b, QStringLiteral("QPushButton{background:@error;color:@onError;border:none;border-radius:8px;"
                                               "padding:8px 16px;font-weight:600;}"));
    } else {
        DialogStyle::makeText(b);
    }
    row->addWidget(b);
    return b;
}

// Undoes the coding of buildChoice(): code 0 (the first button, Escape or closing the window)
// becomes -1, and a code of 2 or more becomes the index one below it. Pressing the third button
// ends with code 3 and returns 2.
int reportDefaultChoose(QWidget* parent, const ReportChoice& choice)
{
    // The unique_ptr deletes the dialog on return even though it has a parent; otherwise each
    // question would leave a hidden child behind until the parent goes.
    std::unique_ptr<QDialog> dialog(ReportDialogs::buildChoice(parent, choice));
    reportDialogCentre(dialog.get(), parent);
    const int code = dialog->exec();
    return code >= 1 ? code - 1 : -1;
}

// Reads the fields after exec() has returned, while the dialog still exists. The list has one
// entry for each form field, in the same order, so callers can index it by field.
std::optional<QStringList> reportDefaultForm(QWidget* parent, const ReportForm& form)
{
    std::unique_ptr<QDialog> dialog(ReportDialogs::buildForm(parent, form));
    reportDialogCentre(dialog.get(), parent);
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    QStringList texts;
    for (std::size_t i = 0; i < form.fields.size(); ++i) {
        QWidget* field = dialog->findChild<QWidget*>(QStringLiteral("reportField%1").arg(i));
        // The widget type follows from the field's line count in buildForm(). A field that is not
        // found still adds an empty text, which keeps the later indices in place.
        if (auto* line = qobject_cast<QLineEdit*>(field))
            texts << line->text();
        else if (auto* box = qobject_cast<QPlainTextEdit*>(field))
            texts << box->toPlainText();
        else
            texts << QString();
    }
    return texts;
}

ReportDialogs reportDefaultDialogs()
{
    ReportDialogs d;
    d.choose = reportDefaultChoose;
    d.form = reportDefaultForm;
    d.pickFolder = [](QWidget* parent, const QString& title) { return QFileDialog::getExistingDirectory(parent, title); };
    d.pickFiles = [](QWidget* parent, const QString& title, const QString& filter) {
        return QFileDialog::getOpenFileNames(parent, title, QString(), filter);
    };
    d.saveFile = [](QWidget* parent, const QString& title, const QString& suggestion) {
        return QFileDialog::getSaveFileName(parent, title, suggestion);
    };
    d.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    d.clipboardUrl = [] { return ::clipboardUrl(); };
    d.pickMedia = [](QWidget* parent) -> QCoro::Task<std::vector<VideoFileItem>> {
        // The callback and this coroutine share the vector, so it stays valid for whichever of
        // them lives longer. It stays empty when the callback does not run, and that is the answer
        // for a cancelled picker.
        auto picked = std::make_shared<std::vector<VideoFileItem>>();
        auto opening = UnifiedPickerSheet::open(parent, PickerMode::media, true,
                                                [picked](std::vector<VideoFileItem> items) { *picked = std::move(items); });
        co_await opening;
        co_return std::move(*picked);
    };
    return d;
}

} // namespace

ReportDialogs& ReportDialogs::seam()
{
    // Built on first use. Callers get a reference to this one object, and reset() assigns into it,
    // so references taken earlier stay valid and see the new functions.
    static ReportDialogs s = reportDefaultDialogs();
    return s;
}

void ReportDialogs::reset() { seam() = reportDefaultDialogs(); }

// Builds the dialog without showing it. The parent, when there is one, owns it; without a parent
// the caller must delete it.
QDialog* ReportDialogs::buildChoice(QWidget* parent, const ReportChoice& choice)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("reportChoiceDialog"));
    dialog->setWindowTitle(choice.title);
    dialog->setMinimumWidth(420);
    auto* v = new QVBoxLayout(dialog);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(12);
    auto* head = new QHBoxLayout;
    if (choice.warning) {
        auto* mark = new QLabel(QStringLiteral("⚠"), dialog);
        mark->setStyleSheet(QStringLiteral("color:#EF6C00;font-size:28px;"));
        head->addWidget(mark);
    }
    auto* title = new QLabel(choice.title, dialog);
    DialogStyle::makeTitle(title);
    head->addWidget(title, 1);
    v->addLayout(head);
    if (!choice.text.isEmpty()) {
        auto* text = new QLabel(choice.text, dialog);
        text->setObjectName(QStringLiteral("reportChoiceText"));
        text->setWordWrap(true);
        text->setMaximumWidth(520);
        v->addWidget(text);
    }
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // With `filled` at -1 no index matches, so each button is drawn as text and `destructive` has
    // no effect.
    for (int i = 0; i < choice.buttons.size(); ++i) {
        QPushButton* b = reportDialogButton(dialog, row, choice.buttons[i], i == choice.filled,
                                            i == choice.filled && choice.destructive);
        b->setObjectName(QStringLiteral("reportChoice%1").arg(i));
        // The first button ends with 0, the same code as a rejected dialog, so it means dismissal.
        // Button i after it ends with i + 1, so the second button gives 2; code 1 is not used by a
        // button.
        QObject::connect(b, &QPushButton::clicked, dialog, [dialog, i] { dialog->done(i == 0 ? 0 : i + 1); });
    }
    v->addLayout(row);
    return dialog;
}

// Builds the form without showing it, owned like the dialog of buildChoice(). The default form
// function finds the inputs again by their object names.
QDialog* ReportDialogs::buildForm(QWidget* parent, const ReportForm& form)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("reportFormDialog"));
    dialog->setWindowTitle(form.title);
    dialog->setMinimumWidth(460);
    auto* v = new QVBoxLayout(dialog);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(8);
    auto* title = new QLabel(form.title, dialog);
    DialogStyle::makeTitle(title);
    v->addWidget(title);
    if (!form.text.isEmpty()) {
        auto* text = new QLabel(form.text, dialog);
        text->setWordWrap(true);
        text->setMaximumWidth(520);
        v->addWidget(text);
    }
    if (!form.chips.isEmpty()) {
        auto* chips = new QHBoxLayout;
        for (const QString& chip : form.chips) {
            auto* b = new QPushButton(chip, dialog);
            b->setObjectName(QStringLiteral("reportChip"));
            b->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #9E9E9E;border-radius:14px;padding:4px 14px;}"));
            QObject::connect(b, &QPushButton::clicked, dialog, [dialog, chip] {
                // The first field is looked up at the click, because the fields are created after
                // the chips. When that field is a multi-line box or there is none, the chip only
                // confirms.
                if (auto* first = dialog->findChild<QLineEdit*>(QStringLiteral("reportField0"))) {
                    QString n = chip;
                    // Keeps just the digits, so a chip "24h" fills in "24". The text must be set
                    // before accept(), which ends exec() and lets the fields be read.
                    n.remove(QRegularExpression(QStringLiteral("[^0-9]")));
                    first->setText(n);
                }
                dialog->accept();
            });
            chips->addWidget(b);
        }
        chips->addStretch(1);
        v->addLayout(chips);
    }
    for (std::size_t i = 0; i < form.fields.size(); ++i) {
        const ReportField& f = form.fields[i];
        auto* label = new QLabel(f.label, dialog);
        v->addWidget(label);
        const QString name = QStringLiteral("reportField%1").arg(i);
        // Zero and negative line counts also give a single-line input.
        if (f.lines <= 1) {
            auto* line = new QLineEdit(f.text, dialog);
            line->setObjectName(name);
            line->setPlaceholderText(f.hint);
            if (f.url)
                line->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
            v->addWidget(line);
        } else {
            auto* box = new QPlainTextEdit(f.text, dialog);
            box->setObjectName(name);
            box->setPlaceholderText(f.hint);
            // Tab moves on to the next field instead of typing a tab character into the box.
            box->setTabChangesFocus(true);
            // The height follows the font: 3 lines at a spacing of 17 px give 3 * 17 + 16 = 67 px.
            // Longer text scrolls inside the box.
            box->setFixedHeight(box->fontMetrics().lineSpacing() * f.lines + 16);
            v->addWidget(box);
        }
    }
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton* cancel = reportDialogButton(dialog, row, QStringLiteral("Cancel"), false, false);
    QPushButton* ok = reportDialogButton(dialog, row, form.confirm, true, form.destructive);
    ok->setObjectName(QStringLiteral("reportFormConfirm"));
    // Enter in a single-line field then confirms the form.
    ok->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    v->addSpacing(8);
    v->addLayout(row);
    return dialog;
}
