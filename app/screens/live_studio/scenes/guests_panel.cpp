/*
 * Lists the invited guests as cards and lets each card be dragged out as a guest item. The base
 * class compares the text from key() on each refresh and calls build() only when it differs, so
 * the cards come from the guests hook as it stood at the last build. Each card carries its invite
 * id and label as properties, and the panel filters the card's mouse events, turning a press and a
 * long enough move into a drag with that data.
 */
#include "app/screens/live_studio/scenes/guests_panel.h"

#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/scenes/desk_sheets.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/widgets/desk/zq_button.h"

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QVBoxLayout>

GuestsPanel::GuestsPanel(LiveStudio& screen, QWidget* parent) : KeyedPanel(screen, parent)
{
    setObjectName(QStringLiteral("guestsPanel"));
    setContentsMargins(8, 8, 8, 8);
    // The first fill happens here and not in the base constructor, because key() and build() are
    // pure virtual there and resolve to this class only from this point on.
    refresh();
}

// The invite id travels as the path and the id stays null, so whoever takes the drop must find the
// guest by the path.
Json GuestsPanel::dragData(const QString& inviteId, const QString& label)
{
    return Json{{"kind", "guest"}, {"path", jsonread::ss(inviteId)}, {"video", false}, {"id", nullptr},
                {"label", jsonread::ss(label)}, {"icon", "person"}};
}

QString GuestsPanel::key() const
{
    const ScenePanelHooks& hooks = screen_.hooks().scenes;
    QStringList parts;
    // Each guest adds five parts, and a missing photo path counts as empty text so the places stay
    // aligned. The separator is a control character, unlikely in a typed name, which keeps
    // neighbouring parts from running together.
    if (hooks.guests)
        for (const auto& g : hooks.guests())
            parts << g.inviteId << g.name << g.label << g.photoPath.value_or(QString()) << QString::number(g.connected);
    return parts.join(QLatin1Char('\x1f'));
}

void GuestsPanel::build(QWidget* content, QVBoxLayout* column)
{
    const ScenePanelHooks& hooks = screen_.hooks().scenes;
    // An unfilled hook is treated like an empty guest list, so the panel still shows its hint.
    const auto guests = hooks.guests ? hooks.guests() : std::vector<ScenePanelHooks::Guest>();
    if (guests.empty())
        column->addWidget(DeskKit::sectionLabel(tr("No guests invited yet"), content));
    // The call page starts the call, adds boxes for guests and makes their links.
    if (hooks.openVideoCall) {
        // With no guests the button is the panel's main action and invites; once there are guests
        // it steps back and only opens the call.
        auto* call = new ZqButton(guests.empty() ? tr("Invite a guest") : tr("Open the video call"), content);
        call->setObjectName(QStringLiteral("guestsOpenCall"));
        call->setIcon(ZqIcon(ZqIcon::Glyph::camera));
        call->setPrimary(guests.empty());
        // The click handler keeps its own copy of the hook and passes an empty id, since this
        // button belongs to no single guest.
        const auto open = hooks.openVideoCall;
        connect(call, &QAbstractButton::clicked, call, [open] { open(QString()); });
        column->addWidget(call);
    }
    for (const auto& g : guests) {
        QWidget* card = DeskSheets::guestCard(screen_, g.inviteId, content);
        // These two properties are all that startDrag knows about the guest, so their names must
        // match the ones it reads.
        card->setProperty("inviteId", g.inviteId);
        card->setProperty("dragLabel", g.name.isEmpty() ? g.label : g.name);
        card->installEventFilter(this);
        column->addWidget(card);
        if (hooks.guestDesignationRow)
            if (QWidget* row = hooks.guestDesignationRow(g.inviteId, content))
                column->addWidget(row);
        if (hooks.guestAudioRow)
            if (QWidget* row = hooks.guestAudioRow(g.inviteId, content))
                column->addWidget(row);
    }
    column->addStretch(1);
}

// The press point is stored in the card's own coordinates and compared with moves on that card.
// The press is not consumed, so the card still handles it; the move that starts a drag is.
bool GuestsPanel::eventFilter(QObject* watched, QEvent* event)
{
    auto* card = qobject_cast<QWidget*>(watched);
    if (card && event->type() == QEvent::MouseButtonPress)
        pressAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (card && event->type() == QEvent::MouseMove) {
        auto* move = static_cast<QMouseEvent*>(event);
        // The distance is the sum of both axes: with a start distance of 10, a move of 6 across
        // and 4 down begins the drag, while a shorter one stays a click.
        if ((move->buttons() & Qt::LeftButton)
            && (move->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
            startDrag(card);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GuestsPanel::startDrag(QWidget* card)
{
    const Json data = dragData(card->property("inviteId").toString(), card->property("dragLabel").toString());
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kDragMime), QByteArray::fromStdString(data.dump()));
    // The drag takes over the mime data, and Qt disposes of the drag object once it is finished,
    // so neither is deleted here.
    auto* drag = new QDrag(card);
    drag->setMimeData(mime);
    // The picture is limited to a width of 200: a target of 320 is cut to 200, while a card 150
    // wide keeps 150.
    drag->setPixmap(card->grab().scaledToWidth(std::min(card->width(), 200), Qt::SmoothTransformation));
    // This returns only when the drag has ended. The panel may be rebuilt in the meantime, so the
    // card is not used after it.
    drag->exec(Qt::CopyAction);
}
