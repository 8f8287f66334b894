/*
 * Puts up two dialogs as coroutines that suspend until the user has closed them. The echo warning
 * only fills in options for the shared confirm dialog and passes its answer back. The microphone
 * tip builds its own scrolling content, with micTipRow making each recommendation, and then runs
 * the finished dialog. Theme colours are looked up from the widget the caller passes in and
 * written into style sheets as fixed values, so text already built does not follow a later change
 * of look. Nothing is kept between calls.
 */
#include "app/screens/live_studio/audio/mic_dialogs.h"

#include "app/config/app_theme.h"
#include "app/config/live_palette.h"
#include "app/config/zq_colors.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"
#include "app/widgets/desk/zq_icon.h"

#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Colours are 0xAARRGGBB; this opaque grey is the tip's surface in whatever look is in force.
constexpr quint32 kTipSurface = 0xFF2A2A2A;
constexpr quint32 kEchoAmber = 0xFFE5B12E;

// Turns a packed colour into a style sheet rgba(). The colour's own alpha byte is ignored and
// alphaPercent decides the opacity: 0xFFE5B12E gives rgba(229,177,46,1), and with alphaPercent 14
// the last part becomes 0.14.
QString micDialogCss(quint32 argb, int alphaPercent = 100)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg((argb >> 16) & 0xFF)
        .arg((argb >> 8) & 0xFF)
        .arg(argb & 0xFF)
        .arg(alphaPercent / 100.0);
}

} // namespace

QCoro::Task<bool> MicDialogs::echoWarning(QWidget* at)
{
    LiveDialog::ConfirmOptions options;
    options.cancelLabel = QStringLiteral("I use headphones");
    options.icon = ZqIcon(ZqIcon::Glyph::headset);
    // The desk's amber of the look in force: the meter's amber is too faint for a glyph
    // on the light dialog.
    options.iconColor = ZqColors::of(at).amber;
    // Unlike the icon's amber above, the confirm colour is the same in every look.
    options.confirmColor = kEchoAmber;
    auto asking = LiveDialog::confirm(at, QStringLiteral("Echo warning"),
                                      QStringLiteral("Hearing your own mic on the speaker can echo back into it. "
                                                     "Use headphones, or keep mic monitoring off."),
                                      QStringLiteral("Turn off"), options);
    co_return co_await asking;
}

// Detail comes before title in the arguments, though the title is drawn on top; all three texts
// are QStrings, so a swapped pair still compiles. The row is a child of parent, which owns it, but
// the caller must still add it to a layout.
QWidget* MicDialogs::micTipRow(bool recommended, const QString& glyph, const QString& detail, const QString& title,
                               QWidget* parent)
{
    // The desk's own green and amber for the look in force: tuned as ink on its ground.
    const ZqColors& zq = ZqColors::of(parent);
    const quint32 color = recommended ? zq.green : zq.amber;
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("micTipRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(10);
    auto* badge = new QLabel(glyph, row);
    badge->setFixedSize(32, 32);
    badge->setAlignment(Qt::AlignCenter);
    // The symbol stands out from its badge: the tint over the dialog's panel is its ground.
    const QColor ink = QColor::fromRgba(color), panel = QColor::fromRgba(zq.panel);
    constexpr double kBadgeTint = 0.14;
    // The badge is painted with a translucent tint, which has no contrast value of its own, so the
    // opaque colour it produces over the panel is worked out per channel. With panel 0.20 and ink
    // 0.70 the result is 0.20 + 0.50 * 0.14 = 0.27. The symbol's colour is then chosen against
    // that.
    const QColor ground = QColor::fromRgbF(panel.redF() + (ink.redF() - panel.redF()) * kBadgeTint,
                                           panel.greenF() + (ink.greenF() - panel.greenF()) * kBadgeTint,
                                           panel.blueF() + (ink.blueF() - panel.blueF()) * kBadgeTint);
    // The same kBadgeTint feeds the painted background and the computed ground, so the two stay in
    // step. int() cuts instead of rounding: 0.14 becomes 14, but 0.29 would become 28.
    badge->setStyleSheet(QStringLiteral("background:%1; color:%2; border-radius:8px; font-size:15px;")
                             .arg(micDialogCss(color, int(kBadgeTint * 100)), AppTheme::readableOn(ink, ground, 3.5).name()));
    line->addWidget(badge, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(1);
    auto* head = new QLabel(title, row);
    const LivePalette& look = LivePalette::of(parent);
    head->setStyleSheet(QStringLiteral("font-size:13px; font-weight:600; color:%1;").arg(micDialogCss(look.text)));
    auto* body = new QLabel(detail, row);
    body->setWordWrap(true);
    body->setStyleSheet(QStringLiteral("font-size:11.5px; color:%1;").arg(micDialogCss(look.textMuted)));
    words->addWidget(head);
    words->addWidget(body);
    line->addLayout(words, 1);
    return row;
}

QCoro::Task<void> MicDialogs::micTip(QWidget* at)
{
    auto* dialog = new LiveDialog(QStringLiteral("Choosing a microphone"));
    // The dialog is created without a parent, so the look is read from the widget it will be shown
    // over.
    const ZqColors& zq = ZqColors::of(at);
    dialog->setIcon(ZqIcon(ZqIcon::Glyph::mic), zq.green);
    // The studio's look keeps its own surface: the words take the palette's colours.
    dialog->setDarkSurface(kTipSurface);
    const LivePalette& look = LivePalette::of(at);
    // Made where they show: a styled part moved to another parent is styled again whole.
    auto* scroll = new QScrollArea(dialog->contentHome());
    scroll->setObjectName(QStringLiteral("micTipContent"));
    // The content follows the viewport's width, which makes the long labels wrap instead of
    // scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The child selectors reach only the scroll area, its viewport and the inner widget, letting
    // the dialog's surface show through. The badges sit deeper and keep their own backgrounds.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setMaximumWidth(400);
    auto* inner = new QWidget(scroll->viewport());
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* lead = new QLabel(QStringLiteral("Use one of these for clear sound:"), inner);
    lead->setStyleSheet(QStringLiteral("color:%1; font-size:13px;").arg(micDialogCss(look.text)));
    col->addWidget(lead);
    col->addWidget(micTipRow(true, QStringLiteral("\u2B8C"), QStringLiteral("Goes into the charging port. Best sound."),
                             QStringLiteral("Plug-in microphone"), inner));
    col->addWidget(micTipRow(true, QString::fromUtf8("\xF0\x9F\x8E\xA7"), QStringLiteral("The one with a cable and a small mic."),
                             QStringLiteral("Wired headset"), inner));
    col->addWidget(micTipRow(true, QString::fromUtf8("\xF0\x9F\x93\xB1"),
                             QStringLiteral("Works well. Keep the phone close to you."),
                             QStringLiteral("The phone itself"), inner));
    // The extra gap sets the one discouraged choice apart from the three recommended ones.
    col->addSpacing(8);
    col->addWidget(micTipRow(false, QStringLiteral("\u2298"),
                             QStringLiteral("They can play sound, but they cannot record."),
                             QStringLiteral("Not Bluetooth earbuds"), inner));
    auto* foot = new QLabel(QStringLiteral("A plugged-in microphone is used on its own. You can also pick one in the "
                                           "audio settings."),
                            inner);
    foot->setWordWrap(true);
    foot->setStyleSheet(QStringLiteral("color:%1; font-size:11.5px;").arg(micDialogCss(look.textMuted)));
    col->addWidget(foot);
    // Qt needs the widget's layout to be in place before setWidget; a layout added afterwards
    // would leave the content invisible.
    scroll->setWidget(inner);
    dialog->setContent(scroll);
    dialog->setActions({LiveDialog::primaryAction(QStringLiteral("Got it"), [dialog] { dialog->close(QVariant()); },
                                                  zq.greenFill)});
    auto showing = LiveDialog::run(at, dialog);
    co_await showing;
}
