/*
 * Builds a fixed-width failure dialog whose technical detail stays folded until asked for. The
 * constructor lays everything out once; after that toggleDetails flips one flag, and refreshToggle
 * derives the button's words and chevron from it. Showing the popup puts an event filter on the
 * whole application, and that filter decides which mouse presses count as outside and reject the
 * dialog.
 */
#include "app/widgets/export_error_popup.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/dialog_style.h"
#include "app/widgets/painted_icons.h"

namespace {

constexpr int kWidth = 420;
constexpr int kDetailsMaxHeight = 140;
const QColor kOrange(0xEF, 0x6C, 0x00);
const QColor kOrangeLight(0xFF, 0xE0, 0xB2);
const QColor kAmberBox(0xFF, 0xF8, 0xE1);
const QColor kAmberText(0x6D, 0x4C, 0x00);
const QColor kGreyBox(0xF2, 0xF2, 0xF2);

QLabel* iconInCircle()
{
    const int size = 64;
    QPixmap circle(size, size);
    // A new pixmap starts with undefined pixels; clearing it keeps the corners around the circle
    // see-through.
    circle.fill(Qt::transparent);
    {
        // The painter has its own block so that it has ended before the label takes the pixmap.
        QPainter p(&circle);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kOrangeLight);
        p.drawEllipse(0, 0, size, size);
        // Centring 32 in 64 gives 16 for x; y is 14, which lifts the triangle by two pixels.
        p.drawPixmap(16, 14, PaintedIcons::warningTriangle(32, kOrange));
    }
    auto* label = new QLabel;
    label->setPixmap(circle);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

QWidget* screenshotHint()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("exportErrorHint"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the fill on the box; a bare declaration would pass down to the icon
    // and the text as well.
    box->setStyleSheet(QStringLiteral("#exportErrorHint { background: %1; border-radius: 8px; }").arg(kAmberBox.name()));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto* icon = new QLabel;
    icon->setPixmap(PaintedIcons::supportAgent(22, kAmberText));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* text = new QLabel(QStringLiteral("Please send a screenshot of this screen to admin so we can investigate."));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(kAmberText.name()));
    row->addWidget(text, 1);
    return box;
}

} // namespace

QString ExportErrorPopup::message()
{
    return QStringLiteral("Video export could not be completed. Please contact admin so we can investigate.");
}

ExportErrorPopup::ExportErrorPopup(QString detail, QWidget* parent) : QDialog(parent), detail_(std::move(detail))
{
    setObjectName(QStringLiteral("exportErrorPopup"));
    setWindowTitle(QStringLiteral("Export Failed"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(12);
    column->addWidget(iconInCircle());
    auto* title = new QLabel(QStringLiteral("Export Failed"));
    title->setAlignment(Qt::AlignHCenter);
    DialogStyle::makeTitle(title, 20);
    column->addWidget(title);
    auto* text = new QLabel(message());
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    column->addWidget(screenshotHint());

    detailsButton_ = new QPushButton;
    detailsButton_->setObjectName(QStringLiteral("exportErrorDetailsToggle"));
    DialogStyle::makeText(detailsButton_);
    connect(detailsButton_, &QPushButton::clicked, this, &ExportErrorPopup::toggleDetails);
    auto* toggleRow = new QHBoxLayout;
    toggleRow->addWidget(detailsButton_);
    toggleRow->addStretch(1);
    column->addLayout(toggleRow);

    detailsBox_ = new QPlainTextEdit(detail_);
    detailsBox_->setObjectName(QStringLiteral("exportErrorDetails"));
    detailsBox_->setReadOnly(true);
    // Must follow setReadOnly, which picks interaction flags of its own. Selecting by mouse and
    // keyboard lets the user copy the detail without editing it.
    detailsBox_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    detailsBox_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Longer details scroll inside the box, so the dialog stays short enough for one screenshot.
    detailsBox_->setMaximumHeight(kDetailsMaxHeight);
    detailsBox_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: #212121; border: none;"
                                              " border-radius: 6px; padding: 6px; }")
                                   .arg(kGreyBox.name()));
    // Matches the initial false of detailsShown_; toggleDetails keeps the two in step from here
    // on.
    detailsBox_->setVisible(false);
    column->addWidget(detailsBox_);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    okButton_ = new QPushButton(QStringLiteral("OK"));
    okButton_->setObjectName(QStringLiteral("exportErrorOk"));
    DialogStyle::makeText(okButton_);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(okButton_);
    column->addLayout(actions);
    refreshToggle();
}

void ExportErrorPopup::toggleDetails()
{
    detailsShown_ = !detailsShown_;
    detailsBox_->setVisible(detailsShown_);
    refreshToggle();
    // Showing or hiding the box changes only the layout's wish; this makes the window follow it in
    // height, as the width is fixed.
    adjustSize();
}

void ExportErrorPopup::refreshToggle()
{
    detailsButton_->setText(detailsShown_ ? QStringLiteral("Hide details") : QStringLiteral("Show details"));
    detailsButton_->setIcon(QIcon(PaintedIcons::chevron(16, DialogStyle::primary(this), detailsShown_)));
    detailsButton_->setLayoutDirection(Qt::RightToLeft); // the chevron after the words
}

// Qt holds a filter object once per target, so showing the popup again does not make eventFilter
// run twice for one press.
void ExportErrorPopup::showEvent(QShowEvent* event)
{
    // Clicks beside the popup (on the window it stands over) close it.
    qApp->installEventFilter(this);
    QDialog::showEvent(event);
}

bool ExportErrorPopup::eventFilter(QObject* watched, QEvent* event)
{
    // The filter stays installed after the popup closes; the visibility test keeps it idle then,
    // also when the same press travels on to a parent widget.
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        // Application filters see non-widget objects too, for which the cast gives null. Presses
        // inside the popup have the popup as their window and fail the comparison, and without a
        // parent there is no owner, so no outside press closes it.
        if (widget && owner && widget->window() == owner) {
            const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            if (!frameGeometry().contains(global)) {
                reject();
                // False lets the press go on to the widget it hit.
                return false;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
