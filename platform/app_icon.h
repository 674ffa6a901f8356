// The program icon's resource id, for the resource script (app_icon.rc), the
// window class and the Linux layer that stands in for the resource. Only
// preprocessor lines, since the resource compiler reads this file too.
#pragma once

#define VELMORA_APP_ICON_ID 101
