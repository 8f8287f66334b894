// The application's look for tests that link it: every widget a test builds and every
// picture it takes is drawn with the theme, palette, style sheet and fonts the running
// app applies at start (the light theme of the default seed).
#include "app/config/app_theme.h"

extern "C" void tarnwick_test_app_look()
{
    AppTheme::apply(AppTheme::buildLight());
}
