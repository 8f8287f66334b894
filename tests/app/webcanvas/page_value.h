#pragma once
// A value the canvas page computes, read back through its view.

#include <QVariant>
#include <QWebEnginePage>

#include "app/widgets/web_page_view.h"
#include "support/event_wait.h"

namespace webcanvastest {

inline QVariant pageValue(WebPageView* page, const QString& script)
{
    QVariant result;
    bool done = false;
    page->page()->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    testsupport::waitUntil([&] { return done; }, 10000);
    return result;
}

} // namespace webcanvastest
