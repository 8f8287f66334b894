#include "app/screens/reporter_recordings_screen.h"

ReporterRecordingsScreen::ReporterRecordingsScreen(QWidget* parent)
    : PageSlotScreen(QStringLiteral("Camera Recording"), QStringLiteral("reporterRecordingsScreen"),
                     QStringLiteral("Your camera recordings for news reports will be listed here."), true, parent)
{
}
