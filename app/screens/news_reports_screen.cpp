#include "app/screens/news_reports_screen.h"

NewsReportsScreen::NewsReportsScreen(bool embedded, QWidget* parent)
    : PageSlotScreen(QStringLiteral("News Reports"), QStringLiteral("newsReportsScreen"),
                     QStringLiteral("Your news reports, with their review status, will be listed here; "
                                    "new reports are sent from here."),
                     !embedded, parent),
      embedded_(embedded)
{
}
