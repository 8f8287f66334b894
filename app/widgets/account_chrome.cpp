/*
 * Supplies the shared look of the account pages: two widgets that paint their own backdrops, and
 * functions that build buttons, fields, error labels, scrolling panels and top bars. The builders
 * return widgets parented to what the caller passes, with object names the caller chooses. Error
 * labels and the spinner start hidden; the matching setters show or hide them, and an empty
 * message is what hides an error. The two reply helpers read a JSON answer without throwing on a
 * missing or differently typed entry.
 */
#include "app/widgets/account_chrome.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include "app/config/app_assets.h"
#include "app/config/app_theme.h"
#include "app/config/reseller_registry.h"
#include "app/widgets/navigator.h"
#include "app/widgets/screen_icons.h"
#include "app/widgets/spinner.h"
#include "app/widgets/themed_style.h"

namespace {

// A string_view need not end in a zero byte, so its length is passed along.
QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

AccountBrandingPanel::AccountBrandingPanel(const QString& objectPrefix, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectPrefix + QStringLiteral("Branding"));
    const ResellerConfig& edition = ResellerRegistry::current();
    const QString name = text(edition.displayName);
    logo_ = QPixmap(AppAssets::path(text(edition.logoAsset)));
    // A logo that cannot be loaded is replaced by a mark drawn from the edition's colour and name,
    // so paintEvent has a picture either way.
    if (logo_.isNull())
        logo_ = ScreenIcons::editionMark(240, QColor::fromRgba(edition.primaryColor), name);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(40, 40, 40, 40);
    layout_->addStretch(1);
    // Keeps room for the logo, which is painted and not a widget. With the 20 pixels added before
    // the title, 188 pixels are free above it; paintEvent centres a circle of radius 74 at 94
    // pixels above the title, so it spans 168 to 20 pixels above. Change these numbers together.
    layout_->addSpacing(120 + 48);
    title_ = new QLabel(name, this);
    title_->setObjectName(objectPrefix + QStringLiteral("EditionName"));
    QFont f = title_->font();
    f.setPixelSize(32);
    f.setWeight(QFont::Bold);
    title_->setFont(f);
    title_->setStyleSheet(QStringLiteral("color: white;"));
    title_->setAlignment(Qt::AlignCenter);
    auto* tagline = new QLabel(QStringLiteral("Create.  Edit.  Export."), this);
    tagline->setObjectName(objectPrefix + QStringLiteral("Tagline"));
    QFont tf = tagline->font();
    tf.setPixelSize(16);
    tf.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    tagline->setFont(tf);
    tagline->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 190);"));
    tagline->setAlignment(Qt::AlignCenter);
    layout_->addSpacing(20);
    layout_->addWidget(title_);
    layout_->addSpacing(10);
    layout_->addWidget(tagline);
    layout_->addStretch(1);
}

void AccountBrandingPanel::addBelow(QWidget* widget, int maximumWidth)
{
    widget->setMaximumWidth(maximumWidth);
    // Before the closing stretch.
    layout_->insertSpacing(layout_->count() - 1, 32);
    // The gap just inserted raised the count by one, so this index lies after the gap and still
    // before the stretch. Repeated calls therefore stack widgets downwards in call order.
    layout_->insertWidget(layout_->count() - 1, widget, 0, Qt::AlignHCenter);
}

void AccountBrandingPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0xFF0D47A1u));
    g.setColorAt(0.55, QColor(0xFF0A2E6Bu));
    g.setColorAt(1, QColor(0xFF071A3Du));
    p.fillRect(rect(), g);
    // Decorative soft circles.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 10));
    p.drawEllipse(QPointF(width() * 0.9, height() * 0.12), width() * 0.35, width() * 0.35);
    p.drawEllipse(QPointF(width() * 0.05, height() * 0.95), width() * 0.3, width() * 0.3);

    // The logo (120 x 120) in a glowing circle above the name.
    const QPointF c(width() / 2.0, title_->geometry().top() - 20 - 60 - 14);
    // The centre follows the title's laid-out position, so the logo moves with it when the panel
    // is resized or widgets are added below.
    QRadialGradient glow(c, 110);
    glow.setColorAt(0, QColor(100, 170, 255, 110));
    glow.setColorAt(1, QColor(100, 170, 255, 0));
    p.setBrush(glow);
    p.drawEllipse(c, 110, 110);
    p.setBrush(QColor(255, 255, 255, 28));
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.drawEllipse(c, 74, 74);
    p.drawPixmap(QRectF(c.x() - 60, c.y() - 60, 120, 120), logo_, QRectF(logo_.rect()));
}

AccountHeaderBand::AccountHeaderBand(const QString& objectName, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
}

void AccountHeaderBand::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0xFF1565C0u));
    g.setColorAt(1, QColor(0xFF0D47A1u));
    QPainterPath path;
    // Starts 24 pixels above the widget, so the upper rounded corners are clipped away and only
    // the lower two show.
    path.addRoundedRect(QRectF(0, -24, width(), height() + 24), 24, 24);
    p.fillPath(path, g);
}

namespace AccountChrome {

QToolButton* backButton(QWidget* parent, const QColor& colour, const QString& objectName)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setIcon(ScreenIcons::backArrow(colour));
    b->setIconSize(QSize(24, 24));
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(QStringLiteral("Back"));
    return b;
}

QLabel* heading(const QString& s, int px, bool bold, QWidget* parent)
{
    auto* l = new QLabel(s, parent);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    l->setFont(f);
    return l;
}

QLineEdit* field(const QString& objectName, const QString& placeholder, const QIcon& icon, QWidget* parent)
{
    auto* f = new QLineEdit(parent);
    f->setObjectName(objectName);
    f->setPlaceholderText(placeholder);
    f->addAction(icon, QLineEdit::LeadingPosition);
    return f;
}

QLabel* fieldError(const QString& objectName, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(objectName);
    l->setProperty("role", QStringLiteral("error"));
    l->setWordWrap(true);
    l->hide();
    return l;
}

// Sets the label and the field's "invalid" property together; an empty message clears both.
void setFieldError(QLineEdit* field, QLabel* label, const QString& message)
{
    label->setText(message);
    label->setVisible(!message.isEmpty());
    field->setProperty("invalid", !message.isEmpty());
    // Style sheet rules that test a property are evaluated when a widget is polished, so a changed
    // value shows only after this pair of calls.
    field->style()->unpolish(field);
    field->style()->polish(field);
}

QLabel* errorBox(const QString& objectName, QWidget* parent)
{
    auto* box = new QLabel(parent);
    box->setObjectName(objectName);
    box->setProperty("role", QStringLiteral("errorBox"));
    box->setWordWrap(true);
    // Stops QLabel from detecting markup in a message and rendering it as rich text.
    box->setTextFormat(Qt::PlainText);
    box->hide();
    return box;
}

void setBoxMessage(QLabel* box, const QString& message)
{
    box->setText(message);
    box->setVisible(!message.isEmpty());
}

// One eye in owner switches all of fields together. The list must not be empty, since a click
// reads its first entry, and the fields must live as long as owner, because the handler keeps
// their pointers.
QAction* addPasswordEye(QLineEdit* owner, const QList<QLineEdit*>& fields, const QString& objectName)
{
    for (QLineEdit* f : fields)
        f->setEchoMode(QLineEdit::Password);
    // Drawn in the field ink of the theme in force at each paint, so both states follow
    // a switch of appearance.
    QAction* eye = owner->addAction(ScreenIcons::themed(ScreenIcons::eyeOff, &ThemeColors::onSurfaceVariant), QLineEdit::TrailingPosition);
    eye->setObjectName(objectName);
    eye->setToolTip(QStringLiteral("Show password"));
    QObject::connect(eye, &QAction::triggered, owner, [eye, fields] {
        // This is the state to switch to, not the present one: if the first field shows its text,
        // hidden becomes true and every field is masked. Reading only the first keeps the fields
        // in step.
        const bool hidden = fields.first()->echoMode() != QLineEdit::Password;
        for (QLineEdit* f : fields)
            f->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
        // The icon shows the state now in force, while the tool tip names what the next click
        // does.
        eye->setIcon(ScreenIcons::themed(hidden ? ScreenIcons::eyeOff : ScreenIcons::eye, &ThemeColors::onSurfaceVariant));
        eye->setToolTip(hidden ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
    });
    return eye;
}

// The spinner is a child of the button and is handed back through the pointer, which must not be
// null. It has no position until setButtonBusy places it.
QPushButton* submitButton(const QString& text, const QString& objectName, QWidget* parent, Spinner** spinner)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setFixedHeight(52);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("border-radius: 12px; font-size: 16px;"));
    *spinner = new Spinner(20, 2, b);
    (*spinner)->setColour(Qt::white);
    (*spinner)->hide();
    return b;
}

// Busy erases the caption, so the caller passes the text again to restore it. The button stays
// enabled here; blocking a second click is up to the caller.
void setButtonBusy(QPushButton* button, Spinner* spinner, bool busy, const QString& text)
{
    button->setText(busy ? QString() : text);
    spinner->setVisible(busy);
    // Centred from the button's size at this moment: a spinner 20 pixels high in the 52 pixel
    // button gets y = 16.
    spinner->move((button->width() - spinner->width()) / 2, (button->height() - spinner->height()) / 2);
}

// Only a boolean true counts as success; a missing status, the number 1 or the text "true" gives
// false.
bool replyOk(const nlohmann::ordered_json& reply)
{
    auto status = reply.find("status");
    return status != reply.end() && status->is_boolean() && status->get<bool>();
}

QString replyMessage(const nlohmann::ordered_json& reply)
{
    auto message = reply.find("message");
    if (message == reply.end() || message->is_null())
        return QString();
    // A message that is not a string is shown as its JSON text, so {"email":["taken"]} still
    // reaches the user.
    return message->is_string() ? QString::fromStdString(message->get<std::string>()) : QString::fromStdString(message->dump());
}

QWidget* centredPanel(QWidget* panel, int maxWidth, QWidget* parent)
{
    panel->setMaximumWidth(maxWidth);
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Made without a parent because setWidget takes ownership; its layout is in place before that
    // call, as QScrollArea expects.
    auto* inner = new QWidget;
    auto* iv = new QVBoxLayout(inner);
    iv->setContentsMargins(16, 24, 16, 24);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // With stretches of 1, 100 and 1 the panel gets nearly the whole width of a narrow window.
    // Once it reaches maxWidth, the side stretches share the rest equally and centre it.
    row->addWidget(panel, 100);
    row->addStretch(1);
    iv->addStretch(1);
    iv->addLayout(row);
    // Twice the stretch of the top: of 300 spare pixels, 100 go above the panel and 200 below.
    iv->addStretch(2);
    scroll->setWidget(inner);
    return scroll;
}

QWidget* topBar(const QString& title, const QString& objectName, QWidget* parent, std::function<void()> onBack)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(objectName);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 8);
    auto* back = backButton(bar, AppTheme::current().colors.onSurface, objectName + QStringLiteral("Back"));
    // The arrow's colour is baked into the icon, so the icon is made again when the theme changes.
    ThemedStyle::follow(back, [back] { back->setIcon(ScreenIcons::backArrow(AppTheme::current().colors.onSurface)); });
    // With bar as the context, the connection ends when the bar is destroyed. onBack must hold a
    // function, as calling an empty one throws.
    QObject::connect(back, &QToolButton::clicked, bar, [onBack = std::move(onBack)] { onBack(); });
    auto* label = heading(title, 20, true, bar);
    label->setAlignment(Qt::AlignCenter);
    row->addWidget(back);
    row->addWidget(label, 1);
    // Balances the back arrow so the title stays centred.
    row->addSpacing(back->sizeHint().width());
    return bar;
}

QWidget* pageTopBar(const QString& title, const QString& objectName, QWidget* page)
{
    // The navigator is looked up at each click, so the page need not be in one while its bar is
    // built; without one, the click does nothing.
    return topBar(title, objectName, page, [page] {
        if (Navigator* nav = Navigator::of(page))
            nav->remove(page);
    });
}

} // namespace AccountChrome
