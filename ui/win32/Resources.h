#pragma once
// Resource ids of the program's own resources (Varnolet.rc).
#define VARNOLET_ICON 1
