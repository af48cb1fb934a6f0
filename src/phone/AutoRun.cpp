/*
 * Keeps the current user's Run value for this executable in line with the AutoStart setting.
 * CAutoRun opens the Run key for each single operation and closes it again. The two Apply
 * functions build the executable's name and quoted path, ask whether the value exists, and then
 * add or delete it.
 */
#include "phone/AutoRun.h"

#include "phone/Settings.h"

#include "pbase/core/platform.h"
#include "pbase/core/thread/process.h"

namespace {

const char RunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The value of this executable: its title and its quoted full path.
struct ExecutableValue
{
  ExecutableValue()
    : name(PProcess::Current().GetFile().GetTitle())
    , data(PString("\"") + PProcess::Current().GetFile() + "\"")
  { }

  PString name;
  PString data;
};

} // namespace

bool CAutoRun::SetAutoRunValue(const PString & name, const PString & data) const
{
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, RunKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
    return false;
  // The length plus one stores the terminating NUL with the string, as a REG_SZ value expects.
  const bool written = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(static_cast<const char *>(data)),
                                      DWORD(data.GetLength() + 1)) == ERROR_SUCCESS;
  RegCloseKey(key);
  return written;
}

bool CAutoRun::DeleteAutoRunValue(const PString & name) const
{
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, RunKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
    return false;
  const bool deleted = RegDeleteValueA(key, name) == ERROR_SUCCESS;
  RegCloseKey(key);
  return deleted;
}

bool CAutoRun::IsAutoRunValueSet(const PString & name) const
{
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, RunKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0;
  DWORD size = 0;
  // With no data buffer the query only fills in the type and the size.
  const bool found = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found && size != 0;
}

void ApplyAutoStartAtStartUp()
{
  // With the setting off it returns before the registry is touched.
  if (!Settings::Instance()->GetAutoStart())
    return;
  const ExecutableValue value;
  CAutoRun autoRun;
  // Only existence is checked, so a value that holds some other path is kept as it is.
  if (!autoRun.IsAutoRunValueSet(value.name))
    autoRun.SetAutoRunValue(value.name, value.data);
}

void ApplyAutoStartSetting()
{
  const ExecutableValue value;
  CAutoRun autoRun;
  const bool wanted = Settings::Instance()->GetAutoStart();
  const bool set = autoRun.IsAutoRunValueSet(value.name);
  // Only the two mismatched cases act; when the wish and the value agree nothing happens. The
  // results of writing and deleting are not checked.
  if (wanted && !set)
    autoRun.SetAutoRunValue(value.name, value.data);
  else if (!wanted && set)
    autoRun.DeleteAutoRunValue(value.name);
}
