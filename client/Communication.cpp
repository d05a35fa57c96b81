// Communication's entry point. The command word is read from the whole
// command line: HalvexPPC starts the program with the word alone as its
// command line, which the C runtime's lpCmdLine does not always pass on.
#include <windows.h>

#include "client/communication_main.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  return CommunicationMain(instance, GetCommandLineW());
}
