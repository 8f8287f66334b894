/*
 * Builds a modal window that states a problem, lets its technical details be unfolded and copied,
 * and can run one repair action. The constructor creates the optional widgets only when their data
 * was given, so their pointers stay null otherwise, and fitContent() sizes the window to the
 * result. The static show() is the awaitable entry: it opens the dialog and resumes its caller
 * once the dialog has finished. A click on the fix button goes to startFix(), which locks Close
 * and the fix button through setFixing(), awaits the action, then either closes the dialog or
 * shows the failure line and unlocks them.
 */
#include "app/widgets/app_problem_dialog.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "app/utils/font_sizes.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/notice.h"
#include "app/widgets/painted_icons.h"
#include "app/widgets/spinner.h"

namespace {
// Widest the text column may get, in pixels. The window's minimum width adds the two side margins
// of 24, which makes 488.
constexpr int kContentWidth = 440;
}

QString AppProblemDialog::fixFailureText()
{
    return QStringLiteral("Could not fix it automatically. Please contact support and send a screenshot of this window.");
}

AppProblemDialog::AppProblemDialog(Options options, QWidget* parent)
    : QDialog(parent)
    , options_(std::move(options))
{
    setObjectName(QStringLiteral("appProblemDialog"));
    setWindowTitle(options_.title);
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 22, 24, 16);
    outer->setSpacing(14);

    auto* header = new QVBoxLayout;
    header->setSpacing(10);
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("problemIcon"));
    icon->setPixmap(PaintedIcons::warningTriangle(40, DialogStyle::warning()));
    icon->setAlignment(Qt::AlignHCenter);
    header->addWidget(icon);
    auto* title = new QLabel(options_.title);
    title->setObjectName(QStringLiteral("problemTitle"));
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    QFont tf = title->font();
    tf = FontSizes::scaled(tf, 1.35);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    header->addWidget(title);
    outer->addLayout(header);

    // The content scrolls when it is taller than the window.
    auto* scroll = scroll_ = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = content_ = new QWidget;
    content->setMaximumWidth(kContentWidth);
    content->setMinimumWidth(320);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* message = new QLabel(options_.message);
    message->setObjectName(QStringLiteral("problemMessage"));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(message);

    if (options_.code) {
        auto* code = new QLabel(QStringLiteral("Code: ") + *options_.code);
        code->setObjectName(QStringLiteral("problemCode"));
        QFont cf = code->font();
        cf = FontSizes::scaled(cf, 0.9);
        cf.setWeight(QFont::DemiBold);
        code->setFont(cf);
        code->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(code);
    }

    // Created empty and hidden, so that startFix() can fill it later without touching the layout.
    failureLabel_ = new QLabel;
    failureLabel_->setObjectName(QStringLiteral("problemFixFailure"));
    failureLabel_->setWordWrap(true);
    failureLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(DialogStyle::error(this).name()));
    failureLabel_->hide();
    column->addWidget(failureLabel_);

    // An empty string counts as no details. The toggle, the box and the Copy button are then not
    // created, and their pointers stay null.
    const bool hasDetails = options_.details && !options_.details->isEmpty();
    if (hasDetails) {
        detailsButton_ = new QPushButton(QStringLiteral("Show details"));
        detailsButton_->setObjectName(QStringLiteral("problemDetailsToggle"));
        DialogStyle::makeText(detailsButton_);
        QFont df = detailsButton_->font();
        df = FontSizes::scaled(df, 0.9);
        detailsButton_->setFont(df);
        auto* row = new QHBoxLayout;
        row->addWidget(detailsButton_);
        row->addStretch(1);
        column->addLayout(row);
        connect(detailsButton_, &QPushButton::clicked, this, &AppProblemDialog::toggleDetails);

        detailsBox_ = new QPlainTextEdit(*options_.details);
        detailsBox_->setObjectName(QStringLiteral("problemDetails"));
        detailsBox_->setReadOnly(true);
        detailsBox_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(11);
        detailsBox_->setFont(mono);
        detailsBox_->setFrameShape(QFrame::NoFrame);
        detailsBox_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border-radius: 6px; padding: 6px; }")
                                       .arg(DialogStyle::shade(this).name()));
        // As tall as its lines, between about four and twelve of them.
        const int lines = int(options_.details->count(QLatin1Char('\n'))) + 2;
        // Newlines plus two leaves one spare line. Five lines hold four newlines, so 6 * 15 + 16 =
        // 106 pixels; a single line gives 46 and is raised to 64; eleven newlines give 211 and are
        // cut to 190.
        detailsBox_->setFixedHeight(qBound(64, lines * 15 + 16, 190));
        detailsBox_->hide();
        column->addWidget(detailsBox_);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    if (hasDetails) {
        copyButton_ = new QPushButton(QStringLiteral("Copy"));
        copyButton_->setObjectName(QStringLiteral("problemCopy"));
        DialogStyle::makeText(copyButton_);
        connect(copyButton_, &QPushButton::clicked, this, &AppProblemDialog::copyDetails);
        actions->addWidget(copyButton_);
    }
    closeButton_ = new QPushButton(QStringLiteral("Close"));
    closeButton_->setObjectName(QStringLiteral("problemClose"));
    DialogStyle::makeText(closeButton_);
    // reject() emits finished, the signal show() is waiting for.
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(closeButton_);
    if (options_.fix) {
        fixButton_ = new QPushButton(QStringLiteral("Fix now"));
        fixButton_->setObjectName(QStringLiteral("problemFix"));
        DialogStyle::makeFilled(fixButton_);
        fixButton_->setMinimumWidth(96);
        // A child of the button but in no layout, so setFixing() has to place it by hand.
        fixSpinner_ = new Spinner(16, 2, fixButton_);
        fixSpinner_->setColour(DialogStyle::onPrimary(this));
        fixSpinner_->hide();
        connect(fixButton_, &QPushButton::clicked, this, &AppProblemDialog::startFix);
        actions->addWidget(fixButton_);
        fixButton_->setDefault(true);
    }
    outer->addLayout(actions);
    setMinimumWidth(kContentWidth + 48);
    // Has to come last: it measures the finished layout.
    fitContent();
}

// Shows the whole content when it fits on the screen; beyond that it scrolls.
void AppProblemDialog::fitContent()
{
    content_->adjustSize();
    int limit = 520;
    // A parent window 600 pixels high gives a limit of 400, and one 300 high gives the floor of
    // 160. Without a parent the 520 stands.
    if (QWidget* top = parentWidget() ? parentWidget()->window() : nullptr)
        limit = qMax(160, top->height() - 200);
    // Hidden widgets take no part in the layout's size hint, so this grows when the details or the
    // failure line appear and shrinks again when they are hidden.
    const int wanted = content_->layout()->sizeHint().height();
    scroll_->setMinimumHeight(qMin(wanted, limit));
    adjustSize();
}

QCoro::Task<void> AppProblemDialog::show(QWidget* context, Options options)
{
    // Deleted once its close has been awaited: with WA_DeleteOnClose the deletion is
    // queued before the queued "finished" delivery, which is then dropped and the
    // caller would wait forever.
    QPointer<AppProblemDialog> dialog = new AppProblemDialog(std::move(options), context ? context->window() : nullptr);
    // open() returns at once; the waiting is done by the next line. The QPointer turns null if the
    // dialog is destroyed meanwhile, for example together with its parent window.
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
}

QString AppProblemDialog::copyText() const
{
    // Code "LG-2" and title "No space" give "LG-2 No space", a newline, then the details. Without
    // a code the text starts with the separating space.
    return options_.code.value_or(QString()) + QLatin1Char(' ') + options_.title + QLatin1Char('\n')
           + options_.details.value_or(QString());
}

void AppProblemDialog::toggleDetails()
{
    // Reached from the toggle button, which exists only together with the box, so neither pointer
    // needs a check.
    detailsShown_ = !detailsShown_;
    detailsBox_->setVisible(detailsShown_);
    detailsButton_->setText(detailsShown_ ? QStringLiteral("Hide details") : QStringLiteral("Show details"));
    fitContent();
}

void AppProblemDialog::copyDetails()
{
    QGuiApplication::clipboard()->setText(copyText());
    Notice::show(this, QStringLiteral("Copied."), 4000);
}

void AppProblemDialog::setFixing(bool fixing)
{
    fixing_ = fixing;
    // Close exists in every dialog, while the fix button and its spinner exist only when a fix was
    // given, hence the check below.
    closeButton_->setEnabled(!fixing);
    if (fixButton_) {
        fixButton_->setEnabled(!fixing);
        fixButton_->setText(fixing ? QString() : QStringLiteral("Fix now"));
        if (fixing) {
            // Centred from the button's present size, which is known only once the dialog has been
            // laid out, so it is worked out at each start.
            fixSpinner_->move((fixButton_->width() - fixSpinner_->width()) / 2,
                              (fixButton_->height() - fixSpinner_->height()) / 2);
            fixSpinner_->show();
        } else {
            fixSpinner_->hide();
        }
    }
}

void AppProblemDialog::startFix()
{
    // A second start while one fix is running would run the action twice.
    if (fixing_ || !options_.fix)
        return;
    setFixing(true);
    failureLabel_->clear();
    failureLabel_->hide();
    // The coroutine takes its data as parameters because they are copied into its frame. Captures
    // would live in the lambda object, which is gone once this statement ends, while the coroutine
    // may still be waiting. The copied action also outlives the dialog's options.
    [](QPointer<AppProblemDialog> self, FixAction fix) -> QCoro::Task<void> {
        bool ok = false;
        try {
            ok = co_await fix();
        } catch (...) {
            // An action that throws is treated like one that returned false, so the user sees the
            // failure line in both cases.
            ok = false;
        }
        // The dialog may have been closed while the fix ran: its outcome is dropped.
        if (!self || !self->isVisible())
            co_return;
        if (ok) {
            // Read before accept(), so the notice can be shown on the parent without going through
            // the closing dialog.
            QWidget* below = self->parentWidget();
            self->accept();
            if (below)
                Notice::show(below, QStringLiteral("Fixed. You can continue."), 4000);
            co_return;
        }
        // Unlocks the buttons, so the fix can be tried again or the dialog closed.
        self->setFixing(false);
        self->failureLabel_->setText(fixFailureText());
        self->failureLabel_->show();
        self->fitContent();
    }(this, options_.fix);
}
