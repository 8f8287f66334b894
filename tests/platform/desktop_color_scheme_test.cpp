// The desktop's light or dark preference as a fresh process reads it from the portal:
// its first answer, and a change the portal announces later.
#include <gtest/gtest.h>

#include "platform/desktop_color_scheme.h"
#include "support/event_wait.h"
#include "support/fake_portal.h"

using Scheme = platform::DesktopColorScheme::Scheme;

// Nothing in this process has used the bus's variant type before the source starts, as
// in the app at start: a change the portal announces afterwards still reaches it.
TEST(DesktopColorScheme, AFreshProcessFollowsTheFirstAnswerAndLaterChanges)
{
    testsupport::PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    testsupport::FakePortal portal(bus.address());
    ASSERT_TRUE(portal.registered());
    portal.settings.colorScheme = 2;
    platform::DesktopColorScheme source(bus.address());
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.scheme() == Scheme::light; }, 5000)) << "the first answer: light";
    for (const auto& [value, scheme] : {std::pair{1u, Scheme::dark}, std::pair{2u, Scheme::light}, std::pair{1u, Scheme::dark}}) {
        portal.announce(value);
        EXPECT_TRUE(testsupport::waitUntil([&] { return source.scheme() == scheme; }, 5000)) << "after the portal announced " << value;
    }
}
