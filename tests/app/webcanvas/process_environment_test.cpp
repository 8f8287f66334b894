// The environment is complete once the start-up prepared it: the web engine's first
// start, on the UI thread, adds no variable (an added one can move the table under a
// worker's getenv).
#include <gtest/gtest.h>

#include <QWebEngineProfile>

#include "app/utils/process_environment.h"
#include "app/widgets/web_page_view.h"

extern char** environ;

namespace {

size_t environmentSize()
{
    size_t n = 0;
    for (char** e = environ; *e; ++e)
        ++n;
    return n;
}

} // namespace

TEST(ProcessEnvironment, TheWebEnginesFirstStartAddsNoVariable)
{
    ProcessEnvironment::prepare();
    const size_t prepared = environmentSize();
    ProcessEnvironment::prepare();
    EXPECT_EQ(environmentSize(), prepared) << "a second prepare changed the environment";
    QWebEngineProfile* profile = WebPageView::sharedProfile();
    ASSERT_TRUE(profile);
    EXPECT_EQ(environmentSize(), prepared);
    EXPECT_EQ(qgetenv("force_s3tc_enable"), QByteArray("true"));
}
