#include "app/screens/admin_panel/user_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/screens/admin_panel/admin_user_record.h"
#include "app/screens/admin_panel/user_card_rules.h"
#include "app/services/admin_reply.h"
#include "app/widgets/danger_menu_entry.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/painted_icons.h"
#include "app/widgets/themed_style.h"

namespace {
constexpr int kCardIndent = 52; // the avatar and its gap: lines below start under the name

std::function<QDateTime()>& userCardClock()
{
    static std::function<QDateTime()> now;
    return now;
}

QString cardTint(const QColor& c, double alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

QLabel* cardPill(const QString& text, const QColor& colour, QWidget* parent, const QString& name)
{
    auto* pill = new QLabel(text, parent);
    pill->setObjectName(name);
    pill->setTextFormat(Qt::PlainText);
    ThemedStyle::set(pill, QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 9px; "
                                       "padding: 1px 8px; font-size: 11px; font-weight: 600; }")
                            .arg(colour.name(), cardTint(colour, 0.12), cardTint(colour, 0.5)));
    return pill;
}

// "Call" and "WhatsApp": filled pills with a white icon and white bold letters. The fill
// keeps its own colour in either theme (white reads on it at more than 5:1).
QPushButton* cardContactPill(const QString& text, const QPixmap& icon, const QColor& fill, QWidget* parent, const QString& name)
{
    auto* pill = new QPushButton(text, parent);
    pill->setObjectName(name);
    pill->setIcon(QIcon(icon));
    pill->setIconSize(QSize(13, 13));
    pill->setCursor(Qt::PointingHandCursor);
    pill->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #ffffff; font-weight: bold; border: none; "
                                       "border-radius: 9px; padding: 2px 9px; }")
                            .arg(fill.name()));
    return pill;
}

QLabel* cardText(const QString& text, QWidget* parent, const QString& style = QString())
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (!style.isEmpty())
        ThemedStyle::set(label, style);
    return label;
}

QWidget* cardIndented(QWidget* parent, QLayout*& inner)
{
    auto* host = new QWidget(parent);
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(kCardIndent, 0, 0, 0);
    auto* body = new QWidget(host);
    inner = new FlowLayout(body, 10, 4);
    inner->setContentsMargins(0, 0, 0, 0);
    row->addWidget(body, 1);
    return host;
}
} // namespace

void UserCard::setClockForTesting(std::function<QDateTime()> now)
{
    userCardClock() = std::move(now);
}

QDateTime UserCard::now()
{
    return userCardClock() ? userCardClock()() : QDateTime::currentDateTime();
}

UserCard::UserCard(const Json& record, const Json& ownUser, const QString& signedInRole, Hooks hooks, QWidget* parent)
    : QFrame(parent), record_(record), own_(AdminUserRecord::isSelf(record, ownUser)), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("userCard"));
    ThemedStyle::set(this, QStringLiteral("#userCard { background: white; border: 1px solid #e0e0e0; border-radius: 10px; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    column->addWidget(headRow(signedInRole));
    column->addWidget(contactLine());
    if (QWidget* meta = metaLine())
        column->addWidget(meta);
    if (!own_)
        column->addWidget(followupRow());
    if (menu_) {
        auto* menu = new QMenu(menu_);
        for (const auto& entry : UserCardRules::menuEntries(record_, ownUser, signedInRole)) {
            const bool removal = entry.value == QLatin1String("delete");
            QAction* a = removal ? static_cast<QAction*>(dangerMenuEntry(entry.label, menu, [this, value = entry.value] { choose(value); }))
                                 : menu->addAction(entry.label);
            if (removal)
                menu->addAction(a);
            a->setData(entry.value);
            connect(a, &QAction::triggered, this, [this, value = entry.value] { choose(value); });
        }
        menu_->setMenu(menu);
    }
}

QWidget* UserCard::headRow(const QString& signedInRole)
{
    auto* host = new QWidget(this);
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    const bool active = AdminUserRecord::isActive(record_);
    const QString name = AdminReply::text(record_, "name");
    const QString initial = name.isEmpty() ? QStringLiteral("U") : name.left(1).toUpper();
    auto* avatar = cardText(initial, host,
                            QStringLiteral("QLabel { background: %1; color: %2; border-radius: 20px; font-weight: bold; font-size: 16px; }")
                                .arg(active ? QStringLiteral("#e3f2fd") : QStringLiteral("#eeeeee"),
                                     active ? QStringLiteral("#1565c0") : QStringLiteral("#9e9e9e")));
    avatar->setObjectName(QStringLiteral("userCardAvatar"));
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    row->addWidget(avatar, 0, Qt::AlignTop);

    auto* middle = new QVBoxLayout();
    middle->setSpacing(3);
    const QString locale = UserCardRules::localeInline(record_);
    if (!locale.isEmpty()) {
        auto* line = cardText(QStringLiteral("\U0001F310 ") + locale, host, QStringLiteral("color: #607d8b; font-size: 11px;"));
        line->setObjectName(QStringLiteral("userCardLocale"));
        middle->addWidget(line);
    }
    auto* nameLabel = cardText(name, host, QStringLiteral("font-weight: bold; font-size: 14px; color: #212121;"));
    nameLabel->setObjectName(QStringLiteral("userCardName"));
    nameLabel->setMinimumWidth(40);
    middle->addWidget(nameLabel);
    auto* chipHost = new QWidget(host);
    auto* chips = new FlowLayout(chipHost, 6, 4);
    chips->setContentsMargins(0, 0, 0, 0);
    const QString phone = AdminReply::text(record_, "phone");
    if (!phone.isEmpty() && !own_) {
        // WhatsApp's own green (#25d366) carries white letters at only 2:1; its deeper
        // shade, as on the sign-in page's support card, reads at 5.1:1.
        auto* call = cardContactPill(QStringLiteral("Call"), PaintedIcons::phone(13, Qt::white), QColor(0x2e, 0x7d, 0x32), chipHost,
                                     QStringLiteral("userCardCall"));
        connect(call, &QPushButton::clicked, this, [this] { if (hooks_.call) hooks_.call(record_); });
        chips->addWidget(call);
        auto* chat = cardContactPill(QStringLiteral("WhatsApp"), PaintedIcons::chat(13, Qt::white), QColor(0x16, 0x7e, 0x3d), chipHost,
                                     QStringLiteral("userCardWhatsapp"));
        connect(chat, &QPushButton::clicked, this, [this] { if (hooks_.whatsapp) hooks_.whatsapp(record_); });
        chips->addWidget(chat);
    }
    if (own_)
        chips->addWidget(cardPill(QStringLiteral("YOU"), QColor(0x15, 0x65, 0xc0), chipHost, QStringLiteral("userCardYou")));
    chips->addWidget(cardPill(UserCardRules::roleTag(record_), UserCardRules::roleTagColour(record_), chipHost,
                              QStringLiteral("userCardRole")));
    const QString version = AdminReply::text(record_, "app_version");
    if (!version.isEmpty())
        chips->addWidget(cardPill(QStringLiteral("\U0001F4F1 v") + version, QColor(0x00, 0x89, 0x7b), chipHost,
                                  QStringLiteral("userCardVersion")));
    middle->addWidget(chipHost);
    row->addLayout(middle, 1);

    auto* info = new QToolButton(host);
    info->setObjectName(QStringLiteral("userCardInfo"));
    info->setText(QStringLiteral("\u24D8"));
    info->setToolTip(QStringLiteral("View full details"));
    info->setAutoRaise(true);
    connect(info, &QToolButton::clicked, this, [this] { if (hooks_.info) hooks_.info(record_); });
    row->addWidget(info, 0, Qt::AlignTop);
    auto* dot = new QLabel(host);
    dot->setObjectName(QStringLiteral("userCardState"));
    dot->setFixedSize(10, 10);
    dot->setToolTip(active ? QStringLiteral("Active") : QStringLiteral("Inactive"));
    ThemedStyle::set(dot, QStringLiteral("background: %1; border-radius: 5px;").arg(active ? QStringLiteral("#43a047") : QStringLiteral("#e53935")));
    row->addWidget(dot, 0, Qt::AlignTop);
    if (own_) {
        row->addSpacing(28);
    } else {
        menu_ = new QToolButton(host);
        menu_->setObjectName(QStringLiteral("userCardMenu"));
        menu_->setText(QStringLiteral("\u22EE"));
        menu_->setFixedWidth(28);
        menu_->setAutoRaise(true);
        ThemedStyle::set(menu_, QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
        menu_->setPopupMode(QToolButton::InstantPopup);
        row->addWidget(menu_, 0, Qt::AlignTop);
    }
    Q_UNUSED(signedInRole);
    return host;
}

QWidget* UserCard::contactLine()
{
    QLayout* line = nullptr;
    QWidget* host = cardIndented(this, line);
    const QString email = AdminReply::text(record_, "email");
    auto* mail = new QPushButton(email.isEmpty() ? QStringLiteral("\u2709") : QStringLiteral("\u2709 %1  \u29C9").arg(
                                                       fontMetrics().elidedText(email, Qt::ElideRight, 260)),
                                 host);
    mail->setObjectName(QStringLiteral("userCardEmail"));
    mail->setFlat(true);
    mail->setProperty("variant", "text");
    ThemedStyle::set(mail, QStringLiteral("QPushButton { color: #455a64; text-align: left; border: none; }"));
    mail->setEnabled(!email.isEmpty());
    connect(mail, &QPushButton::clicked, this, [this, email] { if (hooks_.copy) hooks_.copy(email); });
    line->addWidget(mail);
    const QString phone = AdminReply::text(record_, "phone");
    if (!phone.isEmpty()) {
        auto* number = new QPushButton(QStringLiteral("\u260E %1  \u29C9").arg(phone), host);
        number->setObjectName(QStringLiteral("userCardPhone"));
        number->setFlat(true);
        number->setProperty("variant", "text");
        ThemedStyle::set(number, QStringLiteral("QPushButton { color: #455a64; text-align: left; border: none; }"));
        connect(number, &QPushButton::clicked, this, [this, phone] { if (hooks_.copy) hooks_.copy(phone); });
        line->addWidget(number);
    }
    return host;
}

QWidget* UserCard::metaLine()
{
    const QString id = AdminReply::text(record_, "id");
    const QString joined = AdminReply::text(record_, "created_at");
    if (id.isEmpty() && joined.isEmpty())
        return nullptr;
    QLayout* line = nullptr;
    QWidget* host = cardIndented(this, line);
    if (!id.isEmpty()) {
        auto* pill = new QPushButton(QStringLiteral("# ID: %1").arg(id), host);
        pill->setObjectName(QStringLiteral("userCardId"));
        const QColor c(0x54, 0x6e, 0x7a);
        ThemedStyle::set(pill, QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 9px; "
                                           "padding: 1px 8px; font-size: 11px; }")
                                .arg(c.name(), cardTint(c, 0.1), cardTint(c, 0.5)));
        connect(pill, &QPushButton::clicked, this, [this, id] { if (hooks_.copy) hooks_.copy(id); });
        line->addWidget(pill);
    }
    if (!joined.isEmpty())
        line->addWidget(cardPill(QStringLiteral("\U0001F4C5 Joined ") + UserCardRules::fmtDate(joined), QColor(0x75, 0x75, 0x75),
                                 host, QStringLiteral("userCardJoined")));
    return host;
}

QWidget* UserCard::followupRow()
{
    auto* host = new QWidget(this);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(kCardIndent, 2, 0, 0);
    column->setSpacing(3);
    auto* top = new QWidget(host);
    auto* flow = new FlowLayout(top, 8, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    auto* chip = new QPushButton(QStringLiteral("\u270E Follow-up"), top);
    chip->setObjectName(QStringLiteral("userCardFollowup"));
    ThemedStyle::set(chip, QStringLiteral("QPushButton { color: #1565c0; background: rgba(21,101,192,0.1); border: none; "
                                       "border-radius: 9px; padding: 2px 10px; font-weight: 600; }"));
    connect(chip, &QPushButton::clicked, this, [this] { if (hooks_.followup) hooks_.followup(record_); });
    flow->addWidget(chip);
    const QDateTime current = now();
    if (const auto due = UserCardRules::duePill(AdminReply::text(record_, "next_followup_at"), current))
        flow->addWidget(cardPill(QStringLiteral("\u25F7 ") + due->text, due->colour, top, QStringLiteral("userCardDue")));
    column->addWidget(top);
    if (AdminReply::text(record_, "last_followup_at").isEmpty())
        return host;
    const QString outcome = AdminUserRecord::outcomeLabel(record_);
    auto* lastRow = new QHBoxLayout();
    lastRow->setSpacing(6);
    lastRow->addWidget(cardText(QStringLiteral("\u21BA"), host, QStringLiteral("color: #757575;")));
    if (!outcome.isEmpty())
        lastRow->addWidget(cardPill(outcome, QColor(0x61, 0x61, 0x61), host, QStringLiteral("userCardOutcome")));
    QString when = QStringLiteral("Last follow-up");
    if (const auto at = AdminUserRecord::dateTime(record_, "last_followup_at"))
        when += QStringLiteral(" · ") + UserCardRules::relativeAgo(at->toLocalTime(), current);
    auto* whenLabel = cardText(when, host, QStringLiteral("color: #616161; font-size: 11px;"));
    whenLabel->setObjectName(QStringLiteral("userCardLastFollowup"));
    lastRow->addWidget(whenLabel);
    lastRow->addStretch(1);
    column->addLayout(lastRow);
    const QString note = AdminReply::text(record_, "last_followup_note");
    auto* noteLabel = cardText(note.isEmpty() ? QStringLiteral("(no note)") : note, host,
                               note.isEmpty() ? QStringLiteral("color: #9e9e9e; font-style: italic; margin-left: 18px;")
                                              : QStringLiteral("color: #424242; margin-left: 18px;"));
    noteLabel->setObjectName(QStringLiteral("userCardNote"));
    noteLabel->setWordWrap(true);
    column->addWidget(noteLabel);
    return host;
}

QStringList UserCard::shownTexts() const
{
    QStringList out;
    for (const QWidget* w : findChildren<QWidget*>()) {
        if (!w->isVisibleTo(this) || w->objectName().isEmpty())
            continue;
        if (const auto* l = qobject_cast<const QLabel*>(w))
            out << w->objectName() + QLatin1Char('=') + l->text();
        else if (const auto* b = qobject_cast<const QPushButton*>(w))
            out << w->objectName() + QLatin1Char('=') + b->text();
    }
    return out;
}

QStringList UserCard::menuLabels() const
{
    QStringList out;
    if (menu_ && menu_->menu())
        for (const QAction* a : menu_->menu()->actions())
            out << a->text();
    return out;
}

void UserCard::choose(const QString& value)
{
    if (hooks_.action)
        hooks_.action(value, record_);
}
