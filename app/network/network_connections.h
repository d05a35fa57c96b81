// The handset's packet-data connections (GPRS, EDGE, UMTS, HSDPA) with their
// destination network, HTTP proxy and kind, as ConnectionEntry records for
// the connection choice ("HXConfig.dat") and the settings page.
//
// Usage: count first, then fill an array of that many entries:
//   uint32_t count = 0;
//   EnumConnections(nullptr, &count);
//   std::vector<ConnectionEntry> list(count);
//   EnumConnections(list.data(), &count);   // count := entries filled
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "shared/settings/settings_layout.h"

// Counting mode (entries null): *count := the number of qualifying
// connections. Filling mode: fills entries[0 .. *count) with the qualifying
// connections in the order of the connection manager's detailed status, never
// more than *count, and sets *count to the number filled (the set may have
// shrunk since counting). False when the detailed status cannot be read;
// *count is then 0 in counting mode and untouched in filling mode.
bool EnumConnections(ConnectionEntry* entries, uint32_t* count);

// Reads one proxy setting; the default is ReadProxySetting.
typedef bool (*ProxySettingReader)(const wchar_t* description, wchar_t* proxy, size_t units);
// EnumConnections with another reader of the proxy setting (tests count the
// registry reads through it).
bool EnumConnectionsWith(ConnectionEntry* entries, uint32_t* count, ProxySettingReader reader);

// Every destination network's GUID, in the connection manager's order.
bool EnumDestinations(std::vector<GUID>* destinations, uint32_t* count);

// The description of the first HTTP proxy connection whose source network
// is `destination` (description must hold CONNMGR_MAX_DESC units); empty when
// there is none. False when the detailed status cannot be read.
bool FindProxyConnection(const GUID& destination, wchar_t* description);

// The "Proxy" value of the HTTP proxy provider key named `description`
// (HKLM\Comm\ConnMgr\Providers\{EF097F4C-DC4B-4c98-8FF6-AEF805DC0E8E}\<description>)
// into `proxy` of `units` units (64 for a ConnectionEntry). False, with
// `proxy` unchanged, when the key or a text value is missing, when the value
// does not fit, or when the description cannot name a single key (empty,
// a backslash, too long).
bool ReadProxySetting(const wchar_t* description, wchar_t* proxy, size_t units);
