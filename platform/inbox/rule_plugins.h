// The rule plug-ins of the inbox service: every class registered under
// HKEY_LOCAL_MACHINE "\Software\Microsoft\Inbox\Svc\SMS\Rules" (a DWORD
// value 1 named after its class id), loaded through its InprocServer32
// registration and initialised on the store.
#pragma once

#include <windows.h>

#include <vector>

#include "platform/inbox/mail_rule.h"

struct LoadedRule {
  HMODULE module = nullptr;
  IMailRuleClient* client = nullptr;
};

extern const wchar_t kInboxRulesKey[];

// Rules that fail to load are skipped (and reported on stderr).
std::vector<LoadedRule> LoadRulePlugins(IMsgStore* store);

// Releases the rules and unloads every library that allows it.
void UnloadRulePlugins(std::vector<LoadedRule>* rules);
