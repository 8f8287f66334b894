/*
 * Builds a modal box that tells the user what went wrong and asks whether to try again. The answer
 * travels through the QDialog result: the retry button accepts, the close button rejects, and
 * whoever ran the dialog reads which it was. The constructor lays everything out once; after that
 * the toggle and the copy button work on the stored note through setDetailsOpen() and
 * copyDetails().
 */
#include "app/screens/video_call_screen/video_call_problem_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/config/live_palette.h"
#include "app/screens/live_studio/phone/phone_kit.h"
#include "app/widgets/material_icon.h"
#include "app/widgets/notice.h"

namespace {
constexpr quint32 kProblemRed = 0xFFE53935;
}

VideoCallProblemDialog::VideoCallProblemDialog(const QString& icon, const QString& title, const QString& message,
                                               const std::optional<QString>& details, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("videoCallProblemDialog"));
    setWindowTitle(title);
    setModal(true);
    const LivePalette& p = LivePalette::of(parent);
    setStyleSheet(QStringLiteral("QDialog{background:%1;}QLabel{color:%2;}").arg(PhoneKit::css(p.popup), PhoneKit::css(p.text)));
    setMinimumWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);

    auto* mark = MaterialIcon::label(icon, 40, PhoneKit::css(kProblemRed), nullptr);
    column->addWidget(mark);
    auto* heading = PhoneKit::text(title, p.text, 17, true);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto* text = PhoneKit::text(message, p.textSoft, 13);
    text->setObjectName(QStringLiteral("problemMessage"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);

    // No note and an empty note are treated alike: neither the toggle nor the panel is created,
    // and their pointers keep the null they start with.
    if (details && !details->isEmpty()) {
        details_ = *details;
        detailsButton_ = PhoneKit::button(QString(), false, [this] { setDetailsOpen(!detailsOpen_); });
        detailsButton_->setObjectName(QStringLiteral("detailsToggle"));
        column->addWidget(detailsButton_, 0, Qt::AlignHCenter);
        detailsPanel_ = new QWidget;
        detailsPanel_->setObjectName(QStringLiteral("detailsPanel"));
        // The id selector keeps the background and rounded corners on the panel itself, so the
        // widgets inside do not take them over.
        detailsPanel_->setStyleSheet(QStringLiteral("#detailsPanel{background:%1;border-radius:6px;}").arg(PhoneKit::css(p.field)));
        auto* panelColumn = new QVBoxLayout(detailsPanel_);
        auto* detailText = PhoneKit::text(details_, p.textSoft, 11);
        detailText->setObjectName(QStringLiteral("detailsText"));
        detailText->setWordWrap(true);
        detailText->setTextInteractionFlags(Qt::TextSelectableByMouse);
        panelColumn->addWidget(detailText);
        auto* copy = PhoneKit::button(QStringLiteral("⧉ Copy"), false, [this] { copyDetails(); });
        copy->setObjectName(QStringLiteral("detailsCopy"));
        panelColumn->addWidget(copy, 0, Qt::AlignRight);
        column->addWidget(detailsPanel_);
        // Runs after the panel has joined the column: it gives the toggle, created with an empty
        // text, its first wording and hides the panel.
        setDetailsOpen(false);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    close_ = PhoneKit::button(QStringLiteral("Close"), false, [this] { reject(); });
    retry_ = PhoneKit::button(QStringLiteral("⟳ Try again"), true, [this] { accept(); });
    buttons->addWidget(close_);
    buttons->addWidget(retry_);
    column->addLayout(buttons);
}

void VideoCallProblemDialog::setDetailsOpen(bool open)
{
    // Without details there is nothing to open, so a call from outside changes nothing and touches
    // no null pointer.
    if (!detailsButton_)
        return;
    detailsOpen_ = open;
    detailsButton_->setText(open ? QStringLiteral("▴ Hide details") : QStringLiteral("▾ Show details"));
    detailsPanel_->setVisible(open);
    // Showing or hiding the panel changes the size the layout asks for, and the window does not
    // shrink back by itself.
    adjustSize();
}

void VideoCallProblemDialog::copyDetails()
{
    QGuiApplication::clipboard()->setText(details_);
    Notice::show(this, QStringLiteral("Details copied."));
}
