// Named values grouped in sections, kept in the process environment, the
// Windows registry or an INI file.
#pragma once

#include "pbase/core/collections/strdict.h"
#include "pbase/core/ptime.h"
#include "pbase/core/string/strlists.h"

// Where the values live is decided once, at construction. Every value is text
// at the interface; in the registry integers and booleans are stored as
// 32-bit numbers. Nothing is reported: a missing value gives the default and
// a failed write is dropped. No lock: each call reaches the store afresh.
class PConfig : public PObject
{
  PCLASSINFO(PConfig, PObject)

  public:
    // The requested source. Environment: the process environment. System:
    // the registry path given as application name, else WIN.INI.
    // Application: the process's configuration file, else the registry key
    // SOFTWARE\<manufacturer>\<application>\CurrentVersion\<section>.
    enum Source
    {
      Environment = 0,
      System = 1,
      Application = 2
    };

    explicit PConfig(Source src = Application);
    PConfig(Source src, const PString & appName, const PString & manufacturer);
    // A default section that is itself a registry path makes every section
    // of an application config a full registry path.
    PConfig(const PString & defaultSection, Source src = Application,
            const PString & appName = PString(), const PString & manufacturer = PString());

    virtual void SetDefaultSection(const PString & section);
    virtual PString GetDefaultSection() const;

    // Registry: a section's sub-sections, as backslash-separated paths, come
    // before it. Environment: none.
    virtual PStringList GetSections() const;

    virtual PStringList GetKeys(const PString & section) const;
    virtual PStringList GetKeys() const;

    virtual PStringToString GetAllKeyValues(const PString & section) const;
    virtual PStringToString GetAllKeyValues() const;

    // The registry refuses a section that has sub-sections; nothing happens
    // in the environment.
    virtual void DeleteSection(const PString & section);
    virtual void DeleteSection();

    virtual void DeleteKey(const PString & section, const PString & key);
    virtual void DeleteKey(const PString & key);

    virtual bool HasKey(const PString & section, const PString & key) const;
    virtual bool HasKey(const PString & key) const;

    virtual PString GetString(const PString & section, const PString & key, const PString & dflt) const;
    virtual PString GetString(const PString & key, const PString & dflt) const;
    virtual PString GetString(const PString & key) const;

    virtual void SetString(const PString & section, const PString & key, const PString & value);
    virtual void SetString(const PString & key, const PString & value);

    // True for a value starting with 'T' or 'Y' (either case) or a non-zero
    // number; stored as "True"/"False" (the number 1/0 in the registry).
    virtual bool GetBoolean(const PString & section, const PString & key, bool dflt) const;
    virtual bool GetBoolean(const PString & key, bool dflt) const;

    virtual void SetBoolean(const PString & section, const PString & key, bool value);
    virtual void SetBoolean(const PString & key, bool value);

    virtual long GetInteger(const PString & section, const PString & key, long dflt) const;
    virtual long GetInteger(const PString & key, long dflt) const;

    virtual void SetInteger(const PString & section, const PString & key, long value);
    virtual void SetInteger(const PString & key, long value);

    virtual PInt64 GetInt64(const PString & section, const PString & key, PInt64 dflt) const;
    virtual PInt64 GetInt64(const PString & key, PInt64 dflt) const;

    virtual void SetInt64(const PString & section, const PString & key, PInt64 value);
    virtual void SetInt64(const PString & key, PInt64 value);

    // Stored with "%g" (six significant digits).
    virtual double GetReal(const PString & section, const PString & key, double dflt) const;
    virtual double GetReal(const PString & key, double dflt) const;

    virtual void SetReal(const PString & section, const PString & key, double value);
    virtual void SetReal(const PString & key, double value);

    // Stored as RFC 1123 text in the local zone; without a default a missing
    // value gives 1 January 1996, 00:00 local time.
    virtual PTime GetTime(const PString & section, const PString & key, const PTime & dflt) const;
    virtual PTime GetTime(const PString & section, const PString & key) const;
    virtual PTime GetTime(const PString & key, const PTime & dflt) const;
    virtual PTime GetTime(const PString & key) const;

    virtual void SetTime(const PString & section, const PString & key, const PTime & value);
    virtual void SetTime(const PString & key, const PTime & value);

    // Reads an INI file through a buffer that grows tenfold from 100 up to
    // 100000 characters (longer values are cut). Without a section the answer
    // lists the section names, without a key the section's key names, each
    // list zero-separated in the whole buffer.
    static PString ReadIniString(const char * section, const char * key, const char * dflt,
                                 const PString & file);

  private:
    // Where the values actually live.
    enum Store
    {
      EnvironmentStore = 0,
      RegistryStore = 2,
      IniFileStore = 3
    };

    void Construct(Source src, const PString & appName, const PString & manufacturer);

    PString defaultSection;
    Store store;
    // Registry: the prefix of every section's key path. INI file: the file.
    PString location;
};
