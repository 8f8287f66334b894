#pragma once
// Boxes that capture this computer's picture: a whole monitor ("Entire screen") or one
// application window ("App window"). Making such a source through the capture dialog,
// the panel's capture section and editing a box's capture with the program following
// the dialog.
//
// A window is found again by its title, class and program: a scene made on another
// system names windows nothing here matches, so its capture shows nothing until a window
// is chosen again.

#include "app/models/live/live_source.h"
#include "app/screens/live_studio/sources/screen_part.h"

#include <qcoro/qcorofwd.h>

#include <QObject>

#include <functional>
#include <optional>

class LiveStudio;
class QWidget;

class ScreenSources : public QObject {
public:
    // The capture dialog: the final map, none when cancelled.
    using AskCapture = std::function<QCoro::Task<std::optional<Json>>(QWidget* at, Json settings,
                                                                      std::function<void(const Json&)> onChange)>;

    static ScreenSources* attach(LiveStudio* screen);
    static ScreenSources* of(const LiveStudio* screen);

    static Json defaults(bool window);
    QCoro::Task<std::optional<LiveSource>> pcNewScreenSource(bool window, std::optional<LiveSource> from = std::nullopt);
    // The "Entire screen" or "App window" section of box `window` of the edited scene.
    QWidget* pcScreenSettingsBody(int window, const LiveSource& source, bool program, QWidget* parent);
    QCoro::Task<void> pcEditScreen(int window, bool program);

    AskCapture askCapture;

private:
    explicit ScreenSources(LiveStudio* screen);
    template <class Part, class Screen>
    friend Part* screen_part::attach(Screen* screen);
    void install();

    LiveStudio* screen_;
};
