// HalvexPPC's entry point.
#include <windows.h>

#include "app/shell/startup.h"

// Only the instance is passed on; command line and show state are dropped.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) { return HalvexPPCMain(instance); }
