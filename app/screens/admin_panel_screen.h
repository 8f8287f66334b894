#pragma once

#include "app/screens/admin_panel/admin_panel_screen.h"
