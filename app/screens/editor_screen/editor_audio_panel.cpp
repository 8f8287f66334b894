/*
 * Supplies the audio panel for the open track by building a fresh configuration, then reusing the
 * screen's existing panel or making one. The panel's callbacks lead back to the screen and its
 * step operations.
 */
#include "app/screens/editor_screen/editor_audio_panel.h"

#include "app/models/project_model.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/screens/editor_screen/step_operations.h"
#include "app/widgets/audio_edit_panel/audio_edit_panel.h"

#include <QPointer>

namespace EditorAudioPanel {

QWidget* panelFor(EditorScreen& screen, QWidget* parent)
{
    // The callbacks are stored in the panel's configuration, so they test a guarded pointer
    // instead of relying on the screen being alive.
    QPointer<EditorScreen> self(&screen);
    AudioEditPanel::Config config;
    config.track = screen.state().audioEditTrack.value_or(QStringLiteral("vo"));
    config.step = &screen.currentStep();
    config.onChange = [self] {
        if (self)
            self->stepOps().onAudioChanged();
    };
    config.onClose = [self] {
        if (self)
            self->closeAudioEdit();
    };
    // With a single step the callback stays unset.
    if (screen.project().steps.size() >= 2)
        config.onUseOnAllSteps = [self] {
            if (self)
                self->stepOps().startUseBgOnAllSteps();
        };
    auto* panel = screen.findChild<AudioEditPanel*>(QStringLiteral("audioEditPanel"));
    if (!panel)
        return new AudioEditPanel(std::move(config), parent);
    panel->setParent(parent);
    panel->setConfig(std::move(config));
    return panel;
}

} // namespace EditorAudioPanel
