/*
 * Lays a dimmed layer over a whole window, with a card near its bottom edge that offers one text
 * to the clipboard or the mail program. Callers build the text with the static helpers and pass it
 * to `open`, which creates, places and focuses the sheet. The layer is a child of the window and
 * follows its size through an event filter. It deletes itself on close, so both ways out end the
 * sheet, and the mail opener is static because all sheets share it.
 */
#include "app/screens/user_panel/share_sheet.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "app/config/reseller_registry.h"
#include "app/services/reseller_config_service.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/notice.h"

namespace {

constexpr int kShareCardWidth = 420;

// QUrlQuery leaves "&", "=", "+" and "#" as they are; inside a value they must not
// split or end the query.
QString shareQueryValue(QString value)
{
    // The percent sign has to go first: after the others it would encode their results again,
    // turning "&" into "%2526". In this order "a&b" becomes "a%26b" and "5%" becomes "5%25".
    value.replace(QLatin1Char('%'), QStringLiteral("%25"));
    value.replace(QLatin1Char('&'), QStringLiteral("%26"));
    value.replace(QLatin1Char('='), QStringLiteral("%3D"));
    value.replace(QLatin1Char('+'), QStringLiteral("%2B"));
    value.replace(QLatin1Char('#'), QStringLiteral("%23"));
    return value;
}

} // namespace

QString ShareSheet::appName()
{
    const auto& config = ResellerConfigService::instance().config();
    if (config && !config->appDisplayName.isEmpty())
        return config->appDisplayName;
    const auto name = ResellerRegistry::current().displayName;
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QString ShareSheet::appLink()
{
    const auto& config = ResellerConfigService::instance().config();
    // Without a configuration or a store address the link is empty, and appShareText then picks
    // the sentence without one.
    return config && config->playStoreUrl ? config->playStoreUrl->trimmed() : QString();
}

QString ShareSheet::appShareText(const QString& name, const QString& link)
{
    if (link.isEmpty())
        return QStringLiteral("Try %1 for creating news videos!").arg(name);
    // Both values go in with one call, so a "%2" inside the name is not taken for the link's
    // place.
    return QStringLiteral("Try %1 for creating news videos: %2").arg(name, link);
}

QUrl ShareSheet::mailtoUrl(const QString& subject, const QString& body)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), shareQueryValue(subject));
    query.addQueryItem(QStringLiteral("body"), shareQueryValue(body));
    QUrl url(QStringLiteral("mailto:"));
    url.setQuery(query);
    return url;
}

void ShareSheet::setUrlOpenerForTesting(UrlOpener opener)
{
    opener_ = std::move(opener);
}

ShareSheet* ShareSheet::open(QWidget* host, const QString& text, const QString& subject)
{
    QWidget* window = host ? host->window() : nullptr;
    if (!window)
        return nullptr;
    auto* sheet = new ShareSheet(window, text, subject);
    sheet->place();
    sheet->show();
    sheet->raise();
    // Without the focus Escape would go to the page below instead of keyPressEvent.
    sheet->setFocus();
    return sheet;
}

ShareSheet::ShareSheet(QWidget* window, const QString& text, const QString& subject)
    : QWidget(window), text_(text), subject_(subject), card_(new QWidget(this))
{
    setObjectName(QStringLiteral("shareSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    card_->setObjectName(QStringLiteral("shareSheetCard"));
    card_->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(24, 18, 24, 18);
    column->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Share"), card_);
    DialogStyle::makeTitle(title, 18);
    auto* preview = new QLabel(text, card_);
    preview->setObjectName(QStringLiteral("shareSheetText"));
    // Keeps QLabel from reading text that looks like markup as rich text.
    preview->setTextFormat(Qt::PlainText);
    preview->setWordWrap(true);
    auto* copy = new QPushButton(QStringLiteral("Copy to clipboard"), card_);
    copy->setObjectName(QStringLiteral("shareCopy"));
    DialogStyle::makeFilled(copy);
    auto* mail = new QPushButton(QStringLiteral("Send by e-mail"), card_);
    mail->setObjectName(QStringLiteral("shareMail"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), card_);
    cancel->setObjectName(QStringLiteral("shareCancel"));
    DialogStyle::makeText(cancel);
    column->addWidget(title);
    column->addWidget(preview);
    column->addSpacing(6);
    column->addWidget(copy);
    column->addWidget(mail);
    column->addWidget(cancel);
    connect(copy, &QPushButton::clicked, this, &ShareSheet::copyToClipboard);
    connect(mail, &QPushButton::clicked, this, &ShareSheet::sendByMail);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    window->installEventFilter(this);
}

void ShareSheet::copyToClipboard()
{
    QApplication::clipboard()->setText(text_);
    // Taken before closing, as the notice must hang on the window that stays, not on the sheet
    // that goes.
    QWidget* window = parentWidget();
    close();
    Notice::show(window, QStringLiteral("Copied to the clipboard"), 3000);
}

void ShareSheet::sendByMail()
{
    const QUrl url = mailtoUrl(subject_, text_);
    close();
    // A desktop without a mail program answers false; the share sheet ignores failures.
    if (opener_)
        opener_(url);
    else
        QDesktopServices::openUrl(url);
}

void ShareSheet::place()
{
    if (!parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    card_->adjustSize();
    // At least 12 pixels stay free on both sides: a window 1000 wide gives a card of 420 at x 290,
    // one 400 wide a card of 376 at x 12.
    const int w = std::min(kShareCardWidth, width() - 24);
    const int h = card_->sizeHint().height();
    card_->setGeometry((width() - w) / 2, height() - h - 12, w, h);
}

bool ShareSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void ShareSheet::mousePressEvent(QMouseEvent* event)
{
    // A press on an empty part of the card travels up to the sheet too, so its position decides
    // whether it was beside the card.
    if (!card_->geometry().contains(event->position().toPoint()))
        close();
}

void ShareSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

void ShareSheet::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 110));
}
