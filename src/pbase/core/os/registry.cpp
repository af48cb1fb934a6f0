/*
 * Opens, reads, writes, enumerates and deletes registry keys through the Windows ANSI registry
 * calls. The constructor picks a root from the path's prefix, or runs a rootless path through
 * OpenProductKey. In Create mode it then creates the key, first with the access list from
 * CreateWithSecurity and then with default security. Each later operation works on the one handle
 * in key, which stays null when opening and creating fail; the destructor closes it.
 */
#include "pbase/core/os/registry.h"

#include "pbase/core/thread/process.h"
#include "pbase/core/trace.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace {

const char MachineRootText[] = "HKEY_LOCAL_MACHINE\\";
const char UserRootText[] = "HKEY_CURRENT_USER\\";
const char ClassesRootText[] = "HKEY_CLASSES_ROOT\\";

// Enumerated names are read into buffers of this many characters: key names
// have at most 255, value names at most 16,383.
const DWORD NameBufferSize = 260;
const DWORD ValueNameBufferSize = 16384;

struct Root
{
  const char * text;
  HKEY key;
};

// The root a path starts with, or null for a rootless path.
const Root * FindRoot(const PString & path)
{
  static const Root roots[] = {
    { MachineRootText, HKEY_LOCAL_MACHINE },
    { UserRootText, HKEY_CURRENT_USER },
    { ClassesRootText, HKEY_CLASSES_ROOT }
  };
  for (const Root & root : roots) {
    if (path.CompareN(root.text, PINDEX(std::strlen(root.text))) == EqualTo)
      return &root;
  }
  return nullptr;
}

bool StartsWithLonger(const PString & path, const char * prefix)
{
  PINDEX length = PINDEX(std::strlen(prefix));
  // Strictly longer, so a bare "HKEY_CURRENT_USER\" is not a registry path.
  return path.GetLength() > length && path.CompareN(prefix, length) == EqualTo;
}

PString WithoutTrailingBackslashes(const PString & path)
{
  PINDEX length = path.GetLength();
  // Example: "Software\App\\" loses both trailing backslashes and becomes "Software\App".
  while (length > 0 && path[length - 1] == '\\')
    --length;
  return path.Left(length);
}

// A security identifier of a well-known authority, freed when destroyed.
class AuthoritySid
{
  public:
    AuthoritySid(SID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD first, DWORD second = 0)
      : sid(nullptr)
    {
      // Reset on failure so IsValid and the destructor find no identifier to check or free.
      if (!AllocateAndInitializeSid(&authority, count, first, second, 0, 0, 0, 0, 0, 0, &sid))
        sid = nullptr;
    }

    ~AuthoritySid()
    {
      if (sid != nullptr)
        FreeSid(sid);
    }

    AuthoritySid(const AuthoritySid &) = delete;
    AuthoritySid & operator=(const AuthoritySid &) = delete;

    PSID Get() const { return sid; }
    bool IsValid() const { return sid != nullptr && IsValidSid(sid); }

  private:
    PSID sid;
};

// The last error as a failure code: never 0, which would mean success.
LONG LastFailure()
{
  DWORD error = GetLastError();
  return error != ERROR_SUCCESS ? LONG(error) : LONG(ERROR_INVALID_SID);
}

} // namespace


RegistryKey::RegistryKey(const PString & path, OpenMode mode)
  : key(nullptr)
{
  REGSAM access = mode == ReadOnly ? KEY_READ : KEY_ALL_ACCESS;

  const Root * root = FindRoot(path);
  PString subKey;
  if (root != nullptr)
    subKey = path.Mid(PINDEX(std::strlen(root->text)));
  else {
    // Trailing backslashes are dropped only from a rootless path; a rooted sub-key is kept as
    // written.
    subKey = WithoutTrailingBackslashes(path);
    if (OpenProductKey(subKey, access))
      return;
  }

  // When the product lookup fails, the rootless path is tried once more as written, now under the
  // local machine.
  HKEY rootKey = root != nullptr ? root->key : HKEY_LOCAL_MACHINE;
  const char * rootText = root != nullptr ? root->text : MachineRootText;
  // ReadOnly and ReadWrite stop here, whether or not the key opened; only Create goes on to make
  // it.
  if (Open(rootKey, rootText, subKey, access) || mode != Create)
    return;

  // A rooted path is created under its own root; a rootless one under the user, or the machine
  // when the process is machine-wide.
  if (root == nullptr) {
    bool machineWide = PProcess::IsInitialised() && PProcess::Current().IsMachineWide();
    rootKey = machineWide ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    rootText = machineWide ? MachineRootText : UserRootText;
  }

  if (CreateWithSecurity(rootKey, subKey, key) == ERROR_SUCCESS)
    return;

  // Falls back to default security when the access list cannot be built or applied.
  if (RegCreateKeyExA(rootKey, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) == ERROR_SUCCESS)
    return;

  key = nullptr;
  PTRACE(1, "PBase\tCould not create registry entry " << rootText << subKey);
}


RegistryKey::~RegistryKey()
{
  if (key != nullptr)
    RegCloseKey(key);
}


bool RegistryKey::Open(HKEY root, const char * rootText, const PString & subKey, REGSAM access)
{
  LONG result = RegOpenKeyExA(root, subKey, 0, access, &key);
  if (result == ERROR_SUCCESS)
    return true;

  // Each failed attempt clears key, so IsOpen stays false when every attempt in the lookup order
  // fails.
  key = nullptr;
  PTRACE_IF(1, result == ERROR_ACCESS_DENIED,
            "PBase\tAccess denied accessing registry entry " << rootText << subKey);
  return false;
}


bool RegistryKey::OpenProductKey(const PString & subKey, REGSAM access)
{
  PString version;
  if (PProcess::IsInitialised())
    version = PProcess::Current().GetVersion(false);

  // Example: with version "2.1", "App\CurrentVersion\Settings" is tried as "App\2.1\Settings"
  // under the user and then under the machine.
  if (!version.IsEmpty() && subKey.Find("CurrentVersion") != PMaxIndex) {
    PString versioned = subKey;
    versioned.Replace("CurrentVersion", version);
    if (Open(HKEY_CURRENT_USER, UserRootText, versioned, access) ||
        Open(HKEY_LOCAL_MACHINE, MachineRootText, versioned, access))
      return true;
  }

  // The unversioned path is tried here only under the user; the constructor then tries it under
  // the machine.
  return Open(HKEY_CURRENT_USER, UserRootText, subKey, access);
}


bool RegistryKey::EnumKey(PINDEX index, PString & name)
{
  if (key == nullptr || index < 0)
    return false;

  char buffer[NameBufferSize];
  DWORD size = NameBufferSize;
  if (RegEnumKeyExA(key, DWORD(index), buffer, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return false;

  name = PString(buffer, PINDEX(size));
  return true;
}


bool RegistryKey::EnumValue(PINDEX index, PString & name)
{
  if (key == nullptr || index < 0)
    return false;

  std::vector<char> buffer(ValueNameBufferSize);
  DWORD size = ValueNameBufferSize;
  if (RegEnumValueA(key, DWORD(index), buffer.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return false;

  name = PString(buffer.data(), PINDEX(size));
  return true;
}


bool RegistryKey::DeleteKey(const PString & subKey)
{
  if (key == nullptr)
    return true;
  return RegDeleteKeyA(key, subKey) == ERROR_SUCCESS;
}


bool RegistryKey::DeleteValue(const PString & name)
{
  if (key == nullptr)
    return true;
  return RegDeleteValueA(key, name) == ERROR_SUCCESS;
}


bool RegistryKey::QueryValue(const PString & name, PString & value)
{
  if (key == nullptr)
    return false;

  DWORD type = REG_NONE;
  DWORD size = 0;
  // This first call passes no buffer and only learns the type and the data size.
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return false;

  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_BINARY:
    case REG_MULTI_SZ: {
      // The data need not end with a zero: one more byte always ends the text.
      LONG result;
      do {
        // Example: 10 bytes of data need an 11-byte string. If the value grows between calls,
        // ERROR_MORE_DATA updates size and the loop retries with the larger buffer.
        if (!value.SetSize(PINDEX(size) + 1))
          return false;
        result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(value.GetPointer()), &size);
      } while (result == ERROR_MORE_DATA);
      if (result != ERROR_SUCCESS)
        return false;
      // size now holds the bytes actually read, so the zero goes right after the data, into the
      // extra byte.
      value.GetPointer()[size] = '\0';
      return true;
    }

    case REG_DWORD: {
      DWORD number = 0;
      size = sizeof(number);
      if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(&number), &size) != ERROR_SUCCESS)
        return false;
      // Cast to int, so a number above 2147483647 prints negative; 0xFFFFFFFF gives -1.
      value = PString(PString::Signed, int(number));
      return true;
    }

    default:
      return false;
  }
}


bool RegistryKey::QueryValue(const PString & name, DWORD & value, bool booleanText)
{
  if (key == nullptr)
    return false;

  DWORD type = REG_NONE;
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return false;

  switch (type) {
    case REG_DWORD:
    case REG_BINARY: {
      // Longer binary data would overrun number, so it is refused; shorter data fills only its
      // first bytes.
      if (size > sizeof(DWORD))
        return false;
      DWORD number = 0;
      if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(&number), &size) != ERROR_SUCCESS)
        return false;
      value = number;
      return true;
    }

    case REG_SZ: {
      PString text;
      if (!QueryValue(name, text))
        return false;
      // strtol stops at the first non-digit: "12abc" gives 12, while "Yes" gives 0, which the
      // check below turns into 1 when booleanText is set.
      value = DWORD(std::strtol(text, nullptr, 10));
      if (value == 0 && booleanText) {
        char first = char(std::toupper(static_cast<unsigned char>(text[0])));
        value = first == 'T' || first == 'Y' ? 1 : 0;
      }
      return true;
    }

    default:
      return false;
  }
}


bool RegistryKey::SetValue(const PString & name, const PString & value)
{
  if (key == nullptr)
    return false;
  const char * text = value;
  // The length counts the terminating zero that REG_SZ data carries.
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                        DWORD(value.GetLength() + 1)) == ERROR_SUCCESS;
}


bool RegistryKey::SetValue(const PString & name, DWORD value)
{
  if (key == nullptr)
    return false;
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value),
                        sizeof(value)) == ERROR_SUCCESS;
}


bool RegistryKey::IsRegistryPath(const PString & path)
{
  return StartsWithLonger(path, MachineRootText) || StartsWithLonger(path, UserRootText);
}


LONG RegistryKey::CreateWithSecurity(HKEY root, const PString & subKey, HKEY & newKey)
{
  SECURITY_DESCRIPTOR descriptor;
  if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION))
    return LastFailure();

  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  AuthoritySid administrators(ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
  if (!administrators.IsValid())
    return LastFailure();

  AuthoritySid system(ntAuthority, 1, SECURITY_LOCAL_SYSTEM_RID);
  if (!system.IsValid())
    return LastFailure();

  SID_IDENTIFIER_AUTHORITY creatorAuthority = SECURITY_CREATOR_SID_AUTHORITY;
  AuthoritySid creatorOwner(creatorAuthority, 1, SECURITY_CREATOR_OWNER_RID);
  if (!creatorOwner.IsValid())
    return LastFailure();

  // SID_MAX_SUB_AUTHORITIES keeps any identifier well within this buffer.
  DWORD userBuffer[256] = { };
  DWORD userSize = sizeof(userBuffer);
  char domain[100];
  DWORD domainSize = sizeof(domain);
  SID_NAME_USE use;
  PSID user = userBuffer;
  if (!LookupAccountNameA(nullptr, PProcess::GetUserName(), user, &userSize, domain, &domainSize, &use) ||
      !IsValidSid(user))
    return LastFailure();

  const PSID grantees[] = { administrators.Get(), system.Get(), creatorOwner.Get(), user };
  // The ACL header plus, for each of the four identifiers, one access-allowed entry and the
  // identifier's own length.
  DWORD aclSize = sizeof(ACL);
  for (PSID sid : grantees)
    aclSize += sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);

  // Rounded up to whole DWORDs so the list is DWORD-aligned; 77 bytes take 20 DWORDs.
  std::vector<DWORD> aclBuffer((aclSize + sizeof(DWORD) - 1) / sizeof(DWORD));
  PACL acl = reinterpret_cast<PACL>(aclBuffer.data());
  if (!InitializeAcl(acl, aclSize, ACL_REVISION))
    return LastFailure();
  for (PSID sid : grantees) {
    if (!AddAccessAllowedAce(acl, ACL_REVISION, KEY_ALL_ACCESS, sid))
      return LastFailure();
  }

  // The descriptor only points to acl, so aclBuffer must stay alive until the create call below
  // has run.
  if (!SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE))
    return LastFailure();

  // FALSE keeps the new key handle from being inherited by child processes.
  SECURITY_ATTRIBUTES attributes = { sizeof(attributes), &descriptor, FALSE };
  LONG result = RegCreateKeyExA(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                &attributes, &newKey, nullptr);
  if (result != ERROR_SUCCESS)
    newKey = nullptr;
  return result;
}
