/*
 * Builds its controls from the desk state and replaces them all after a choice, because the note
 * and the length slider depend on the chosen kind. A control's handler writes the new value into
 * the screen's desk state and then calls changed, which saves the preferences, asks the desk for a
 * new build and queues rebuild. The static text methods need no panel.
 */
#include "app/screens/live_studio/output/transition_panel.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_desk.h"
#include "app/widgets/desk/zq_panel_body.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch_row.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

TransitionPanel::TransitionPanel(LiveStudio& screen, QWidget* parent) : QWidget(parent), screen_(screen)
{
    setObjectName(QStringLiteral("transitionPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

QString TransitionPanel::secondsText(int ms)
{
    // Two decimals first, then trimmed: 1250 gives "1.25", 500 gives "0.50" and then "0.5", 2000
    // gives "2.00", "2." and "2". The point stops the loop, so 10000 keeps the zero of "10".
    QString text = QString::number(ms / 1000.0, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text + QStringLiteral(" s");
}

QString TransitionPanel::takeCaption(const DeskState& desk)
{
    // A kind other than "fade" and "cover" counts as a cut, as it does for the note in the panel.
    if (desk.take == QLatin1String("fade"))
        return tr("Fade %1").arg(secondsText(desk.fadeMs));
    if (desk.take == QLatin1String("cover"))
        return tr("Cover");
    return tr("Cut");
}

void TransitionPanel::rebuild()
{
    if (body_) {
        // deleteLater waits for the event loop, so the old body is hidden and taken out of the
        // layout now; otherwise both would share the panel until then.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    auto* body = new ZqPanelBody(this);
    body->addChild(transitionSection());
    body_ = body;
    layout()->addWidget(body_);
}

QWidget* TransitionPanel::transitionSection()
{
    DeskState& desk = screen_.state().desk;
    auto* section = new ZqSection(tr("Transition"));
    auto* kind = new ZqSegmented({{QStringLiteral("cut"), tr("Cut")},
                                  {QStringLiteral("fade"), tr("Fade")},
                                  {QStringLiteral("cover"), tr("Scene cover")}},
                                 desk.take, section);
    kind->setObjectName(QStringLiteral("transitionKind"));
    connect(kind, &ZqSegmented::tapped, this, [this](const QVariant& value) {
        screen_.state().desk.take = value.toString();
        changed();
    });
    section->addChild(kind);

    auto* note = new QLabel(section);
    note->setObjectName(QStringLiteral("transitionNote"));
    note->setWordWrap(true);
    note->setTextFormat(Qt::PlainText);
    note->setStyleSheet(QStringLiteral("font-size: 11px; color: %1;").arg(DeskKit::css(ZqColors::of(this).textMuted)));
    if (desk.take == QLatin1String("fade"))
        note->setText(tr("TAKE fades the Preview scene in over the program."));
    else if (desk.take == QLatin1String("cover"))
        note->setText(tr("TAKE plays the cover set in the new scene's own settings; a scene without one cuts."));
    else
        note->setText(tr("TAKE switches at once."));
    section->addChild(note);

    // fadeMs stays in the desk state while another kind is chosen, so going back to a fade brings
    // the former length back.
    if (desk.take == QLatin1String("fade")) {
        auto* length = new ZqSliderRow(tr("Length"), desk.fadeMs, kFadeMinMs, kFadeMaxMs, section);
        length->setObjectName(QStringLiteral("transitionFadeMs"));
        // Steps of 100 ms.
        length->setDivisions((kFadeMaxMs - kFadeMinMs) / 100);
        length->setValueText(secondsText(desk.fadeMs));
        // During a drag just the label follows. Storing waits for changeEnd, since changed()
        // rebuilds the panel and would remove the slider under the pointer.
        connect(length, &ZqSliderRow::changed, length,
                [length](double v) { length->setValueText(secondsText(int(std::lround(v)))); });
        connect(length, &ZqSliderRow::changeEnd, this, [this](double v) {
            screen_.state().desk.fadeMs = int(std::lround(v));
            changed();
        });
        section->addChild(length);
    }

    auto* swap = new ZqSwitchRow(tr("After TAKE, Preview shows the former scene"), desk.takeSwap, section);
    swap->setObjectName(QStringLiteral("transitionSwap"));
    connect(swap, &ZqSwitchRow::toggled, this, [this](bool on) {
        screen_.state().desk.takeSwap = on;
        changed();
    });
    section->addChild(swap);
    return section;
}

void TransitionPanel::changed()
{
    // The desk frame may be missing; then the choice stays in the state unsaved, and the panel is
    // still rebuilt.
    if (StudioDesk* frame = screen_.deskFrame()) {
        frame->saveStudioPrefs();
        frame->requestBuild();
    }
    // Not from inside the control's own signal: the control goes with the old body.
    QPointer<TransitionPanel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->rebuild();
    });
}
