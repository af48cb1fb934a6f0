// Dynamic-link libraries loaded at run time, and the start-up hook that owns
// the process's SNMP agent library.
#pragma once

#include "pbase/core/factory.h"
#include "pbase/core/string/pstring.h"
#include "pbase/core/thread/sync.h"

// One loaded library and the functions found in it. No lock: one object
// belongs to one owner.
class PDynaLink : public PObject
{
  PCLASSINFO(PDynaLink, PObject)

  public:
    PDynaLink() : module(nullptr) { }
    explicit PDynaLink(const PString & name);
    PDynaLink(const PDynaLink &) = delete;
    PDynaLink & operator=(const PDynaLink &) = delete;
    ~PDynaLink() override;

    // Loads the library, releasing the one loaded before. A bare file name
    // is looked up in the system directory only, never in the working or
    // program directory, so a planted copy cannot take its place; a name
    // with a path is loaded from that path. True when loaded.
    virtual bool Open(const PString & name);

    // Releases the library when one is loaded.
    virtual void Close();

    virtual bool IsLoaded() const { return module != nullptr; }

    // The loaded module's file name; without full, only its title (the
    // directory and everything from ".dll", any case, removed). Empty when
    // nothing is loaded.
    virtual PString GetName(bool full) const;

    // The address of the exported function; false when nothing is loaded or
    // the library has no such export.
    bool GetFunction(const PString & name, FARPROC & function) const;

    // The same, stored into a typed function pointer.
    template <typename Function>
    bool GetFunction(const PString & name, Function & function) const
    {
      FARPROC address;
      if (!GetFunction(name, address))
        return false;
      function = reinterpret_cast<Function>(reinterpret_cast<void *>(address));
      return true;
    }

  private:
    HMODULE module;
};


// The start-up hook owning the SNMP agent library of the network interface
// table. The network layer builds the library on first use under this hook's
// lock and hands it over; the hook deletes it at shut-down, after which a
// later request builds it again.
class WinSNMPLoader : public PProcessStartup
{
  PCLASSINFO(WinSNMPLoader, PProcessStartup)

  public:
    WinSNMPLoader() : library(nullptr) { }
    ~WinSNMPLoader() override;

    void OnShutdown() override;

    // Guards the library pointer and the library's lifetime.
    PCriticalSection & GetMutex() { return mutex; }

    // Call with the lock held. The hook owns what it is given.
    PDynaLink * GetLibrary() const { return library; }
    void SetLibrary(PDynaLink * newLibrary) { library = newLibrary; }

  private:
    PCriticalSection mutex;
    PDynaLink * library;
};
