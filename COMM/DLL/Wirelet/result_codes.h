// Result codes of the service library's transactions and of the exchanges
// they are made of.
#pragma once

namespace wirelet {

constexpr int kResultOk = 2000;
constexpr int kResultRefused = 2;             // connection or request refused at once
constexpr int kResultNoConnection = 2001;     // no connection, request failed, status not 200
constexpr int kResultCancelled = 2002;
constexpr int kResultTimedOut = 2003;
constexpr int kResultBodyBroken = 2004;       // the connection broke while a body was read
constexpr int kResultBadRequest = 2005;       // invalid request description
constexpr int kResultFileNotCreated = 2006;
constexpr int kResultNoStorage = 2007;
constexpr int kResultNoMemory = 2008;
constexpr int kResultNoDeviceInfo = 2009;
constexpr int kResultNoSim = 2010;

}  // namespace wirelet
