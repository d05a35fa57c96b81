// What the plug-in's objects share: its class id, the module's counts and
// its debug output.
#pragma once

#include <windows.h>

// {3AB4C10E-673C-494C-98A2-CC2E91A48125}
constexpr CLSID CLSID_HalvexSmsRule = {0x3AB4C10E, 0x673C, 0x494C, {0x98, 0xA2, 0xCC, 0x2E, 0x91, 0xA4, 0x81, 0x25}};
// The class id as the registry spells it (lower-case "c" in the third group).
extern const wchar_t kRuleClassText[];

// LockServer's count: the module stays loaded while it is not 0.
extern LONG g_lock_count;
// Live CFactory and CMailRuleClient objects: the module stays loaded while
// any exists, since unloading it under them would leave their code gone.
extern LONG g_object_count;

// A formatted line to the debugger (wsprintf conversions); never shown to
// the user.
void DebugLine(const wchar_t* format, ...);
