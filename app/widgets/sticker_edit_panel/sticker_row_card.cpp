/*
 * Turns one sticker into a ready list row, holding no state of its own. build() reads the sticker
 * once, asks thumbnail(), title() and subtitle() for what to show, and bakes the colours of the
 * given Look into style sheets. A later change to the sticker or the theme therefore shows only
 * when the row is built again. User input leaves through the Actions callbacks, which are copied
 * into the buttons and the surrounding TapArea, so the caller's Actions object need not outlive
 * the call.
 */
#include "app/widgets/sticker_edit_panel/sticker_row_card.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/config/app_theme.h"
#include "app/models/sticker_item.h"
#include "app/widgets/tap_area.h"

namespace {

// An empty action still gives a visible, enabled button whose click does nothing.
QToolButton* stickerRowButton(const QString& objectName, const QString& glyph, const QString& tip, QWidget* parent,
                              const std::function<void()>& action)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setText(glyph);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    // Seven of them share a row with the thumbnail in a narrow inspector.
    b->setFixedSize(StickerRowCard::kRowButtonSide, StickerRowCard::kRowButtonSide);
    // The action is captured by value because the parameter may refer to a temporary or to
    // build()'s own argument, both gone by the time of a click.
    QObject::connect(b, &QToolButton::clicked, b, [action] {
        if (action)
            action();
    });
    return b;
}

} // namespace

// Both kinds of sticker fill the whole 48 x 48 square, so rows line up whatever the source.
QPixmap StickerRowCard::thumbnail(const StickerItem& s)
{
    QPixmap pm(kThumbSide, kThumbSide);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r(0, 0, kThumbSide, kThumbSide);
    if (s.type == QLatin1String("image")) {
        // A missing path, a missing file and a file Qt cannot decode all end as a null image and
        // so get the mark below.
        const QImage picture = s.imagePath && QFileInfo(*s.imagePath).isFile() ? QImage(*s.imagePath) : QImage();
        if (!picture.isNull()) {
            // Scaling by expanding makes the shorter side fit exactly, and the source rectangle
            // then takes the middle of the longer one. A 200 x 100 picture becomes 96 x 48 and is
            // drawn from x = (96 - 48) / 2 = 24, y = 0.
            const QImage filled = picture.scaled(r.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            p.drawImage(r, filled, QRect((filled.width() - r.width()) / 2, (filled.height() - r.height()) / 2, r.width(), r.height()));
        } else {
            p.fillRect(r, AppTheme::current().colors.surfaceContainerHigh);
            p.setPen(AppTheme::current().colors.onSurfaceVariant);
            QFont f = p.font();
            f.setPixelSize(24);
            p.setFont(f);
            p.drawText(r, Qt::AlignCenter, QStringLiteral("🖼"));
        }
        return pm;
    }
    // setAlphaF replaces the text colour's own alpha for the ground only; the letter below keeps
    // the colour as stored.
    QColor tint = QColor::fromRgba(s.textColor);
    tint.setAlphaF(0.18f);
    p.fillRect(r, tint);
    QFont f(s.fontFamily);
    f.setBold(true);
    f.setPointSize(24);
    p.setFont(f);
    p.setPen(QColor::fromRgba(s.textColor));
    // A sticker without text shows "T", so its square is not left blank.
    p.drawText(r, Qt::AlignCenter, s.text.isEmpty() ? QStringLiteral("T") : s.text.left(1));
    return pm;
}

QString StickerRowCard::title(const StickerItem& s)
{
    if (s.type == QLatin1String("image")) {
        if (!s.imagePath || s.imagePath->isEmpty())
            return QStringLiteral("Image");
        // Both separators are searched and the later one wins: "C:\pics\a.png" gives cut 7 and
        // "a.png". Without a separator both searches return -1, and mid(0) keeps the whole string.
        const qsizetype cut = std::max(s.imagePath->lastIndexOf(QLatin1Char('/')), s.imagePath->lastIndexOf(QLatin1Char('\\')));
        return s.imagePath->mid(cut + 1);
    }
    // The limit applies to the text before the dots: 30 characters stay as they are, 31 become 30
    // plus "...".
    return s.text.size() > kTitleChars ? s.text.left(kTitleChars) + QStringLiteral("...") : s.text;
}

// An outlined 3D text that loops reads "Outline + 3D · Loop". The effect flags of an image sticker
// are ignored, but its display mode is still appended; a mode other than "once" or "loop" adds
// nothing.
QString StickerRowCard::subtitle(const StickerItem& s)
{
    QString out;
    if (s.type == QLatin1String("image")) {
        out = QStringLiteral("Image sticker");
    } else {
        QStringList effects;
        if (s.outlineEnabled)
            effects << QStringLiteral("Outline");
        if (s.shadowEnabled)
            effects << QStringLiteral("Shadow");
        if (s.gradientEnabled)
            effects << QStringLiteral("Gradient");
        if (s.is3D)
            effects << QStringLiteral("3D");
        out = effects.isEmpty() ? QStringLiteral("Plain text") : effects.join(QStringLiteral(" + "));
    }
    if (s.displayMode == QLatin1String("once"))
        out += QStringLiteral(" · One-time");
    else if (s.displayMode == QLatin1String("loop"))
        out += QStringLiteral(" · Loop");
    return out;
}

StickerRowCard::Look StickerRowCard::Look::ofApp()
{
    const ThemeColors& c = AppTheme::current().colors;
    // The values follow the order in which Look declares its fields. The invalid QColor stands at
    // buttonInk, so build() writes no button rules for the app's own look.
    return {c.surfaceContainer, c.primaryContainer, c.primary, c.onSurface, c.onSurfaceVariant, QColor(), c.primary, c.error};
}

// The caller gets the TapArea that wraps the card, not the card itself, and places that in its
// layout. To find the card, search for its object name, which carries the index.
QWidget* StickerRowCard::build(const StickerItem& s, int index, int count, bool isSelected, Actions actions, QWidget* parent,
                               const Look& look)
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("stickerCard_%1").arg(index));
    card->setProperty("selected", isSelected);
    // The rule names this one frame by its id. QLabel derives from QFrame, so a plain "QFrame"
    // rule would also put the ground and border on the labels inside.
    QString sheet = QStringLiteral("QFrame#%1 { background: %2; border-radius: 10px; border: %3; }")
                        .arg(card->objectName(), isSelected ? look.selectedGround.name() : look.ground.name(),
                             isSelected ? QStringLiteral("2px solid ") + look.selectedEdge.name() : QStringLiteral("1px solid transparent"));
    if (look.buttonInk.isValid()) {
        // The disabled state needs a rule of its own, since the plain QToolButton rule matches
        // disabled buttons too and would hide that an arrow is off. HexArgb is needed because
        // name() alone drops the alpha.
        QColor dim = look.buttonInk;
        dim.setAlphaF(0.38);
        sheet += QStringLiteral(" QToolButton { color: %1; } QToolButton:disabled { color: %2; }")
                     .arg(look.buttonInk.name(), dim.name(QColor::HexArgb));
    }
    card->setStyleSheet(sheet);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(2);
    auto* thumb = new QLabel(card);
    thumb->setPixmap(thumbnail(s));
    thumb->setFixedSize(kThumbSide, kThumbSide);
    row->addWidget(thumb);
    auto* texts = new QVBoxLayout;
    auto* titleLabel = new QLabel(title(s), card);
    titleLabel->setObjectName(QStringLiteral("stickerCardTitle"));
    // The title is the user's text or a file name. With automatic format detection a text such as
    // "<b>Hi</b>" would be rendered as markup.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true); // a narrow panel wraps the title rather than cut it
    // The card's own ink: a dark desk hands its light ink to the labels it holds.
    titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(look.ink.name()));
    // The texts take the room the buttons leave: a long word never widens the row.
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(titleLabel);
    auto* sub = new QLabel(subtitle(s), card);
    sub->setObjectName(QStringLiteral("stickerCardSubtitle"));
    sub->setStyleSheet(QStringLiteral("color: %1;").arg(look.subInk.name()));
    sub->setWordWrap(true);
    sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(sub);
    row->addLayout(texts, 1);

    const auto move = actions.move;
    QToolButton* up = stickerRowButton(QStringLiteral("stickerUp"), QStringLiteral("▲"), QStringLiteral("Move up"), card,
                                       [move] { if (move) move(-1); });
    // With a single sticker (index 0, count 1) both arrows are disabled.
    up->setEnabled(index > 0);
    row->addWidget(up);
    QToolButton* down = stickerRowButton(QStringLiteral("stickerDown"), QStringLiteral("▼"), QStringLiteral("Move down"), card,
                                         [move] { if (move) move(1); });
    down->setEnabled(index < count - 1);
    row->addWidget(down);
    // One animation, in or out, is enough for the preview button; without it the row is one button
    // shorter.
    if (s.inAnimation != QLatin1String("none") || s.outAnimation != QLatin1String("none"))
        row->addWidget(stickerRowButton(QStringLiteral("stickerPreview"), QStringLiteral("▶"), QStringLiteral("Preview animation"),
                                        card, actions.preview));
    // Both kinds share the edit action and the object name. Only the glyph and the tip differ, so
    // the callback itself has to tell an image from a text.
    const bool image = s.type == QLatin1String("image");
    row->addWidget(stickerRowButton(QStringLiteral("stickerEdit"), image ? QStringLiteral("🖼") : QStringLiteral("✎"),
                                    image ? QStringLiteral("Replace image") : QStringLiteral("Edit text"), card, actions.edit));
    QToolButton* copy = stickerRowButton(QStringLiteral("stickerCopy"), QStringLiteral("⧉"), actions.copyTip, card, actions.copy);
    QToolButton* settings = stickerRowButton(QStringLiteral("stickerSettings"), QStringLiteral("⚙"), QStringLiteral("Settings"), card,
                                             actions.toggle);
    // A sheet set on the button itself wins over the card's QToolButton rule, so the lit colour
    // shows even when the look gives a button ink. The delete button below relies on the same.
    if (isSelected)
        settings->setStyleSheet(QStringLiteral("color: %1;").arg(look.lit.name()));
    // Both buttons exist before the order is chosen; only their places in the layout swap.
    row->addWidget(actions.settingsBeforeCopy ? settings : copy);
    row->addWidget(actions.settingsBeforeCopy ? copy : settings);
    QToolButton* remove = stickerRowButton(QStringLiteral("stickerDelete"), QStringLiteral("🗑"), QStringLiteral("Delete"), card,
                                           actions.remove);
    remove->setStyleSheet(QStringLiteral("color: %1;").arg(look.danger.name()));
    row->addWidget(remove);
    // The row and the settings button run the same toggle, so a click on either has the same
    // effect.
    const auto toggle = actions.toggle;
    return new TapArea(card, [toggle] { if (toggle) toggle(); }, parent);
}
