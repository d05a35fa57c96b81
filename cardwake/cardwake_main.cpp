// Cardwake.exe: a program without a window that starts HalvexPPC.
#include <windows.h>

#include "cardwake/launcher.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) { return halvex::cardwake::RunCardwake(); }
