/*
 * Puts the questions of a start on screen and hands each answer back through a coroutine. A
 * question builds a LiveDialog whose buttons close it with a value, then awaits that value; a
 * dialog that ends without one counts as a refusal. The microphone bar works apart from this: it
 * is a child frame of the screen, found again by its object name, so showing, hiding and looking
 * it up share nothing but the widget tree.
 */
#include "app/screens/live_studio/output/start_dialogs.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/scenes/desk_sheets.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"

#include <qcoro/qcorotask.h>

#include <QCheckBox>
#include <QFrame>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// micBar() searches for this name and the style sheet in showMicBar() selects by it, so the two
// spellings must stay equal.
const QString kMicBarName = QStringLiteral("liveMicBar");

// One colour gives the whole look: text and border take it solid, the fill takes it at alpha 46 of
// 255. 0xFFE53935 becomes rgba(229,57,53,46) under #e53935.
QPushButton* startModeTile(const QString& label, quint32 color, std::function<void()> onTap, QWidget* parent)
{
    auto* tile = new QPushButton(label + QStringLiteral("   \u203a"), parent);
    // The label is part of the object name, as in startMode_Record, so rewording a tile also
    // renames it.
    tile->setObjectName(QStringLiteral("startMode_") + label);
    const QColor c = QColor::fromRgba(color);
    tile->setStyleSheet(QStringLiteral("QPushButton{background:rgba(%1,%2,%3,46);color:%4;border:1px solid %4;"
                                       "border-radius:12px;padding:14px;font-weight:600;text-align:left;}")
                            .arg(c.red())
                            .arg(c.green())
                            .arg(c.blue())
                            .arg(c.name()));
    QObject::connect(tile, &QPushButton::clicked, tile, std::move(onTap));
    return tile;
}

} // namespace

namespace StartDialogs {

QCoro::Task<std::optional<bool>> askStartMode(QWidget* at)
{
    auto* dialog = new LiveDialog(QStringLiteral("Start"));
    auto* content = new QWidget(dialog);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(startModeTile(QStringLiteral("Record"), 0xFFE53935u, [dialog] { dialog->close(true); }, content));
    column->addWidget(startModeTile(QStringLiteral("Go live"), 0xFF1565C0u, [dialog] { dialog->close(false); }, content));
    dialog->setContent(content);
    dialog->setActions({LiveDialog::quietAction(QStringLiteral("Cancel"), [dialog] { dialog->close(std::nullopt); })});
    auto running = LiveDialog::run(at, dialog);
    const std::optional<QVariant> answer = co_await running;
    // This test has to come before toBool(): an invalid variant converts to false, and false means
    // "Go live" here, so a cancelled dialog would start a stream.
    if (!answer || !answer->isValid())
        co_return std::nullopt;
    co_return answer->toBool();
}

QCoro::Task<std::pair<bool, bool>> confirmTips(QWidget* at, bool recording)
{
    auto* dialog = new LiveDialog(recording ? QStringLiteral("Before you record") : QStringLiteral("Before you go live"));
    dialog->setDarkSurface(0xFF232323u);
    auto* content = new QWidget(dialog);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // Said for a computer: the studio runs in a window of the desktop. Each tip has its
    // icon in a tinted circle.
    const auto tip = [content](ZqIcon::Glyph glyph, const QString& text) {
        return DeskSheets::tipLine(ZqIcon(glyph), text, content);
    };
    column->addWidget(tip(ZqIcon::Glyph::layers, QStringLiteral("Keep the studio window open. Closing it stops the %1.")
                                                     .arg(recording ? QStringLiteral("recording") : QStringLiteral("stream"))));
    column->addWidget(
        tip(ZqIcon::Glyph::remove, QStringLiteral("Turn on Do Not Disturb so notifications do not pop up over the studio.")));
    column->addWidget(tip(ZqIcon::Glyph::camera, QStringLiteral("Close other programs that use the camera or the microphone.")));
    column->addWidget(tip(ZqIcon::Glyph::lock, QStringLiteral("Do not let the computer sleep or lock the screen.")));
    column->addWidget(tip(ZqIcon::Glyph::infoOutline,
                          QStringLiteral("On a laptop, keep it plugged in \u2014 long sessions use a lot of battery.")));
    auto* again = new QCheckBox(QStringLiteral("Don't show again"), content);
    again->setObjectName(QStringLiteral("tipsDontShow"));
    {
        const ZqColors& c = ZqColors::of(content);
        QPalette pal = again->palette();
        pal.setColor(QPalette::WindowText, ZqText::color(c.textMuted));
        again->setPalette(pal);
    }
    column->addWidget(again);
    dialog->setContent(content);
    dialog->setActions({LiveDialog::quietAction(QStringLiteral("Cancel"), [dialog] { dialog->close(false); }),
                        LiveDialog::filledAction(recording ? QStringLiteral("Start recording") : QStringLiteral("Go live"),
                                                 [dialog] { dialog->close(true); })});
    // The box belongs to the dialog's content and may be destroyed before the await returns; the
    // guarded pointer then turns null.
    QPointer<QCheckBox> box(again);
    auto running = LiveDialog::run(at, dialog);
    const std::optional<QVariant> answer = co_await running;
    const bool confirmed = answer && answer->toBool();
    // The tick counts just together with a confirmation: ticking the box and pressing Cancel gives
    // {false, false}, so the tips are not switched off by a start that did not happen.
    co_return std::make_pair(confirmed, confirmed && box && box->isChecked());
}

// `minutes` goes into the message alone; whether the space is low is for the caller to decide.
QCoro::Task<bool> lowStorage(QWidget* at, int minutes)
{
    auto* dialog = new LiveDialog(QStringLiteral("Low storage"));
    dialog->setMessage(QStringLiteral("About %1 minutes of recording will fit. The recording will stop by itself "
                                      "before the storage is full.")
                           .arg(minutes));
    dialog->setActions({LiveDialog::quietAction(QStringLiteral("Cancel"), [dialog] { dialog->close(false); }),
                        LiveDialog::primaryAction(QStringLiteral("Record anyway"), [dialog] { dialog->close(true); })});
    auto running = LiveDialog::run(at, dialog);
    const std::optional<QVariant> answer = co_await running;
    co_return answer && answer->toBool();
}

QCoro::Task<void> noStorage(QWidget* at)
{
    auto showing = LiveDialog::info(at, QStringLiteral("Not enough storage"),
                                    QStringLiteral("There is not enough space left to record. Free up some storage "
                                                   "and try again."));
    // There is no answer to pass on; awaiting lets the caller continue once the notice has
    // finished.
    co_await showing;
}

void showMicBar(QWidget* screen, std::function<void()> onRetry, std::function<void()> onDismiss)
{
    if (!screen)
        return;
    // An earlier bar goes first, so micBar() finds the new one and its callbacks replace the old
    // ones.
    hideMicBar(screen);
    auto* bar = new QFrame(screen);
    bar->setObjectName(kMicBarName);
    bar->setStyleSheet(QStringLiteral("QFrame#liveMicBar{background:#7A1F1F;border-radius:8px;}"
                                      "QLabel{color:white;} QPushButton{color:white;background:transparent;"
                                      "border:none;font-weight:600;padding:4px 10px;}"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 8, 8, 8);
    row->addWidget(new QLabel(QStringLiteral("The microphone stopped working. Nothing is being recorded."), bar), 1);
    auto* dismiss = new QPushButton(QStringLiteral("Dismiss"), bar);
    dismiss->setObjectName(QStringLiteral("micBarDismiss"));
    auto* retry = new QPushButton(QStringLiteral("Retry"), bar);
    retry->setObjectName(QStringLiteral("micBarRetry"));
    row->addWidget(dismiss);
    row->addWidget(retry);
    // The callback runs before the bar is given up, and either callback may be empty. Deletion is
    // deferred because the clicked button is a child of the bar and is still sending its signal.
    QObject::connect(dismiss, &QPushButton::clicked, bar, [bar, onDismiss] {
        if (onDismiss)
            onDismiss();
        bar->deleteLater();
    });
    QObject::connect(retry, &QPushButton::clicked, bar, [bar, onRetry] {
        if (onRetry)
            onRetry();
        bar->deleteLater();
    });
    // The bar keeps 16 px free on each side, up to 640 px wide and not below 320. A 1000 px screen
    // gives 640, one of 500 gives 468, and one of 300 gives 268, raised to 320.
    const int width = std::min(640, screen->width() - 32);
    bar->setFixedWidth(std::max(width, 320));
    // The width is fixed first so that the height is worked out for it; centring then uses the
    // final size. At 1000 px the bar starts at x = 180.
    bar->adjustSize();
    bar->move((screen->width() - bar->width()) / 2, 16);
    bar->raise();
    bar->show();
}

void hideMicBar(QWidget* screen)
{
    if (QWidget* bar = micBar(screen)) {
        // deleteLater() leaves the frame in the tree until the event loop runs. Hiding it takes it
        // off the screen at once, and clearing the name keeps micBar() from returning a bar that
        // is about to go.
        bar->hide();
        bar->deleteLater();
        bar->setObjectName(QString());
    }
}

QWidget* micBar(QWidget* screen)
{
    // The search stops at direct children, which is where showMicBar() puts the bar; without a
    // screen there is no bar.
    return screen ? screen->findChild<QWidget*>(kMicBarName, Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace StartDialogs
