// Result codes of service transactions and of every step inside them (the
// HTTP exchange, the message format, downloads, the information files).
#pragma once

namespace service {

constexpr int kResultNoFollowUp = 0;          // the response named a command without a follow-up
constexpr int kResultRefused = 2;             // the HTTP layer refused connection or request at once
constexpr int kResultSuccess = 2000;
constexpr int kResultNoConnection = 2001;     // no connection, request failed, status not 200
constexpr int kResultCancelled = 2002;
constexpr int kResultTimeOut = 2003;
constexpr int kResultInterrupted = 2004;      // the connection broke while a body was read
constexpr int kResultBadRequest = 2005;       // invalid HTTP request description
constexpr int kResultFileNotCreated = 2006;
constexpr int kResultNoStorage = 2007;
constexpr int kResultNoMemory = 2008;
constexpr int kResultNoDeviceInfo = 2009;
constexpr int kResultNoSim = 2010;
constexpr int kResultNoThread = 2011;
constexpr int kResultSilentComponent = 2012;
constexpr int kResultInfoNotWritten = 2016;
constexpr int kResultInstallerStarted = 2020;  // the installer runs on a downloaded component
constexpr int kResultNoComponents = 2023;
constexpr int kResultNotComponentResponse = 2024;
constexpr int kResultComponentsDeclined = 2025;
constexpr int kResultDefinitionsDeclined = 2026;
constexpr int kResultToolsDeclined = 2030;
constexpr int kResultTransactionFailed = 2099;  // bad response, unknown command, nothing to download

}  // namespace service
