/*
 * Builds a sheet that presents one account record as a header and titled groups of rows, and
 * passes contact operations on to the caller's hooks. The constructor does the building once: it
 * reads fields through value(), turns those with text into rows by infoRow() or linkRow(),
 * collects the rows per group and gives each group to addSection(). Button handlers look a hook up
 * when clicked and do nothing if it is empty. Object names and the "rowLabel" and "action"
 * properties set while building are the keys by which sectionTitles(), rowLabels() and trigger()
 * find the widgets again, so both sides must change together.
 */
#include "app/screens/admin_panel/user_info_sheet.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/config/app_theme.h"
#include "app/screens/admin_panel/admin_user_record.h"
#include "app/screens/admin_panel/user_card_rules.h"
#include "app/services/admin_reply.h"
#include "app/widgets/brand_icons.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/painted_icons.h"
#include "app/widgets/themed_style.h"

namespace {
const QColor kInfoMuted(0x75, 0x75, 0x75);
const QColor kInfoGreen(0x2e, 0x7d, 0x32);
const QColor kInfoWhatsapp(0x25, 0xd3, 0x66);

// An icon's colour as the theme in force shows it, dark enough (or light enough) to be
// made out on the sheet: the messenger's own bright green is not, on a light sheet.
QColor infoInk(const QColor& lightColour)
{
    // ink() comes first, because it is the theme's version of the colour, not the light one, that
    // has to stand out from the ground. The result holds for the theme at the time of the call; a
    // pixmap painted with it keeps that colour.
    return AppTheme::readableOn(AppTheme::ink(lightColour), AppTheme::textGround(AppTheme::current().colors), 3.5);
}

// A calendar emoji's silhouette is a plain square, so the calendar is painted.
QPixmap infoPixmap(const QString& glyph, int size, const QColor& colour)
{
    if (glyph == QStringLiteral("📅"))
        return PaintedIcons::calendar(size, colour);
    // Outlined symbols with firmer strokes: their hairlines showed paler than their colour.
    if (glyph == QStringLiteral("↗"))
        return GlyphIcons::strongPixmapOf(QStringLiteral("→"), size, colour);
    // The glyph may be empty: infoRow() passes on the empty one it gets from linkRow(), which
    // throws the resulting label away.
    return GlyphIcons::strongPixmapOf(glyph, size, colour);
}

// The label is a fixed square 4 pixels larger than the glyph, 22 by 22 at the default size, so the
// texts of all rows start at the same distance whatever the width of the symbol.
QLabel* infoGlyph(QWidget* parent, const QString& glyph, const QColor& colour, int size = 18)
{
    auto* icon = new QLabel(parent);
    icon->setPixmap(infoPixmap(glyph, size, colour));
    icon->setFixedSize(size + 4, size + 4);
    icon->setAlignment(Qt::AlignCenter);
    return icon;
}

// The action's text is its identity: it is compared here and in infoRow()'s colour choice, shown
// as the tooltip and matched by trigger(). "Open" and any unknown action get the arrow, which
// infoPixmap() then draws as "→".
QString infoActionGlyph(const QString& action)
{
    if (action == QLatin1String("Copy"))
        return QStringLiteral("⧉");
    if (action == QLatin1String("Mail"))
        return QStringLiteral("✉");
    if (action == QLatin1String("Call"))
        return QStringLiteral("☎");
    if (action == QLatin1String("WhatsApp"))
        return QStringLiteral("💬");
    return QStringLiteral("↗");
}
} // namespace

// The record is copied into record_, so handlers can still use it when the caller's own is gone.
// column_ and its layout have to exist before the first row is made, since infoRow() parents rows
// to column_ and addSection() appends to its layout.
UserInfoSheet::UserInfoSheet(QWidget* context, const Json& record, Hooks hooks)
    : BottomSheet(context, {0.70, 0.40, 0.95}), record_(record), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("userInfoSheet"));
    auto* scroll = new QScrollArea(card());
    scroll->setFrameShape(QFrame::NoFrame);
    // The column takes the width of the viewport. With the horizontal bar switched off, this is
    // what makes long values wrap instead of running out of sight.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The card's surface shows through the scrolling column.
    ThemedStyle::set(scroll, QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    column_ = new QWidget(scroll);
    column_->setObjectName(QStringLiteral("userInfoColumn"));
    column_->setAttribute(Qt::WA_TranslucentBackground);
    ThemedStyle::set(column_, QStringLiteral("#userInfoColumn { background: transparent; }"));
    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(6);
    // The column already has its layout when the scroll area takes it, as QScrollArea requires;
    // rows added to that layout afterwards still resize the column.
    scroll->setWidget(column_);
    body()->addWidget(scroll, 1);

    // These texts are captured by value in the handlers below, so a click works with exactly what
    // the row shows.
    const QString name = value("name");
    const QString email = value("email");
    const QString phone = value("phone");
    const QColor accent = DialogStyle::primary(this);

    // Header.
    auto* header = new QHBoxLayout();
    // A blank name gives "U" here and "Unknown" in the label beside it; "anna" gives "A".
    auto* avatar = new QLabel(name.isEmpty() ? QStringLiteral("U") : name.left(1).toUpper(), column_);
    avatar->setObjectName(QStringLiteral("userInfoAvatar"));
    avatar->setFixedSize(48, 48);
    avatar->setAlignment(Qt::AlignCenter);
    // The radius of 24 is half the fixed side of 48, which turns the square label into a disc.
    // Change both together.
    ThemedStyle::set(avatar, QStringLiteral("background: %1; color: white; border-radius: 24px; font-size: 20px; font-weight: bold;").arg(accent.name()));
    header->addWidget(avatar);
    auto* who = new QVBoxLayout();
    auto* nameLabel = new QLabel(name.isEmpty() ? QStringLiteral("Unknown") : name, column_);
    nameLabel->setObjectName(QStringLiteral("userInfoName"));
    // The name is free text from the record. Without this, QLabel guesses the format and would
    // render a name such as "<b>x</b>" as markup.
    nameLabel->setTextFormat(Qt::PlainText);
    ThemedStyle::set(nameLabel, QStringLiteral("font-size: 17px; font-weight: bold;"));
    who->addWidget(nameLabel);
    auto* role = new QLabel(AdminUserRecord::role(record_).toUpper(), column_);
    role->setObjectName(QStringLiteral("userInfoRole"));
    ThemedStyle::set(role, QStringLiteral("color: #616161; font-size: 12px;"));
    who->addWidget(role);
    // The stretch of 1 gives the spare width to the name column and so keeps the state badge at
    // the right edge.
    header->addLayout(who, 1);
    const bool active = AdminUserRecord::isActive(record_);
    auto* state = new QLabel(active ? QStringLiteral("Active") : QStringLiteral("Inactive"), column_);
    state->setObjectName(QStringLiteral("userInfoState"));
    ThemedStyle::set(state, active ? QStringLiteral("color: #2e7d32; background: #e8f5e9; border-radius: 10px; padding: 3px 10px; font-weight: 600;")
                                : QStringLiteral("color: #c62828; background: #ffebee; border-radius: 10px; padding: 3px 10px; font-weight: 600;"));
    header->addWidget(state, 0, Qt::AlignVCenter);
    column->addLayout(header);
    auto* divider = new QFrame(column_);
    divider->setFrameShape(QFrame::HLine);
    ThemedStyle::set(divider, QStringLiteral("color: #e0e0e0;"));
    column->addWidget(divider);

    // Makes a click handler that owns its text and label, so it does not depend on locals of the
    // constructor. The test for an empty hook is needed because calling an empty std::function
    // throws.
    const auto copyOf = [this](QString text, QString label) {
        return [this, text, label] {
            if (hooks_.copy)
                hooks_.copy(text, label);
        };
    };
    // Rows are gathered before the heading is made: the heading stands above them, and only a
    // finished list shows whether there is anything to head.
    std::vector<QWidget*> contact;
    if (!email.isEmpty())
        contact.push_back(infoRow(QStringLiteral("✉"), QStringLiteral("Email"), email,
                                  {{QStringLiteral("Copy"), copyOf(email, QStringLiteral("Email"))},
                                   {QStringLiteral("Mail"), [this, email] {
                                        // Mail shares the launch hook with the web links and is
                                        // told apart by its scheme. The sheet stays open here,
                                        // unlike for a call or a chat.
                                        if (hooks_.launch)
                                            hooks_.launch(QStringLiteral("mailto:") + email);
                                    }}}));
    if (!phone.isEmpty()) {
        contact.push_back(infoRow(QStringLiteral("☎"), QStringLiteral("Phone"), phone,
                                  {{QStringLiteral("Call"), [this, phone] {
                                        // The hook and the record are taken as locals before
                                        // finish(), so that what follows does not read members of
                                        // a sheet that is already closing.
                                        const auto call = hooks_.call;
                                        const Json record = record_;
                                        finish(-1);
                                        if (call)
                                            call(record, phone);
                                    }},
                                   {QStringLiteral("WhatsApp"), [this, phone] {
                                        // Same order as for a call: take the hook, close the
                                        // sheet, then run the hook, so that whatever the hook
                                        // brings up does not meet an open sheet.
                                        const auto chat = hooks_.whatsapp;
                                        finish(-1);
                                        if (chat)
                                            chat(phone);
                                    }},
                                   {QStringLiteral("Copy"), copyOf(phone, QStringLiteral("Phone"))}}));
    }
    // With neither an e-mail address nor a phone number the list is empty and no "Contact" heading
    // appears.
    addSection(QStringLiteral("Contact"), contact);

    std::vector<QWidget*> profile;
    // Captures by reference, so it may be used only while the constructor runs; it must not be
    // stored or connected to a signal.
    const auto plain = [&](const QString& glyph, const QString& label, const QString& text) {
        if (!text.isEmpty())
            profile.push_back(infoRow(glyph, label, text, {}));
    };
    // "India" with the code "IN" reads "India (IN)", and "India" alone when there is no code. A
    // code without a country shows nothing.
    if (const QString country = value("country"); !country.isEmpty()) {
        const QString code = value("country_code");
        plain(QStringLiteral("⚑"), QStringLiteral("Country"), code.isEmpty() ? country : QStringLiteral("%1 (%2)").arg(country, code));
    }
    plain(QStringLiteral("⌖"), QStringLiteral("State"), value("profile_state_name"));
    plain(QStringLiteral("🗣"), QStringLiteral("News language"), value("preferred_language"));
    plain(QStringLiteral("💼"), QStringLiteral("Profession"), value("profession"));
    if (const QString channel = value("channel_name"); !channel.isEmpty())
        profile.push_back(infoRow(QStringLiteral("📺"), QStringLiteral("Channel"), channel,
                                  {{QStringLiteral("Copy"), copyOf(channel, QStringLiteral("Channel"))}}));
    plain(QStringLiteral("📣"), QStringLiteral("Posts on"), value("post_platforms"));
    addSection(QStringLiteral("Profile"), profile);

    std::vector<QWidget*> social;
    if (const QString link = value("social_youtube"); !link.isEmpty())
        social.push_back(linkRow(QStringLiteral("YouTube"), link, new YouTubeIcon(20)));
    if (const QString link = value("social_facebook"); !link.isEmpty())
        social.push_back(linkRow(QStringLiteral("Facebook"), link, new FacebookIcon(20)));
    if (const QString link = value("social_other"); !link.isEmpty())
        social.push_back(linkRow(QStringLiteral("Other"), link, nullptr));
    addSection(QStringLiteral("Social links"), social);

    std::vector<QWidget*> account;
    // The raw field is tested, not the formatted date, so a record without a join date gets no row
    // and fmtDate() is not given an empty text.
    if (const QString created = value("created_at"); !created.isEmpty())
        account.push_back(infoRow(QStringLiteral("📅"), QStringLiteral("Joined"), UserCardRules::fmtDate(created), {}));
    addSection(QStringLiteral("Account"), account);
    // The stretch has to stay the last item. It takes the surplus height so that a short record
    // sits at the top; a section added after it would land below the gap.
    column->addStretch(1);
}

// Trimming makes a field of mere blanks count as empty, so the tests in the constructor leave its
// row out too.
QString UserInfoSheet::value(const char* key) const
{
    return AdminReply::text(record_, key).trimmed();
}

// Sections appear in the order of these calls. The rows are already children of column_; adding
// them here only gives them their place under the heading.
void UserInfoSheet::addSection(const QString& title, const std::vector<QWidget*>& rows)
{
    if (rows.empty())
        return;
    auto* column = static_cast<QVBoxLayout*>(column_->layout());
    auto* heading = new QLabel(title.toUpper(), column_);
    heading->setObjectName(QStringLiteral("userInfoSection"));
    // Starting from the label's own font keeps its family; only weight, size and spacing are
    // changed.
    QFont font = heading->font();
    font.setBold(true);
    font.setPixelSize(11);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    heading->setFont(font);
    ThemedStyle::set(heading, QStringLiteral("color: %1; padding-top: 10px;").arg(DialogStyle::primary(this).name()));
    column->addWidget(heading);
    for (QWidget* row : rows)
        column->addWidget(row);
}

// Lays out a glyph, the label above its value, and one button per action. linkRow() relies on this
// shape: the glyph must stay the first item of the line, and the value label must keep its object
// name.
QWidget* UserInfoSheet::infoRow(const QString& glyph, const QString& label, const QString& text,
                                const std::vector<std::pair<QString, std::function<void()>>>& actions, const QColor&)
{
    auto* row = new QWidget(column_);
    row->setObjectName(QStringLiteral("userInfoRow"));
    // The label is stored on the row as well, so that rowLabels() and trigger() need not search
    // the row's texts for it.
    row->setProperty("rowLabel", label);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->addWidget(infoGlyph(row, glyph, infoInk(kInfoMuted)), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    auto* small = new QLabel(label, row);
    ThemedStyle::set(small, QStringLiteral("color: #525252; font-size: 11px;"));
    texts->addWidget(small);
    auto* big = new QLabel(text, row);
    big->setObjectName(QStringLiteral("userInfoValue"));
    big->setTextFormat(Qt::PlainText);
    // A long value grows downwards rather than pushing the action buttons out of the row.
    big->setWordWrap(true);
    ThemedStyle::set(big, QStringLiteral("font-size: 14px; font-weight: 500;"));
    texts->addWidget(big);
    line->addLayout(texts, 1);
    for (const auto& [action, run] : actions) {
        auto* b = new QToolButton(row);
        b->setObjectName(QStringLiteral("userInfoAct"));
        b->setProperty("action", action);
        b->setToolTip(action);
        b->setAutoRaise(true);
        b->setMinimumSize(34, 34);
        const QColor colour = action == QLatin1String("Call")       ? kInfoGreen
                              : action == QLatin1String("WhatsApp") ? kInfoWhatsapp
                                                                    : kInfoMuted;
        b->setIcon(QIcon(infoPixmap(infoActionGlyph(action), 18, infoInk(colour))));
        b->setCursor(Qt::PointingHandCursor);
        // The connection keeps its own copy of the handler, since the list of actions is usually a
        // temporary. With the row as context, the handler is dropped when the row is destroyed.
        connect(b, &QToolButton::clicked, row, run);
        line->addWidget(b);
    }
    return row;
}

// Takes an ordinary row and alters it: another leading mark, and the value turned into a link.
// `leading` may be null; otherwise the row becomes its parent and thereby its owner, so the caller
// passes a fresh widget without a parent.
QWidget* UserInfoSheet::linkRow(const QString& label, const QString& link, QWidget* leading)
{
    // Shared by the "Open" button and a tap on the link text, so both do the same.
    const auto open = [this, link] {
        if (hooks_.launch)
            hooks_.launch(link);
    };
    QWidget* row = infoRow(QString(), label, link,
                           {{QStringLiteral("Open"), open}, {QStringLiteral("Copy"), [this, link, label] {
                                 if (hooks_.copy)
                                     hooks_.copy(link, label);
                             }}});
    auto* line = static_cast<QHBoxLayout*>(row->layout());
    // The brand mark (or a link icon) in place of the plain glyph.
    delete line->takeAt(0)->widget();
    if (leading) {
        leading->setParent(row);
        line->insertWidget(0, leading, 0, Qt::AlignVCenter);
    } else {
        line->insertWidget(0, infoGlyph(row, QStringLiteral("🔗"), DialogStyle::primary(this)), 0, Qt::AlignVCenter);
    }
    // infoRow() gives each row a label of this name, so the result is used without a null test.
    auto* value = row->findChild<QLabel*>(QStringLiteral("userInfoValue"));
    value->setWordWrap(true);
    // Room for two lines and 4 pixels to spare: a line spacing of 17 gives 38. Longer links are
    // cut on screen only, as the handlers hold the whole text.
    value->setMaximumHeight(value->fontMetrics().lineSpacing() * 2 + 4);
    ThemedStyle::set(value, QStringLiteral("color: %1; text-decoration: underline; font-size: 14px;").arg(DialogStyle::primary(this).name()));
    // A tap on the link opens it; the text is escaped, so a link cannot bring markup.
    value->setTextFormat(Qt::RichText);
    value->setText(QStringLiteral("<a href=\"#\" style=\"color: %1;\">%2</a>").arg(DialogStyle::primary(this).name(), link.toHtmlEscaped()));
    value->setCursor(Qt::PointingHandCursor);
    connect(value, &QLabel::linkActivated, row, open);
    return row;
}

// The titles come back in upper case, because addSection() stores them so. findChildren() returns
// the headings in the order they were created, which is the order on the sheet.
QStringList UserInfoSheet::sectionTitles() const
{
    QStringList out;
    for (QLabel* l : column_->findChildren<QLabel*>(QStringLiteral("userInfoSection")))
        out << l->text();
    return out;
}

// The constructor creates the rows section by section from top to bottom, so the order of creation
// found here is also the visible order.
QStringList UserInfoSheet::rowLabels() const
{
    QStringList out;
    for (QWidget* w : column_->findChildren<QWidget*>(QStringLiteral("userInfoRow")))
        out << w->property("rowLabel").toString();
    return out;
}

// Finds a button by row label and action and clicks it, so the same handler runs as for a real
// click. Returns false when the row was left out or has no such action.
bool UserInfoSheet::trigger(const QString& rowLabel, const QString& action)
{
    for (QWidget* w : column_->findChildren<QWidget*>(QStringLiteral("userInfoRow")))
        if (w->property("rowLabel").toString() == rowLabel)
            for (QToolButton* b : w->findChildren<QToolButton*>(QStringLiteral("userInfoAct")))
                if (b->property("action").toString() == action) {
                    // Return straight after the click: "Call" and "WhatsApp" close the sheet, so
                    // the loops must not go on over its widgets.
                    b->click();
                    return true;
                }
    return false;
}

// Record and hooks are taken by value, because a coroutine keeps its by-value parameters across
// the wait while a reference could dangle. The task ends when the sheet's run does; the result of
// the run is not passed on.
QCoro::Task<void> UserInfoSheet::open(QWidget* context, Json record, Hooks hooks)
{
    auto* sheet = new UserInfoSheet(context, record, std::move(hooks));
    auto shown = BottomSheet::run(sheet);
    co_await shown;
}
