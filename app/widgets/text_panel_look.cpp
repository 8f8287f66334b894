/*
 * Copies six theme colours by position; their order must match the struct's fields.
 */
#include "app/widgets/text_panel_look.h"

#include "app/config/app_theme.h"

TextPanelLook TextPanelLook::ofApp()
{
    const ThemeColors& c = AppTheme::current().colors;
    return {c.surface, c.onSurface, c.onSurfaceVariant, c.outline, c.primary, c.onPrimary};
}
