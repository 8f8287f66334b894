/*
 * A tap flips the mute flag of the referenced input, repaints the button and then runs the
 * callback. The look is worked out from that flag and the global live mode when redraw() runs: at
 * construction and after each flip.
 */
#include "app/widgets/audio_toggle_button.h"

#include "app/models/template_input.h"
#include "app/services/editor_globals.h"
#include "app/widgets/notice.h"

AudioToggleButton::AudioToggleButton(TemplateInput& input, std::function<void()> onChanged, QWidget* parent)
    : QToolButton(parent)
    , input_(input)
    , onChanged_(std::move(onChanged))
{
    setObjectName(QStringLiteral("audioToggle"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this, [this] { toggle(); });
    redraw();
}

bool AudioToggleButton::showsMuted() const { return EditorGlobals::liveFrameMode() || input_.audioMuted; }

void AudioToggleButton::redraw()
{
    const bool muted = showsMuted();
    setText(muted ? QStringLiteral("🔇") : QStringLiteral("🔊"));
    setStyleSheet(QStringLiteral("QToolButton { font-size: 18pt; color: %1; }").arg(muted ? "#e53935" : "#2e7d32"));
    if (EditorGlobals::liveFrameMode())
        setToolTip(QStringLiteral("Audio is off in live mode"));
    else
        setToolTip(muted ? QStringLiteral("Audio Off (tap to unmute)") : QStringLiteral("Audio On (tap to mute)"));
}

void AudioToggleButton::toggle()
{
    // Returning before the flag is touched keeps the box's own choice for when live mode ends.
    if (EditorGlobals::liveFrameMode()) {
        Notice::show(this, QStringLiteral("In live mode you can't turn on audio."), 4000);
        return;
    }
    // Written first, so that redraw() and the callback both see the new value.
    input_.audioMuted = !input_.audioMuted;
    redraw();
    // Calling an empty std::function would throw.
    if (onChanged_)
        onChanged_();
}
