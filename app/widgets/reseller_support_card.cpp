/*
 * Shows the support numbers of the current reseller configuration, each with an action that starts
 * a call or opens a chat. Each configuration change runs rebuild(), which copies the numbers,
 * deletes the old contents and builds either a compact bar with round buttons or a card with wide
 * ones. A click goes through startCall() or openWhatsApp() to launch(), and a failed launch is
 * reported in a notice. The card form also rearranges its two buttons when its width changes.
 */
#include "app/widgets/reseller_support_card.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/services/reseller_config_service.h"
#include "app/utils/font_sizes.h"
#include "app/widgets/notice.h"
#include "app/widgets/painted_icons.h"

namespace {

// The brand blue and green darkened to carry white words at 5:1 (their bright forms
// give 3.7:1 and 2.0:1).
const QColor kCallColour(0x16, 0x71, 0xC1);
const QColor kWhatsAppColour(0x16, 0x7E, 0x3D);
// The least inner width for two buttons in one row: (360 - 10) / 2 leaves 175 px for each, above
// their preferred 160.
constexpr int kSideBySideWidth = 360;

// The function object lives inside the accessor, so it is built on first use, and tests and
// launch() reach the same one.
std::function<bool(const QUrl&)>& launcherOverride()
{
    static std::function<bool(const QUrl&)> fn;
    return fn;
}

bool launch(const QUrl& url)
{
    // An empty override counts as none, so the address goes to the system.
    if (launcherOverride())
        return launcherOverride()(url);
    return QDesktopServices::openUrl(url);
}

// The card form's action: an icon, a bold label and the number under it, on the
// action's colour; the whole button is clickable.
class SupportActionButton : public QAbstractButton {
public:
    // The button has no parent yet; it gets one when its layout is placed in the card.
    SupportActionButton(QPixmap icon, QString label, QString number, QColor colour)
        : icon_(std::move(icon)), label_(std::move(label)), number_(std::move(number)), colour_(colour)
    {
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(52);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Holds the whole number, since the painted one may be cut short.
        setToolTip(label_ + QLatin1Char(' ') + number_);
    }
    // The height equals the minimum set above, and the fixed vertical policy keeps the button at
    // it.
    QSize sizeHint() const override { return {160, 52}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pressed shade is tested first, because a pressed button normally has the mouse over
        // it as well.
        QColor fill = colour_;
        if (isDown())
            fill = fill.darker(115);
        else if (underMouse())
            fill = fill.darker(108);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        p.drawPixmap(QPoint(12, (height() - 22) / 2), icon_);
        // The text starts after the 12 px margin, the 22 px icon and a 10 px gap, so at 44. With
        // 10 px kept free on the right, a 160 px wide button leaves 106 px for text.
        const int textLeft = 12 + 22 + 10;
        const int textWidth = width() - textLeft - 10;
        QFont bold = font();
        bold.setWeight(QFont::Bold);
        p.setPen(Qt::white);
        p.setFont(bold);
        // The label sits at the bottom of the upper half and the number at the top of the lower
        // half, so the two lines meet at mid-height. At 52 px they meet at 26.
        p.drawText(QRect(textLeft, 8, textWidth, height() / 2 - 8), Qt::AlignLeft | Qt::AlignBottom, label_);
        QFont small = font();
        small = FontSizes::scaled(small, 0.9);
        p.setFont(small);
        // Measured with the smaller font that draws it; the bold font's widths would cut the
        // number at the wrong place.
        const QString shown = QFontMetrics(small).elidedText(number_, Qt::ElideRight, textWidth);
        p.drawText(QRect(textLeft, height() / 2, textWidth, height() / 2 - 6), Qt::AlignLeft | Qt::AlignTop, shown);
    }

private:
    QPixmap icon_;
    QString label_;
    QString number_;
    QColor colour_;
};

// A missing value and one of blanks only both become an empty text, which the rest of the card
// treats as no number.
QString configText(const std::optional<QString>& value)
{
    return value ? value->trimmed() : QString();
}

} // namespace

ResellerSupportCard::ResellerSupportCard(QWidget* parent)
    : ResellerSupportCard(Options{}, parent)
{
}

ResellerSupportCard::ResellerSupportCard(Options options, QWidget* parent)
    : QWidget(parent)
    , options_(std::move(options))
{
    setObjectName(QStringLiteral("resellerSupportCard"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The layout must exist before rebuild() runs, since that adds the contents through layout().
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Connected with this card as the receiver, so Qt drops the connection when the card is
    // destroyed.
    connect(&ResellerConfigService::instance(), &ResellerConfigService::changed, this, &ResellerSupportCard::rebuild);
    rebuild();
}

// Keeps digits and plus signs and drops spaces, brackets and dashes: "+12 (34) 56-78" becomes the
// path "+12345678".
QUrl ResellerSupportCard::callUri(const QString& number)
{
    QString cleaned;
    for (QChar c : number)
        if (c.isDigit() || c == QLatin1Char('+'))
            cleaned += c;
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    url.setPath(cleaned);
    return url;
}

// Unlike the call address, this one drops the plus sign too, because the chat service expects the
// number as digits only: "+12 34" gives the path "/1234".
QUrl ResellerSupportCard::whatsAppUrl(const QString& number)
{
    QString digits;
    for (QChar c : number)
        if (c.isDigit())
            digits += c;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("wa.me"));
    url.setPath(QLatin1Char('/') + digits);
    return url;
}

void ResellerSupportCard::startCall()
{
    // Copied so that the notice names the number that was tried, even if a configuration change
    // replaces phone_ during the launch.
    const QString shown = phone_;
    // The launch comes first in the condition, so it is tried whether or not the card is visible;
    // only the notice needs a visible card.
    if (!launch(callUri(shown)) && isVisible())
        Notice::show(this, QStringLiteral("Could not start a call to ") + shown);
}

void ResellerSupportCard::openWhatsApp()
{
    const QString shown = whatsapp_;
    if (!launch(whatsAppUrl(shown)) && isVisible())
        Notice::show(this, QStringLiteral("Could not open WhatsApp for ") + shown);
}

// Creates the wide button of the card form for one of the two actions. The number shown is fixed
// at this point, so rebuild() must fill phone_ and whatsapp_ first and make new buttons when they
// change.
QWidget* ResellerSupportCard::actionButton(bool call)
{
    auto* button = new SupportActionButton(call ? PaintedIcons::phone(22, Qt::white) : PaintedIcons::chat(22, Qt::white),
                                           call ? QStringLiteral("Call") : QStringLiteral("WhatsApp"),
                                           call ? phone_ : whatsapp_, call ? kCallColour : kWhatsAppColour);
    button->setObjectName(call ? QStringLiteral("supportCall") : QStringLiteral("supportWhatsApp"));
    connect(button, &QAbstractButton::clicked, this, call ? &ResellerSupportCard::startCall : &ResellerSupportCard::openWhatsApp);
    return button;
}

// The compact counterpart of actionButton(), connected to the same two slots. It shows only an
// icon, so the number is found in the tooltip.
QWidget* ResellerSupportCard::pill(bool call)
{
    auto* button = new QToolButton;
    button->setObjectName(call ? QStringLiteral("supportCallPill") : QStringLiteral("supportWhatsAppPill"));
    button->setIcon(QIcon(call ? PaintedIcons::phone(20, Qt::white) : PaintedIcons::chat(20, Qt::white)));
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(call ? QStringLiteral("Call ") + phone_ : QStringLiteral("WhatsApp ") + whatsapp_);
    // The radius is half of the fixed 40 px size, which makes the button a circle; changing one
    // means changing the other.
    button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 20px; }"
                                         "QToolButton:pressed { background: %2; }")
                              .arg((call ? kCallColour : kWhatsAppColour).name(),
                                   (call ? kCallColour : kWhatsAppColour).darker(115).name()));
    connect(button, &QToolButton::clicked, this, call ? &ResellerSupportCard::startCall : &ResellerSupportCard::openWhatsApp);
    return button;
}

void ResellerSupportCard::rebuild()
{
    const auto& config = ResellerConfigService::instance().config();
    phone_ = config ? configText(config->resellerMobile) : QString();
    whatsapp_ = config ? configText(config->resellerWhatsapp) : QString();

    // Deleting the frame also deletes its labels, its buttons and the layout that buttons_ points
    // to. Both pointers must be cleared before the height changes below, because a resize calls
    // placeButtons(), which would otherwise use the deleted layout.
    delete content_;
    content_ = nullptr;
    buttons_ = nullptr;
    if (isEmpty()) {
        // Without contents the card takes up no height in the layout around it.
        setFixedHeight(0);
        return;
    }
    // setFixedHeight(0) set the minimum and the maximum, so both are released here. Otherwise a
    // card that was once empty would stay at height 0 after numbers arrive.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);

    const QColor text = options_.dark ? QColor(Qt::white) : palette().color(QPalette::WindowText);
    // On a dark background the surface is white at alpha 26 of 255, about 10 %, and the border
    // below white at 51, which is 20 %.
    const QColor surface = options_.dark ? QColor(255, 255, 255, 26) : palette().color(QPalette::Base);
    const QColor border = options_.dark ? QColor(255, 255, 255, 51) : palette().color(QPalette::Mid);
    // Writes the alpha into the style sheet as well; QColor::name() in its default form would lose
    // it and turn the faint surfaces solid.
    auto rgba = [](const QColor& c) {
        return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
    };

    content_ = new QFrame(this);
    content_->setObjectName(QStringLiteral("supportContent"));
    layout()->addWidget(content_);
    auto* bold = [&]() {
        auto* l = new QLabel(options_.title);
        QFont f = l->font();
        f.setWeight(QFont::Bold);
        l->setFont(f);
        l->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(text)));
        return l;
    }();
    // Made without a parent, like the title label; adding it to a layout of content_ in either
    // form below gives it its owner.
    auto* agent = new QLabel;
    agent->setPixmap(PaintedIcons::supportAgent(options_.compact ? 28 : 22, text));

    // The compact form returns early and leaves buttons_ null, so later resizes do not rearrange
    // its round buttons.
    if (options_.compact) {
        // The selector names the frame, so that the border does not spread to the labels inside
        // it.
        content_->setStyleSheet(QStringLiteral("QFrame#supportContent { background: %1; border: none;"
                                               " border-top: 1px solid %2; }")
                                    .arg(rgba(surface), rgba(border)));
        auto* row = new QHBoxLayout(content_);
        row->setContentsMargins(16, 10, 16, 10);
        row->setSpacing(10);
        row->addWidget(agent);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(0);
        lines->addWidget(bold);
        auto* sub = new QLabel(QStringLiteral("Facing any issue? Reach out:"));
        sub->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(text)));
        lines->addWidget(sub);
        row->addLayout(lines);
        row->addStretch(1);
        auto* pills = new QHBoxLayout;
        pills->setSpacing(8);
        if (!phone_.isEmpty())
            pills->addWidget(pill(true));
        if (!whatsapp_.isEmpty())
            pills->addWidget(pill(false));
        row->addLayout(pills);
        return;
    }

    content_->setStyleSheet(QStringLiteral("QFrame#supportContent { background: %1; border: 1px solid %2;"
                                           " border-radius: 12px; }")
                                .arg(rgba(surface), rgba(border)));
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(agent);
    header->addWidget(bold);
    header->addStretch(1);
    column->addLayout(header);
    auto* line = new QLabel(QStringLiteral("Facing any issue? Reach out to us directly."));
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(rgba(text)));
    column->addWidget(line);
    buttons_ = new QBoxLayout(QBoxLayout::LeftToRight);
    // Equal stretch gives both buttons the same share in a row; a single one takes the full width.
    if (!phone_.isEmpty())
        buttons_->addWidget(actionButton(true), 1);
    if (!whatsapp_.isEmpty())
        buttons_->addWidget(actionButton(false), 1);
    column->addLayout(buttons_);
    // Needed here as well as in resizeEvent(), since a rebuild at an unchanged width need not
    // cause a resize.
    placeButtons();
    // A child created under a parent that is already visible starts hidden; this shows the new
    // contents at once when the configuration changes on screen.
    content_->show();
}

void ResellerSupportCard::placeButtons()
{
    if (!buttons_)
        return;
    // Takes off the 16 px margins on the left and right of the column. At a card width of 392
    // exactly 360 remain and the buttons share a row; at 391 they are stacked.
    const int available = width() - 32;
    // A width of 0 says nothing about the room available, so the row is used until a real width
    // arrives.
    const bool sideBySide = width() == 0 || available >= kSideBySideWidth;
    buttons_->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    buttons_->setSpacing(sideBySide ? 10 : 8);
}

void ResellerSupportCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

// An empty function brings back the system's launcher. The override is shared by all cards, so a
// test that sets one must clear it again.
void ResellerSupportCard::setUrlLauncherForTesting(std::function<bool(const QUrl&)> launcher)
{
    launcherOverride() = std::move(launcher);
}
