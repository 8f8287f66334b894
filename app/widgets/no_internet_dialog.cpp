/*
 * Builds a modal notice that the device is offline and turns the way it closes into a yes or no.
 * The coroutine creates the dialog, opens it without blocking and resumes on its finished signal.
 * Retry is wired to accept and Close to reject, so the result code alone carries the answer;
 * Escape and the window's own close button also end in reject and read as not retrying.
 */
#include "app/widgets/no_internet_dialog.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "app/utils/font_sizes.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/painted_icons.h"

QString NoInternetDialog::standardSentence()
{
    return QStringLiteral("Please turn on mobile data or connect to Wi-Fi, then try again.");
}

NoInternetDialog::NoInternetDialog(const QString& message, const QString& retryLabel, QWidget* parent)
    : QDialog(parent)
    , retry_(new QPushButton(retryLabel))
    , close_(new QPushButton(QStringLiteral("Close")))
{
    setObjectName(QStringLiteral("noInternetDialog"));
    setWindowTitle(QStringLiteral("No internet connection"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 16);
    layout->setSpacing(12);

    auto* icon = new QLabel;
    icon->setPixmap(PaintedIcons::wifiOff(44, DialogStyle::error(this)));
    icon->setAlignment(Qt::AlignHCenter);
    layout->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("No internet connection"));
    title->setObjectName(QStringLiteral("noInternetTitle"));
    title->setAlignment(Qt::AlignHCenter);
    QFont tf = title->font();
    tf = FontSizes::scaled(tf, 1.35);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    layout->addWidget(title);

    // A message of nothing but white space counts as none, so no label and no extra gap appear
    // above the standard sentence.
    if (!message.trimmed().isEmpty()) {
        auto* text = new QLabel(message);
        text->setObjectName(QStringLiteral("noInternetMessage"));
        text->setAlignment(Qt::AlignHCenter);
        text->setWordWrap(true);
        QFont f = text->font();
        f.setWeight(QFont::DemiBold);
        text->setFont(f);
        layout->addWidget(text);
    }
    auto* sentence = new QLabel(standardSentence());
    sentence->setObjectName(QStringLiteral("noInternetSentence"));
    sentence->setAlignment(Qt::AlignHCenter);
    sentence->setWordWrap(true);
    layout->addWidget(sentence);

    auto* actions = new QHBoxLayout;
    close_->setObjectName(QStringLiteral("noInternetClose"));
    DialogStyle::makeText(close_);
    retry_->setObjectName(QStringLiteral("noInternetRetry"));
    DialogStyle::makeFilled(retry_);
    retry_->setIcon(QIcon(PaintedIcons::refresh(18, DialogStyle::onPrimary(this))));
    retry_->setIconSize(QSize(18, 18));
    actions->addWidget(close_);
    actions->addStretch(1);
    actions->addWidget(retry_);
    layout->addLayout(actions);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    connect(retry_, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(360);
}

QCoro::Task<bool> showNoInternetDialog(QWidget* context, QString message, QString retryLabel)
{
    // The top-level window becomes the parent, so the dialog is modal over the whole window and
    // not tied to the life of one small widget. The guarded pointer turns null if that window
    // takes the dialog with it.
    QPointer<NoInternetDialog> dialog = new NoInternetDialog(message, retryLabel, context ? context->window() : nullptr);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    // The deletion waits for the event loop, so the dialog outlives any handler of its finished
    // signal that is still running.
    if (dialog)
        dialog->deleteLater();
    co_return result == QDialog::Accepted;
}
