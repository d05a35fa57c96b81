// What crosses the library's boundary: the parameter block a caller hands
// to SetParams, the notify message and its codes, and the records that
// notifications carry. Caller and library are built separately, so every
// layout here is fixed to the byte and checked below.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wirelet {

constexpr size_t kAddressUnits = 256;
constexpr size_t kConnectionKindUnits = 32;
constexpr size_t kParamsProxyUnits = 64;
constexpr size_t kNameUnits = 32;
constexpr size_t kTelephoneUnits = 20;
constexpr size_t kMailUnits = 64;
constexpr size_t kMessageUnits = 1024;
constexpr size_t kPathUnits = 256;

// A GUID as 16 bytes in the platform's own order.
struct NetworkGuid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};

struct TransactionParams {
  char16_t primary_address[kAddressUnits];    // the transaction servlet
  char16_t component_address[kAddressUnits];  // the component servlet
  uint32_t notify_window;                     // a window handle's 32 bits; 0 for none
  NetworkGuid destination;                    // connection-manager destination network
  char16_t connection_kind[kConnectionKindUnits];  // "CMWAP", "CMNET" or empty
  int32_t client_version;                     // 307
  int32_t reserved;                           // 1, not interpreted
  uint32_t timeout_ms;                        // every network wait
  int32_t command;                            // the transaction to run
  int32_t mandatory;                          // 0 or 1
  int32_t silent;                             // 1: no status texts, few messages
  char16_t proxy[kParamsProxyUnits];          // "host:port" or empty
  char16_t name[kNameUnits];                  // feedback name; 18: the uninstall reason
  char16_t telephone[kTelephoneUnits];
  char16_t mail[kMailUnits];
  char16_t message[kMessageUnits];
};

static_assert(sizeof(NetworkGuid) == 16, "GUID is 16 bytes");
static_assert(offsetof(TransactionParams, primary_address) == 0, "layout");
static_assert(offsetof(TransactionParams, component_address) == 512, "layout");
static_assert(offsetof(TransactionParams, notify_window) == 1024, "layout");
static_assert(offsetof(TransactionParams, destination) == 1028, "layout");
static_assert(offsetof(TransactionParams, connection_kind) == 1044, "layout");
static_assert(offsetof(TransactionParams, client_version) == 1108, "layout");
static_assert(offsetof(TransactionParams, reserved) == 1112, "layout");
static_assert(offsetof(TransactionParams, timeout_ms) == 1116, "layout");
static_assert(offsetof(TransactionParams, command) == 1120, "layout");
static_assert(offsetof(TransactionParams, mandatory) == 1124, "layout");
static_assert(offsetof(TransactionParams, silent) == 1128, "layout");
static_assert(offsetof(TransactionParams, proxy) == 1132, "layout");
static_assert(offsetof(TransactionParams, name) == 1260, "layout");
static_assert(offsetof(TransactionParams, telephone) == 1324, "layout");
static_assert(offsetof(TransactionParams, mail) == 1364, "layout");
static_assert(offsetof(TransactionParams, message) == 1492, "layout");
static_assert(sizeof(TransactionParams) == 3540, "TransactionParams is 3540 bytes");

// The library's message to the notify window: wParam a code below, lParam
// what the code carries. Sent (the worker waits), except kNotifyThreadEnded,
// which is posted.
constexpr uint32_t kServiceNotifyMessage = 0x496;

enum NotifyCode : uint32_t {
  kNotifyStatus = 1,           // UTF-16 text; empty clears the status line
  kNotifyDefinitionVersion = 2,
  kNotifyModuleVersion = 3,
  kNotifyUpdateTime = 4,
  kNotifyDownloadBytes = 6,    // bytes of the current file; 0 starts a download
  kNotifyMessageBox = 11,      // UTF-16 text
  kNotifyQuestion = 12,        // QuestionRecord
  kNotifyToolsDone = 17,
  kNotifyDefinitionsDone = 18,
  kNotifyToolFolder = 19,      // UTF-16 text: the folder of downloaded tools
  kNotifyToolNames = 20,       // UTF-16 text "#a.cab#b.cab#"
  kNotifyThreadEnded = 202,
  kNotifyImport = 203,         // ImportRequest
  kNotifyResult = 205,         // TransactionResult
};

constexpr int32_t kAnswerYes = 6;
constexpr int32_t kAnswerNo = 7;

struct QuestionRecord {
  char16_t text[kMessageUnits];
  int32_t answer;
};

struct TransactionResult {
  int32_t result;
  int32_t command;
};

struct ImportRequest {
  int32_t reserved1;
  char16_t path[kPathUnits];
  char16_t folder[kPathUnits];
  int32_t reserved2;
};

static_assert(sizeof(QuestionRecord) == 2052, "layout");
static_assert(offsetof(QuestionRecord, answer) == 2048, "layout");
static_assert(sizeof(TransactionResult) == 8, "layout");
static_assert(offsetof(ImportRequest, path) == 4, "layout");
static_assert(offsetof(ImportRequest, folder) == 516, "layout");
static_assert(offsetof(ImportRequest, reserved2) == 1028, "layout");
static_assert(sizeof(ImportRequest) == 1032, "layout");

}  // namespace wirelet
