/*
 * Lays out a modal window in three stacked parts (a coloured band with a short summary, the full
 * report text, and a status line with two buttons) and sends the report from it. The constructor
 * builds the parts once. After that sending_, sent_ and failure_ hold the state and refresh()
 * derives the footer from them, so a change to these fields shows after the next refresh(). A
 * press of the send button runs startSend(), which awaits the Sender passed in and writes its
 * outcome back. Size and place are worked out on show, against the parent's window.
 */
#include "app/widgets/crash_report_dialog.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/widgets/crash_report_service.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/painted_icons.h"
#include "app/widgets/spinner.h"

namespace {

// The largest size the dialog asks for, in pixels, and the gap kept to each edge of the parent's
// window; fitToWindow() shrinks from here.
constexpr int kMaxWidth = 600;
constexpr int kMaxHeight = 500;
constexpr int kWindowMargin = 24;

const QColor kHeaderBand(0xFD, 0xEC, 0xEA);
const QColor kErrorRed(0xC6, 0x28, 0x28);
const QColor kSentGreen(0x2E, 0x7D, 0x32);
const QColor kFailureOrange(0xE6, 0x51, 0x00);
const QColor kGrey(0x75, 0x75, 0x75);

// Up to two lines of `text` at `width`, the second ended with an ellipsis when cut.
QString twoLines(const QString& text, const QFontMetrics& metrics, int width)
{
    QString first;
    int cut = 0;
    // Widens the prefix one character at a time, so cut ends at the longest one that fits. A text
    // that fits whole, or is empty, leaves cut at its full length and is returned unchanged below.
    for (int i = 1; i <= text.size(); ++i) {
        if (metrics.horizontalAdvance(text.left(i)) > width)
            break;
        cut = i;
    }
    if (cut >= text.size())
        return text;
    // Breaks at the last space within the part that fits: with 20 characters fitting and that
    // space at index 15, the first line takes 15 characters and the trim drops the space from the
    // rest. A first word longer than the line has no such space and is cut inside the word.
    const int space = text.left(cut).lastIndexOf(QLatin1Char(' '));
    if (space > 0)
        cut = space;
    first = text.left(cut);
    const QString rest = metrics.elidedText(text.mid(cut).trimmed(), Qt::ElideRight, width);
    return first + QLatin1Char('\n') + rest;
}

} // namespace

// Passing false lets a "BuildTime:" line count as content, unlike in
// CrashReportService::firstErrorLine().
QString CrashReportDialog::summaryOf(const QString& report)
{
    const QString line = CrashReportService::firstContentLine(report, false);
    return line.isEmpty() ? QStringLiteral("Unknown error") : line;
}

QString CrashReportDialog::failureSentence()
{
    return QStringLiteral("Could not send the report. It stays on this PC and can be sent later from "
                          "Settings \u2192 Send App Logs.");
}

CrashReportDialog::CrashReportDialog(QString report, Sender sender, QWidget* parent)
    : QDialog(parent), report_(std::move(report)), sender_(std::move(sender))
{
    setObjectName(QStringLiteral("crashReportDialog"));
    setWindowTitle(QStringLiteral("App Crashed"));
    // Only the buttons close it: a click beside it does nothing.
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildHeader());
    outer->addWidget(buildBody(), 1);
    outer->addWidget(buildFooter());
    // Has to come after buildFooter(): refresh() uses the status label, the send button and the
    // spinner without a null check, and they are created there.
    refresh();
}

QWidget* CrashReportDialog::buildHeader()
{
    auto* band = new QWidget;
    band->setObjectName(QStringLiteral("crashHeader"));
    // A plain QWidget does not paint its palette's window colour unless it is told to fill its
    // background.
    band->setAutoFillBackground(true);
    QPalette palette = band->palette();
    palette.setColor(QPalette::Window, kHeaderBand);
    palette.setColor(QPalette::WindowText, QColor(0x3E, 0x10, 0x10));
    band->setPalette(palette);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(14);
    auto* icon = new QLabel;
    icon->setPixmap(PaintedIcons::errorCircle(36, kErrorRed));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("App Crashed"));
    title->setObjectName(QStringLiteral("crashTitle"));
    DialogStyle::makeTitle(title, 20);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(kErrorRed.name()));
    column->addWidget(title);
    auto* summary = new QLabel;
    summary->setObjectName(QStringLiteral("crashSummary"));
    // The dialog has no final size yet, so the text is cut for the widest case: 600 - 120 = 480,
    // which is within the 510 left by the side margins (40), the icon (36) and the gap (14). The
    // tooltip holds the uncut line.
    summary->setText(twoLines(summaryOf(report_), summary->fontMetrics(), kMaxWidth - 120));
    summary->setToolTip(summaryOf(report_));
    column->addWidget(summary);
    row->addLayout(column, 1);
    return band;
}

QWidget* CrashReportDialog::buildBody()
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(20, 16, 20, 8);
    auto* text = new QPlainTextEdit(report_);
    text->setObjectName(QStringLiteral("crashReportText"));
    text->setReadOnly(true);
    // Must follow setReadOnly(), which resets the interaction flags; the keyboard selection would
    // otherwise be lost.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #1E1E1E; color: #E0E0E0; border-radius: 8px;"
                                       " padding: 8px; border: none; }"));
    layout->addWidget(text);
    return holder;
}

QWidget* CrashReportDialog::buildFooter()
{
    auto* footer = new QWidget;
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(20, 4, 20, 16);
    column->setSpacing(10);
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("crashStatus"));
    status_->setWordWrap(true);
    column->addWidget(status_);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch(1);
    column->addLayout(row);
    spinner_ = new Spinner(16, 2);
    spinner_->setColour(DialogStyle::onPrimary(this));
    sendButton_ = new QPushButton(QStringLiteral("Send to admin"));
    sendButton_->setObjectName(QStringLiteral("crashSend"));
    sendButton_->setIcon(QIcon(PaintedIcons::upload(16, DialogStyle::onPrimary(this))));
    DialogStyle::makeFilled(sendButton_);
    // The spinner sits in a layout inside the button itself, over its left edge, so it is hidden
    // together with the button.
    auto* spinnerRow = new QHBoxLayout(sendButton_);
    spinnerRow->setContentsMargins(14, 0, 0, 0);
    spinnerRow->addWidget(spinner_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    connect(sendButton_, &QPushButton::clicked, this, &CrashReportDialog::startSend);
    row->addWidget(sendButton_);
    dismissButton_ = new QPushButton(QStringLiteral("Dismiss"));
    dismissButton_->setObjectName(QStringLiteral("crashDismiss"));
    dismissButton_->setIcon(QIcon(PaintedIcons::close(16, DialogStyle::primary(this))));
    dismissButton_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1;"
                                                 " border-radius: 18px; padding: 7px 18px; font-weight: 600; }")
                                      .arg(DialogStyle::primary(this).name()));
    connect(dismissButton_, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(dismissButton_);
    for (QPushButton* button : {sendButton_, dismissButton_})
        button->setMinimumHeight(36);
    return footer;
}

// Derives the whole footer from the three state fields. Sent wins over a failure, and the neutral
// line stands when there is neither, which includes a retry in progress, since startSend() clears
// the old failure.
void CrashReportDialog::refresh()
{
    if (sent_) {
        status_->setText(QStringLiteral("Sent to admin. Thank you!"));
        status_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(kSentGreen.name()));
    } else if (!failure_.isEmpty()) {
        status_->setText(failure_);
        status_->setStyleSheet(QStringLiteral("color: %1;").arg(kFailureOrange.name()));
    } else {
        status_->setText(QStringLiteral("Report saved on this device."));
        status_->setStyleSheet(QStringLiteral("color: %1;").arg(kGrey.name()));
    }
    // A wrapped label does not claim its height in a box layout by itself.
    status_->setMinimumHeight(status_->heightForWidth(std::max(width() - 40, 300)));
    sendButton_->setVisible(!sent_);
    sendButton_->setEnabled(!sending_);
    // The leading spaces keep the words clear of the spinner, which takes the place of the icon
    // while sending.
    sendButton_->setText(sending_ ? QStringLiteral("     Sending...") : QStringLiteral("Send to admin"));
    sendButton_->setIcon(sending_ ? QIcon() : QIcon(PaintedIcons::upload(16, DialogStyle::onPrimary(this))));
    spinner_->setVisible(sending_);
}

// Does nothing while a send is running, after a successful one, or without a sender. After a
// failure it may be called again.
void CrashReportDialog::startSend()
{
    if (sending_ || sent_ || !sender_)
        return;
    sending_ = true;
    failure_.clear();
    refresh();
    // The lambda captures nothing: a coroutine keeps its parameters alive across the wait, but not
    // the captures of a temporary lambda. The QPointer turns null if the dialog is deleted
    // meanwhile, and the sender and report are copies of their own.
    [](QPointer<CrashReportDialog> self, Sender sender, QString report) -> QCoro::Task<void> {
        bool ok = false;
        try {
            auto sending = sender(report);
            ok = co_await std::move(sending);
        } catch (...) {
            ok = false;
        }
        // Closing the dialog does not cancel the send; its outcome is then dropped and no widget
        // is touched.
        if (!self || !self->isVisible())
            co_return;
        self->sending_ = false;
        self->sent_ = ok;
        self->failure_ = ok ? QString() : failureSentence();
        self->refresh();
    }(QPointer<CrashReportDialog>(this), sender_, report_);
}

void CrashReportDialog::fitToWindow()
{
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    int width = kMaxWidth;
    int height = kMaxHeight;
    if (window) {
        width = std::min(width, window->width() - 2 * kWindowMargin);
        height = std::min(height, window->height() - 2 * kWindowMargin);
    }
    // The lower bounds win over the margin: a window 500 wide gives 500 - 48 = 452, but one 340
    // wide gives 292, which is raised to 320.
    resize(std::max(width, 320), std::max(height, 240));
    // Centres with the size in force after resize(). The dialog is a window of its own, so the
    // point is mapped to screen coordinates.
    if (window)
        move(window->mapToGlobal(QPoint((window->width() - this->width()) / 2, (window->height() - this->height()) / 2)));
}

void CrashReportDialog::showEvent(QShowEvent* event)
{
    // Comes before the base handler, which places a dialog that has not been moved yet; without a
    // parent window that placement applies.
    fitToWindow();
    QDialog::showEvent(event);
}
