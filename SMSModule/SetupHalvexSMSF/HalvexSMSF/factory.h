// The plug-in's class factory: makes CMailRuleClient objects.
#pragma once

#include <windows.h>
#include <unknwn.h>

class CFactory : public IClassFactory {
 public:
  CFactory();
  CFactory(const CFactory&) = delete;
  CFactory& operator=(const CFactory&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  // Private, so that a factory ends only through Release; a factory on the stack or a delete from
  // outside does not compile.
  ~CFactory();
  // Starts at 1, the creator's reference; Release deletes at 0.
  LONG count_;
};
