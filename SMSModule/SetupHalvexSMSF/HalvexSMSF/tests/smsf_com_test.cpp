// The plug-in library as the inbox service uses it: its exports, its COM
// contract, its registration, and ProcessMessage against a device store with
// a stand-in HalvexPPC window in this process.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "shared/messages/sms_handoff.h"
#include "SMSModule/SetupHalvexSMSF/HalvexSMSF/tests/stand_in_halvexppc.h"
#include "platform/inbox/mail_rule.h"
#include "platform/mapi/tests/mapi_fixture.h"

namespace {

// The id, keys and value are written out here instead of taken from the library's header, so a
// change there makes these tests fail.
const CLSID kRuleClass = {0x3AB4C10E, 0x673C, 0x494C, {0x98, 0xA2, 0xCC, 0x2E, 0x91, 0xA4, 0x81, 0x25}};
const wchar_t kClassKey[] = L"CLSID\\{3AB4C10E-673C-494c-98A2-CC2E91A48125}";
const wchar_t kRulesKey[] = L"Software\\Microsoft\\Inbox\\Svc\\SMS\\Rules";
const wchar_t kRuleValue[] = L"{3AB4C10E-673C-494c-98A2-CC2E91A48125}";

// The calling convention must be that of the exports; on 32-bit x86 a mismatch would unbalance the
// stack.
typedef HRESULT(STDAPICALLTYPE* GetClassObjectFn)(REFCLSID, REFIID, void**);
typedef HRESULT(STDAPICALLTYPE* NoArgsFn)();

// The library: next to this program when installed in a device, else in
// the build tree (through Wine's Z: drive).
std::wstring LibraryPath() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring installed(self);
  // The + 1 keeps the last backslash: "C:\dir\test.exe" gives "C:\dir\HalvexSMSF.dll". With no
  // backslash, npos + 1 wraps to 0 and the bare file name remains.
  installed = installed.substr(0, installed.rfind(L'\\') + 1) + L"HalvexSMSF.dll";
  if (GetFileAttributesW(installed.c_str()) != INVALID_FILE_ATTRIBUTES) return installed;
  std::wstring built = L"Z:";
  // Widens the path and turns its slashes, so "/out/x.dll" becomes "Z:\out\x.dll".
  for (const char* p = HALVEX_SMSF_DLL; *p; ++p) built += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  return built;
}

// Keeps the library loaded for as long as the object lives. A failed load leaves module_ null, so
// loaded() has to be checked before an export is asked for.
class Library {
 public:
  Library() : module_(LoadLibraryW(LibraryPath().c_str())) {}
  ~Library() {
    if (module_) FreeLibrary(module_);
  }
  bool loaded() const { return module_ != nullptr; }
  GetClassObjectFn GetClassObject() { return reinterpret_cast<GetClassObjectFn>(Proc("DllGetClassObject")); }
  // Fits the exports without parameters: DllCanUnloadNow, DllRegisterServer and
  // DllUnregisterServer.
  NoArgsFn Export(const char* name) { return reinterpret_cast<NoArgsFn>(Proc(name)); }

 private:
  FARPROC Proc(const char* name) { return GetProcAddress(module_, name); }
  HMODULE module_;
};

class PluginTest : public mapitest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_TRUE(library_.loaded()) << "HalvexSMSF.dll not found";
    ASSERT_EQ(library_.GetClassObject()(kRuleClass, IID_IClassFactory, reinterpret_cast<void**>(&factory_)), S_OK);
  }
  void TearDown() override {
    // Release runs code inside the library, which is still loaded here because library_ is
    // destroyed after TearDown. A test that releases the factory itself must set factory_ to null,
    // or it would be released twice.
    if (factory_) factory_->Release();
    StoreTest::TearDown();
  }

  IMailRuleClient* NewClient() {
    IMailRuleClient* client = nullptr;
    EXPECT_EQ(factory_->CreateInstance(nullptr, IID_IMailRuleClient, reinterpret_cast<void**>(&client)), S_OK);
    return client;
  }

  Library library_;
  IClassFactory* factory_ = nullptr;
};

TEST_F(PluginTest, ClassObjectOnlyForTheRuleClass) {
  // Differs from the rule's class id in the last byte only, 0x26 instead of 0x25, so a partial
  // comparison would be caught.
  const CLSID other = {0x3AB4C10E, 0x673C, 0x494C, {0x98, 0xA2, 0xCC, 0x2E, 0x91, 0xA4, 0x81, 0x26}};
  // Starts non-null, so that the null check below shows that the refused query cleared it.
  void* out = &out;
  EXPECT_EQ(library_.GetClassObject()(other, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  // The interface is asked of the factory, not of the object it makes, so even the rule's own
  // interface is refused.
  EXPECT_EQ(library_.GetClassObject()(kRuleClass, IID_IMailRuleClient, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(library_.GetClassObject()(kRuleClass, IID_IClassFactory, nullptr), E_INVALIDARG);
}

TEST_F(PluginTest, FactoryRefusesAggregationAndNullOutPointers) {
  // CreateInstance only tests outer for null and does not call it, so any interface pointer
  // serves.
  IUnknown* outer = reinterpret_cast<IUnknown*>(factory_);
  void* out = nullptr;
  EXPECT_EQ(factory_->CreateInstance(outer, IID_IMailRuleClient, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory_->QueryInterface(IID_IUnknown, nullptr), E_INVALIDARG);
  // The null pointer is refused by the new client's QueryInterface; the Release that follows in
  // CreateInstance then deletes the client.
  EXPECT_EQ(factory_->CreateInstance(nullptr, IID_IMailRuleClient, nullptr), E_INVALIDARG);
  out = &out;
  EXPECT_EQ(factory_->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  IMailRuleClient* client = NewClient();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->QueryInterface(IID_IMailRuleClient, nullptr), E_INVALIDARG);
  MRCACCESS access = MRC_ACCESS_NONE;
  EXPECT_EQ(client->Initialize(store_.p, &access), S_OK);
  EXPECT_EQ(access, MRC_ACCESS_WRITE);
  // NewClient's reference is the first, so the count goes 2, 1, 0. At 0 the client has deleted
  // itself and must not be used again.
  EXPECT_EQ(client->AddRef(), 2u);
  EXPECT_EQ(client->Release(), 1u);
  EXPECT_EQ(client->Release(), 0u);
}

TEST_F(PluginTest, LibraryStaysLoadedWhileObjectsLiveOrALockIsHeld) {
  NoArgsFn can_unload = library_.Export("DllCanUnloadNow");
  ASSERT_NE(can_unload, nullptr);
  IMailRuleClient* client = NewClient();
  EXPECT_EQ(can_unload(), S_FALSE) << "factory and client alive";
  // The lock is taken while the factory still exists. After the two releases below no object is
  // left, and the lock alone makes DllCanUnloadNow answer S_FALSE.
  factory_->LockServer(TRUE);
  factory_->Release();
  factory_ = nullptr;
  client->Release();
  EXPECT_EQ(can_unload(), S_FALSE) << "locked";
  // The lock count belongs to the module, not to a factory, so a new factory can undo the lock
  // taken through the first one.
  ASSERT_EQ(library_.GetClassObject()(kRuleClass, IID_IClassFactory, reinterpret_cast<void**>(&factory_)), S_OK);
  factory_->LockServer(FALSE);
  factory_->Release();
  factory_ = nullptr;
  EXPECT_EQ(can_unload(), S_OK);
}

// A key that exists but cannot be opened for reading also counts as absent.
bool KeyExists(HKEY root, const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

TEST_F(PluginTest, RegistrationWritesTheClassAndRuleAndUnregistrationLeavesNothing) {
  ASSERT_EQ(library_.Export("DllRegisterServer")(), S_OK);
  wchar_t server[MAX_PATH] = {};
  DWORD size = sizeof server;
  const std::wstring inproc = std::wstring(kClassKey) + L"\\InprocServer32";
  EXPECT_EQ(RegGetValueW(HKEY_CLASSES_ROOT, inproc.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, server, &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(server, L"halvexsmsf.dll");
  // The size is in bytes and includes the terminator: 14 characters and the null make 15 units, or
  // 30 bytes.
  EXPECT_EQ(size, sizeof(L"halvexsmsf.dll"));
  DWORD rule = 0;
  // RegGetValueW takes the buffer's size in and gives the data's size back, so the string's 30 has
  // to be replaced before the next call.
  size = sizeof rule;
  EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, kRulesKey, kRuleValue, RRF_RT_REG_DWORD, nullptr, &rule, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(rule, 1u);

  ASSERT_EQ(library_.Export("DllUnregisterServer")(), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClassKey));
  // The value is looked up rather than the key, because unregistration deletes the rule's value
  // and leaves the Rules key itself in place.
  EXPECT_NE(RegGetValueW(HKEY_LOCAL_MACHINE, kRulesKey, kRuleValue, RRF_RT_ANY, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
}

// ---- ProcessMessage with a stand-in HalvexPPC window -------------------------

using standin::g_handoffs;
using standin::g_received;
using standin::StandInWindow;

// handled starts as MRC_HANDLED_CONTINUE, which the rule does not write, and event_type as 0x5A5A,
// so an output left alone can be told from one that was set.
struct Processed {
  HRESULT hr = E_FAIL;
  ULONG event_type = 0x5A5A;
  MRCHANDLED handled = MRC_HANDLED_CONTINUE;
};

class ProcessTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    OpenFolder(u"Inbox", &inbox_);
  }

  // Creates a message in the inbox and runs the rule on it. With a null name PR_SENDER_NAME_W is
  // not set, which makes the rule's last property read return a warning.
  Processed Process(const char16_t* text, const char16_t* from, const char16_t* name) {
    mapitest::Ref<IMessage> message;
    EXPECT_EQ(inbox_->CreateMessage(nullptr, 0, message.out()), S_OK);
    SPropValue props[] = {mapitest::Text(PR_SUBJECT_W, text), mapitest::Text(PR_SENDER_EMAIL_ADDRESS_W, from),
                          mapitest::Time(PR_MESSAGE_DELIVERY_TIME, 0x01D9000000000042ull)};
    EXPECT_EQ(message->SetProps(3, props, nullptr), S_OK);
    if (name) {
      SPropValue sender = mapitest::Text(PR_SENDER_NAME_W, name);
      EXPECT_EQ(message->SetProps(1, &sender, nullptr), S_OK);
    }
    // Kept in a member so that a test can run the rule on this id again after the message has been
    // deleted.
    message_id_ = mapitest::EntryIdOf(message.p);
    return Run(message_id_, mapitest::EntryIdOf(inbox_.p));
  }

  // Runs a fresh client once. The ids are copies, since ProcessMessage takes non-const pointers,
  // and they live until the call has returned.
  Processed Run(std::vector<uint8_t> message, std::vector<uint8_t> folder) {
    Processed out;
    IMailRuleClient* client = NewClient();
    if (!client) return out;
    out.hr = client->ProcessMessage(store_.p, static_cast<ULONG>(message.size()),
                                    reinterpret_cast<LPENTRYID>(message.data()), static_cast<ULONG>(folder.size()),
                                    reinterpret_cast<LPENTRYID>(folder.data()), &out.event_type, &out.handled);
    client->Release();
    return out;
  }

  LONG InboxCount() { return mapitest::LongOf(inbox_.p, PR_CONTENT_COUNT); }

  mapitest::Ref<IMAPIFolder> inbox_;
  std::vector<uint8_t> message_id_;
};

TEST_F(ProcessTest, WithoutHalvexPpcTheMessageIsLeftAlone) {
  // Reset by hand, because no StandInWindow is made here whose constructor would do it.
  g_handoffs = 0;
  const Processed p = Process(u"hello", u"+15550100", u"Ann");
  EXPECT_EQ(p.hr, S_OK);
  EXPECT_EQ(p.handled, MRC_NOT_HANDLED);
  EXPECT_EQ(p.event_type, 0x5A5Au);
  EXPECT_EQ(g_handoffs, 0);
  EXPECT_EQ(InboxCount(), 1);
}

TEST_F(ProcessTest, TheRecordCarriesSenderNameTextAndTime) {
  StandInWindow window(1);
  ASSERT_TRUE(window.made());
  const Processed p = Process(u"Hello \u4f60\u597d", u"+861391234567", u"Wang Wei");
  EXPECT_EQ(p.hr, S_OK);
  EXPECT_EQ(g_handoffs, 1);
  EXPECT_EQ(g_received.address, u"+861391234567");
  EXPECT_EQ(g_received.name, u"Wang Wei");
  EXPECT_EQ(g_received.text, u"Hello \u4f60\u597d");
  // Both halves of the time are non-zero and differ, so swapped or lost halves would show.
  EXPECT_EQ(g_received.delivery_time, 0x01D9000000000042ull);
}

TEST_F(ProcessTest, AnswersOtherThanTwoKeepTheMessage) {
  // Each round's window is destroyed at the end of the round and the next one resets g_handoffs,
  // so the count is 1 every time. The kept messages add up to the 3 checked at the end.
  for (LRESULT answer : {0, 1, 3}) {
    StandInWindow window(answer);
    const Processed p = Process(u"keep me", u"+1", u"A");
    EXPECT_EQ(g_handoffs, 1) << answer;
    // The message has no PR_SENDER_NAME_W missing here, so the last read is S_OK.
    EXPECT_EQ(p.hr, S_OK) << answer;
    EXPECT_EQ(p.handled, MRC_NOT_HANDLED) << answer;
  }
  EXPECT_EQ(InboxCount(), 3);
}

TEST_F(ProcessTest, AMissingPropertyIsHandedOffEmptyAndItsWarningReturned) {
  StandInWindow window(1);
  const Processed p = Process(u"", u"+1", nullptr);
  EXPECT_EQ(p.hr, MAPI_W_ERRORS_RETURNED) << "the sender name, read last, is missing";
  EXPECT_EQ(g_handoffs, 1);
  EXPECT_EQ(g_received.name, u"");
  EXPECT_EQ(g_received.text, u"") << "an empty text is still handed off";
}

TEST_F(ProcessTest, AnswerTwoDeletesTheMessageAndReportsItHandled) {
  StandInWindow window(2);
  const Processed p = Process(u"infected", u"+1", u"A");
  EXPECT_EQ(p.hr, S_OK);
  // The answer 2 is kAnswerDelete; only the deletion replaces the initial 0x5A5A.
  EXPECT_EQ(p.event_type, fnevObjectDeleted);
  EXPECT_EQ(p.handled, MRC_HANDLED_DONTCONTINUE);
  EXPECT_EQ(InboxCount(), 0);
}

TEST_F(ProcessTest, AFolderThatCannotBeOpenedKeepsTheMessageAndFails) {
  StandInWindow window(2);
  Process(u"first", u"+1", u"A");  // deleted: gives a message id that no longer opens
  mapitest::Ref<IMessage> kept;
  AddReceived(inbox_.p, u"second", u"+1", 5, 0, &kept);
  std::vector<uint8_t> bad_folder = mapitest::EntryIdOf(inbox_.p);
  // The XOR flips seven bits of one byte, so the id is certain to differ while its length stays
  // the same.
  bad_folder[8] ^= 0x7F;
  // The window answers 2, so the rule gets past the hand-off and fails on opening the folder,
  // before anything is deleted.
  const Processed p = Run(mapitest::EntryIdOf(kept.p), bad_folder);
  EXPECT_TRUE(FAILED(p.hr));
  EXPECT_EQ(p.handled, MRC_NOT_HANDLED);
  EXPECT_EQ(InboxCount(), 1);
  // message_id_ still names the first, deleted message, since Run does not change it.
  const Processed gone = Run(message_id_, mapitest::EntryIdOf(inbox_.p));
  EXPECT_EQ(gone.hr, MAPI_E_NOT_FOUND) << "a message that does not open ends the call with that failure";
}

}  // namespace
