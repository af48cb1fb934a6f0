/*
 * Implements PConfig by choosing a backing store once, in Construct, and then switching on it in
 * every read, write and delete. The three stores are the process environment, the registry or a
 * private INI file. Registry calls open a RegistryKey at location plus section, and INI calls pass
 * location as the file to the Win32 profile functions. Every overload without a section forwards
 * to the full form with defaultSection. Typed getters and setters go through GetString and
 * SetString as text, except registry booleans and integers, which are kept as DWORD values.
 */
#include "pbase/core/config.h"

#include "pbase/core/file.h"
#include "pbase/core/os/registry.h"
#include "pbase/core/thread/process.h"

#include <cstdlib>
#include <cstring>

namespace {

// Default section for the two constructors that take none.
const char DefaultSectionName[] = "Options";

// The default of an INI read that tells a missing key from an empty one.
const char MissingValueMarker[] = "<<<<<====---PConfig::DefaultValueString---====>>>>>";

// Every name of a zero-separated list that fills the text's buffer.
PStringList SplitZeroSeparated(const PString & buffer)
{
  // Collects names until the first empty name (a double zero) or the buffer's end. For a buffer
  // "a\0bc\0\0": "a" ends at 1, next start 2; "bc" ends at 4, next start 5; data[5] is zero, so
  // the list is {"a", "bc"}.
  PStringList names;
  const char * data = buffer;
  PINDEX size = buffer.GetSize();
  PINDEX start = 0;
  while (start < size && data[start] != '\0') {
    const void * end = std::memchr(data + start, '\0', size_t(size - start));
    // With no zero left, the name runs to the end of the buffer.
    PINDEX length = end != nullptr ? PINDEX(static_cast<const char *>(end) - data) - start : size - start;
    names.AppendString(PString(data + start, length));
    start += length + 1;
  }
  return names;
}

// The explicit manufacturer wins, then the process's own, then the fixed "PBase".
PString RegistryManufacturer(const PString & manufacturer)
{
  if (!manufacturer.IsEmpty())
    return manufacturer;
  // The process is consulted only when PProcess::IsInitialised says it exists.
  if (PProcess::IsInitialised() && !PProcess::Current().GetManufacturer().IsEmpty())
    return PProcess::Current().GetManufacturer();
  return "PBase";
}

PString RegistryApplication(const PString & appName)
{
  // Without an initialised process an empty name stays empty, leaving an empty component in the
  // registry path.
  if (!appName.IsEmpty() || !PProcess::IsInitialised())
    return appName;
  return PProcess::Current().GetName();
}

PString WindowsIniFile()
{
  char directory[MAX_PATH];
  // A zero length (failure) or one not below the buffer size (too small) gives an empty directory,
  // so only "WIN.INI" is appended.
  UINT length = GetWindowsDirectoryA(directory, sizeof(directory));
  if (length == 0 || length >= sizeof(directory))
    directory[0] = '\0';
  return PDirectory(directory) + "WIN.INI";
}

// Adds every sub-key below the path, each after its own sub-keys, named by
// its path relative to the top location.
void AddRegistrySections(const PString & top, const PString & path, PStringList & sections)
{
  // Each sub-key's descendants are added before it. For top "SOFTWARE\\A\\" with sub-key B holding
  // C, the recursion into "SOFTWARE\\A\\B\\" adds "B\\C", then "B" is added.
  RegistryKey key(path, RegistryKey::ReadOnly);
  PString name;
  for (PINDEX index = 0; key.EnumKey(index, name); ++index) {
    AddRegistrySections(top, path + name + "\\", sections);
    sections.AppendString(path.Mid(top.GetLength()) + name);
  }
}

void PutEnvironment(const PString & key, const PString & value)
{
  // An empty value removes the variable, which DeleteKey relies on.
  _putenv(key + "=" + value);
}

} // namespace


PConfig::PConfig(Source src)
  : defaultSection(DefaultSectionName)
{
  Construct(src, PString(), PString());
}


PConfig::PConfig(Source src, const PString & appName, const PString & manufacturer)
  : defaultSection(DefaultSectionName)
{
  Construct(src, appName, manufacturer);
}


// defaultSection is set in the initialiser list because Construct reads it for an Application
// source.
PConfig::PConfig(const PString & section, Source src, const PString & appName, const PString & manufacturer)
  : defaultSection(section)
{
  Construct(src, appName, manufacturer);
}


void PConfig::Construct(Source src, const PString & appName, const PString & manufacturer)
{
  // Registry unless a branch below picks the INI file or the environment.
  store = RegistryStore;

  switch (src) {
    case System:
      if (RegistryKey::IsRegistryPath(appName))
        location = appName;
      else {
        location = WindowsIniFile();
        store = IniFileStore;
      }
      break;

    case Application: {
      // location stays as constructed, so location + section is the section path alone.
      if (RegistryKey::IsRegistryPath(defaultSection))
        break;  // each section is a full registry path

      // Without an initialised process there is no file, so the generated registry path is used.
      PString file = PProcess::IsInitialised() ? PProcess::Current().GetConfigurationFile() : PString();
      if (RegistryKey::IsRegistryPath(file))
        location = file;
      else if (!file.IsEmpty()) {
        location = file;
        store = IniFileStore;
      }
      else
        location = "SOFTWARE\\" + RegistryManufacturer(manufacturer) + "\\" +
                   RegistryApplication(appName) + "\\CurrentVersion\\";
      break;
    }

    // Environment and any other source value.
    default:
      store = EnvironmentStore;
  }
}


// Construct is not re-run, so a registry-path section set here does not change the store or
// location chosen at construction.
void PConfig::SetDefaultSection(const PString & section)
{
  defaultSection = section;
}


PString PConfig::GetDefaultSection() const
{
  return defaultSection;
}


PStringList PConfig::GetSections() const
{
  switch (store) {
    case RegistryStore: {
      PStringList sections;
      // Passing location as both top and path makes every name relative to it.
      AddRegistrySections(location, location, sections);
      return sections;
    }

    case IniFileStore:
      // A null section and key make the profile call list the section names.
      return SplitZeroSeparated(ReadIniString(nullptr, nullptr, "", location));

    default:
      return PStringList();
  }
}


PStringList PConfig::GetKeys(const PString & section) const
{
  PStringList keys;
  switch (store) {
    case EnvironmentStore:
      // The section is ignored: every environment variable is a key, named by the text before its
      // first '='.
      for (char ** entry = _environ; entry != nullptr && *entry != nullptr; ++entry) {
        const char * equals = std::strchr(*entry, '=');
        keys.AppendString(equals != nullptr ? PString(*entry, PINDEX(equals - *entry)) : PString(*entry));
      }
      break;

    case RegistryStore: {
      RegistryKey key(location + section, RegistryKey::ReadOnly);
      PString name;
      for (PINDEX index = 0; key.EnumValue(index, name); ++index)
        keys.AppendString(name);
      break;
    }

    case IniFileStore:
      // A null key lists the key names of the section.
      keys = SplitZeroSeparated(ReadIniString(section, nullptr, "", location));
      break;
  }
  return keys;
}


PStringList PConfig::GetKeys() const
{
  return GetKeys(defaultSection);
}


PStringToString PConfig::GetAllKeyValues(const PString & section) const
{
  PStringToString values;
  PStringList keys = GetKeys(section);
  for (PINDEX i = 0; i < keys.GetSize(); ++i) {
    // Each value is fetched again from the store, one call per key.
    values.SetAt(keys[i], GetString(section, keys[i], PString()));
  }
  return values;
}


PStringToString PConfig::GetAllKeyValues() const
{
  return GetAllKeyValues(defaultSection);
}


void PConfig::DeleteSection(const PString & section)
{
  switch (store) {
    case RegistryStore: {
      RegistryKey key(location, RegistryKey::ReadWrite);
      key.DeleteKey(section);
      break;
    }

    case IniFileStore:
      // A null key removes the whole section from the file.
      WritePrivateProfileStringA(section, nullptr, nullptr, location);
      break;

    default:
      break;
  }
}


void PConfig::DeleteSection()
{
  DeleteSection(defaultSection);
}


void PConfig::DeleteKey(const PString & section, const PString & key)
{
  switch (store) {
    case EnvironmentStore:
      // Sets the variable to the empty value, which removes it.
      PutEnvironment(key, PString());
      break;

    case RegistryStore: {
      RegistryKey registryKey(location + section, RegistryKey::ReadWrite);
      registryKey.DeleteValue(key);
      break;
    }

    case IniFileStore:
      // A null value removes just this key.
      WritePrivateProfileStringA(section, key, nullptr, location);
      break;
  }
}


void PConfig::DeleteKey(const PString & key)
{
  DeleteKey(defaultSection, key);
}


bool PConfig::HasKey(const PString & section, const PString & key) const
{
  switch (store) {
    case EnvironmentStore:
      return std::getenv(key) != nullptr;

    case RegistryStore: {
      RegistryKey registryKey(location + section, RegistryKey::ReadOnly);
      PString value;
      return registryKey.QueryValue(key, value);
    }

    case IniFileStore:
      // The marker as default tells a missing key from an empty one; a value that is literally the
      // marker text reads as missing.
      return ReadIniString(section, key, MissingValueMarker, location) != MissingValueMarker;
  }
  // Reached only for a store value none of the cases name.
  return false;
}


bool PConfig::HasKey(const PString & key) const
{
  return HasKey(defaultSection, key);
}


PString PConfig::GetString(const PString & section, const PString & key, const PString & dflt) const
{
  switch (store) {
    case EnvironmentStore: {
      const char * value = std::getenv(key);
      return value != nullptr ? PString(value) : dflt;
    }

    case RegistryStore: {
      RegistryKey registryKey(location + section, RegistryKey::ReadOnly);
      PString value;
      return registryKey.QueryValue(key, value) ? value : dflt;
    }

    case IniFileStore: {
      PString value = ReadIniString(section, key, dflt, location);
      // ReadIniString answers its whole grown buffer, which can be far longer than the text.
      value.MakeMinimumSize();
      return value;
    }
  }
  return dflt;
}


PString PConfig::GetString(const PString & key, const PString & dflt) const
{
  return GetString(defaultSection, key, dflt);
}


PString PConfig::GetString(const PString & key) const
{
  return GetString(defaultSection, key, PString());
}


void PConfig::SetString(const PString & section, const PString & key, const PString & value)
{
  switch (store) {
    case EnvironmentStore:
      PutEnvironment(key, value);
      break;

    case RegistryStore: {
      RegistryKey registryKey(location + section, RegistryKey::Create);
      registryKey.SetValue(key, value);
      break;
    }

    case IniFileStore:
      WritePrivateProfileStringA(section, key, value, location);
      break;
  }
}


void PConfig::SetString(const PString & key, const PString & value)
{
  SetString(defaultSection, key, value);
}


bool PConfig::GetBoolean(const PString & section, const PString & key, bool dflt) const
{
  if (store == RegistryStore) {
    RegistryKey registryKey(location + section, RegistryKey::ReadOnly);
    DWORD value;
    return registryKey.QueryValue(key, value, true) ? value != 0 : dflt;
  }

  // The default goes in as "T"/"F", so a missing key takes the same parse. "yes" becomes "YES" and
  // is true; "2" is true by number; "0" and "F" are false.
  PString text = GetString(section, key, dflt ? "T" : "F").ToUpper();
  return text[0] == 'T' || text[0] == 'Y' || text.AsInteger(10) != 0;
}


bool PConfig::GetBoolean(const PString & key, bool dflt) const
{
  return GetBoolean(defaultSection, key, dflt);
}


void PConfig::SetBoolean(const PString & section, const PString & key, bool value)
{
  if (store == RegistryStore) {
    RegistryKey registryKey(location + section, RegistryKey::Create);
    registryKey.SetValue(key, DWORD(value ? 1 : 0));
  }
  else
    SetString(section, key, value ? "True" : "False");
}


void PConfig::SetBoolean(const PString & key, bool value)
{
  SetBoolean(defaultSection, key, value);
}


long PConfig::GetInteger(const PString & section, const PString & key, long dflt) const
{
  if (store == RegistryStore) {
    RegistryKey registryKey(location + section, RegistryKey::ReadOnly);
    DWORD value;
    return registryKey.QueryValue(key, value, false) ? long(value) : dflt;
  }

  // The default is formatted as text so a missing key parses back to it.
  return GetString(section, key, PString(PString::Signed, int(dflt))).AsInteger(10);
}


long PConfig::GetInteger(const PString & key, long dflt) const
{
  return GetInteger(defaultSection, key, dflt);
}


void PConfig::SetInteger(const PString & section, const PString & key, long value)
{
  if (store == RegistryStore) {
    RegistryKey registryKey(location + section, RegistryKey::Create);
    registryKey.SetValue(key, DWORD(value));
  }
  else
    SetString(section, key, PString(PString::Signed, int(value)));
}


void PConfig::SetInteger(const PString & key, long value)
{
  SetInteger(defaultSection, key, value);
}


PInt64 PConfig::GetInt64(const PString & section, const PString & key, PInt64 dflt) const
{
  PString text = GetString(section, key, PString());
  // A missing key and a stored empty value both give the default.
  return text.IsEmpty() ? dflt : text.AsInt64(10);
}


PInt64 PConfig::GetInt64(const PString & key, PInt64 dflt) const
{
  return GetInt64(defaultSection, key, dflt);
}


void PConfig::SetInt64(const PString & section, const PString & key, PInt64 value)
{
  SetString(section, key, PString(value));
}


void PConfig::SetInt64(const PString & key, PInt64 value)
{
  SetInt64(defaultSection, key, value);
}


double PConfig::GetReal(const PString & section, const PString & key, double dflt) const
{
  // The default also passes through "%g", so 3.14159265 comes back as 3.14159 when the key is
  // missing.
  return GetString(section, key, psprintf("%g", dflt)).AsReal();
}


double PConfig::GetReal(const PString & key, double dflt) const
{
  return GetReal(defaultSection, key, dflt);
}


void PConfig::SetReal(const PString & section, const PString & key, double value)
{
  SetString(section, key, psprintf("%g", value));
}


void PConfig::SetReal(const PString & key, double value)
{
  SetReal(defaultSection, key, value);
}


PTime PConfig::GetTime(const PString & section, const PString & key, const PTime & dflt) const
{
  // The default is formatted as RFC 1123 local text and parsed back, like a stored value.
  return PTime(GetString(section, key, dflt.AsString(PTime::RFC1123, PTime::Local)));
}


PTime PConfig::GetTime(const PString & section, const PString & key) const
{
  // A fixed date text serves as the default when none is given.
  return PTime(GetString(section, key, "1 Jan 1996"));
}


PTime PConfig::GetTime(const PString & key, const PTime & dflt) const
{
  return GetTime(defaultSection, key, dflt);
}


PTime PConfig::GetTime(const PString & key) const
{
  return GetTime(defaultSection, key);
}


void PConfig::SetTime(const PString & section, const PString & key, const PTime & value)
{
  SetString(section, key, value.AsString(PTime::RFC1123, PTime::Local));
}


void PConfig::SetTime(const PString & key, const PTime & value)
{
  SetTime(defaultSection, key, value);
}


PString PConfig::ReadIniString(const char * section, const char * key, const char * dflt, const PString & file)
{
  // A list ends with two zero bytes, a single value with one.
  const DWORD allowance = section != nullptr && key != nullptr ? 1 : 2;
  // The loop tries sizes 100, 1000, 10000 and 100000; a value still cut at the last size is
  // returned as cut.
  const DWORD maximumSize = 100000;

  PString buffer;
  // Worked case: a 150-character value first gets a 101-byte buffer and a result of 100, so the
  // next pass uses 1001 bytes, gets 150 and stops.
  for (DWORD size = 100; size <= maximumSize; size *= 10) {
    // A failure to grow the buffer answers an empty string.
    if (!buffer.SetSize(PINDEX(size + allowance)))
      return PString();
    char * data = buffer.GetPointer();
    // Zeroing the buffer guarantees the terminators that SplitZeroSeparated scans for.
    std::memset(data, 0, size + allowance);
    // The profile call answers the buffer size minus one (value) or minus two (list) when it
    // truncates. With size + allowance bytes that is exactly size, which means "grow and retry";
    // any other count means the text fit.
    if (GetPrivateProfileStringA(section, key, dflt, data, size + allowance, file) != size)
      break;
  }
  return buffer;
}
