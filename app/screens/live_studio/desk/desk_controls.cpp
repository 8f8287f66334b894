/*
 * Builds a scrolling column of buttons that hold no state of their own: each click is passed to
 * the desk or opens the teleprompter panel. refresh() reads the desk's state and output phase and
 * derives the labels, enablement and colours of the start buttons and the studio label from them.
 * It has to be called again whenever that state changes, since nothing here listens for changes.
 */
#include "app/screens/live_studio/desk/desk_controls.h"

#include "app/screens/live_studio/teleprompter/pc_teleprompter_panel.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/widgets/desk/zq_button.h"

namespace {
namespace desk_controls_parts {

// Turns a phase such as "connecting" into "Connecting…". An empty phase stays empty, so no lone
// ellipsis appears.
QString capitalised(const QString& phase)
{
    if (phase.isEmpty())
        return phase;
    return phase.left(1).toUpper() + phase.mid(1) + QStringLiteral("…");
}

ZqButton* controlButton(const QString& name, QWidget* parent, QVBoxLayout* layout)
{
    auto* button = new ZqButton(QString(), parent);
    button->setObjectName(name);
    // With no focus policy a click leaves the keyboard focus where it was, so keys keep going to
    // the widget that had them.
    button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(button);
    return button;
}

} // namespace desk_controls_parts
} // namespace

namespace dcp = desk_controls_parts;

DeskControls::DeskControls(LiveStudioDesk& desk, QWidget* parent)
    : QWidget(parent)
    , desk_(desk)
{
    setObjectName(QStringLiteral("deskControls"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(4);
    goLive_ = dcp::controlButton(QStringLiteral("deskGoLive"), body, layout);
    record_ = dcp::controlButton(QStringLiteral("deskRecord"), body, layout);
    // The same call goes out whatever the label says; the argument only names the mode, so telling
    // a start from a stop is left to the desk.
    connect(goLive_, &QAbstractButton::clicked, this, [this] { desk_.zqStart(false); });
    connect(record_, &QAbstractButton::clicked, this, [this] { desk_.zqStart(true); });
    QWidget* chips = desk_.slot(QStringLiteral("pcMsLiveChips"), tr("Multistream"));
    chips->setMinimumHeight(28);
    layout->addWidget(chips);
    studio_ = dcp::controlButton(QStringLiteral("deskStudioMode"), body, layout);
    connect(studio_, &QAbstractButton::clicked, this, [this] { desk_.toggleStudio(); });
    settings_ = dcp::controlButton(QStringLiteral("deskOutputSettings"), body, layout);
    settings_->setText(tr("Output settings"));
    connect(settings_, &QAbstractButton::clicked, this, [this] { desk_.zqOpenTool(StudioInspector::settings); });
    teleprompter_ = dcp::controlButton(QStringLiteral("deskTeleprompter"), body, layout);
    teleprompter_->setText(tr("Teleprompter"));
    connect(teleprompter_, &QAbstractButton::clicked, this, [this] { PcTeleprompterPanel::open(&desk_.screen()); });
    exit_ = dcp::controlButton(QStringLiteral("deskExit"), body, layout);
    exit_->setText(tr("Exit"));
    connect(exit_, &QAbstractButton::clicked, this, [this] { desk_.exitStudio(); });
    layout->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    // Has to come after the buttons are made, because refresh() uses goLive_, record_ and studio_
    // without null checks. The other three labels never change and are set above.
    refresh();
}

void DeskControls::refresh()
{
    const LiveStudioState& s = desk_.state();
    const bool streaming = s.onAir && !s.recordMode;
    const bool recording = s.onAir && s.recordMode;
    const bool moving = s.starting || s.busy || desk_.outputPhaseRunning();
    const QString phase = dcp::capitalised(desk_.outputPhase());
    // The button of the mode being started or stopped shows the phase.
    const bool recordMoving = moving && (s.startModePreset ? *s.startModePreset : s.recordMode);
    // While moving, exactly one button takes the phase. With startModePreset holding true,
    // recordMoving is true: Record shows the phase and this button keeps its ordinary label.
    // Without a preset, recordMode decides.
    goLive_->setText(moving && !recordMoving ? phase : streaming ? tr("End live") : tr("Go Live"));
    record_->setText(moving && recordMoving ? phase : recording ? tr("Stop recording") : tr("Record"));
    // On air, the button of the running mode stays enabled because it is also the one that ends
    // it; the other is locked until the output is off. During a start or stop both are locked.
    goLive_->setEnabled(!recording && !moving);
    record_->setEnabled(!streaming && !moving);
    // The casts hold because controlButton() makes every one of these buttons as a ZqButton,
    // though the fields are declared with the base type.
    static_cast<ZqButton*>(goLive_)->setPrimary(!streaming && !recording);
    static_cast<ZqButton*>(goLive_)->setDanger(streaming);
    static_cast<ZqButton*>(record_)->setDanger(recording);
    studio_->setText(s.desk.studioMode ? tr("Exit studio mode") : tr("Studio mode"));
}
