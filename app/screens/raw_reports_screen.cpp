#include "app/screens/raw_reports_screen.h"

RawReportsScreen::RawReportsScreen(QWidget* parent)
    : PageSlotScreen(QStringLiteral("Raw Reports"), QStringLiteral("rawReportsScreen"),
                     QStringLiteral("The raw footage that reporters sent in, before it becomes news, will be listed here."), true, parent)
{
}
