// The screen areas tests leave out of a comparison, from the program's own constants: the
// calendar view's status line, which turns every ten seconds, and its menu bar, lit under the
// pointer.
#pragma once

#include "calendar/menu_bar.h"
#include "dialogs/status_line.h"
#include "script_harness.h"

constexpr shot_rect STATUS_LINE_AREA = {STATUS_LINE_LEFT, STATUS_LINE_TOP, STATUS_LINE_RIGHT, STATUS_LINE_BOTTOM};
constexpr shot_rect MENU_BAR_AREA = {MENU_LEFT, 0, MENU_RIGHT, MENU_BOTTOM};
