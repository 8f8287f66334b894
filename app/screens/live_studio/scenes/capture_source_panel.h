#pragma once
// The properties tab's source panel for a box that captures: a capture card's input or
// a monitor or window of this computer. Its "Properties" opens the source's settings
// dialog; each change the dialog applies reaches the picture at once, and "Cancel" puts
// back what the source had before.

#include "app/screens/live_studio/scenes/keyed_panel.h"

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>

struct LiveSource;

class CaptureSourcePanel : public KeyedPanel {
    Q_OBJECT
public:
    CaptureSourcePanel(LiveStudio& screen, QWidget* parent = nullptr);

    // The selected box's source of the edited scene, or null.
    static LiveSource* selectedSource(LiveStudio& screen);
    // Opens the settings dialog of the selected box (a capture card or a screen capture).
    static QCoro::Task<void> openProperties(QPointer<LiveStudio> screen);

protected:
    QString key() const override;
    void build(QWidget* content, QVBoxLayout* column) override;
};
