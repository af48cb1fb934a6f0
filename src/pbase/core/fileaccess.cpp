// Permission bits read from and written into a file's access list.
#include "pbase/core/file.h"

#include "pbase/core/thread/process.h"

namespace {

// The accounts of the access list that carry the three kinds of bits, as the
// shift of their bits.
enum AccountShift
{
  WorldShift = 0,  // the account "None"
  GroupShift = 3,  // the account "EVERYONE"
  UserShift = 6    // the current user
};

// Access rights that stand for each bit (before shifting).
struct PermissionRights
{
  int bit;
  DWORD rights;
};

const PermissionRights permissionRights[] = {
  { PFileInfo::PermWorldRead, 0x89 },     // read data, extended attributes, attributes
  { PFileInfo::PermWorldWrite, 0x116 },   // write and append data, write attributes
  { PFileInfo::PermWorldExecute, 0x20 }
};

// The shift for an account name; -1 for an account without bits.
int ShiftOfAccount(const char * name, const PString & userName)
{
  if (_stricmp(name, "None") == 0)
    return WorldShift;
  if (_stricmp(name, "EVERYONE") == 0)
    return GroupShift;
  // Account names do not depend on case.
  if (userName.EqualsIgnoringCase(name))
    return UserShift;
  return -1;
}

// Reads the file's security descriptor holding its access list.
bool ReadDescriptor(const PFilePath & path, PBYTEArray & storage)
{
  DWORD needed = 0;
  GetFileSecurityA(path, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  if (needed == 0)
    return false;
  BYTE * buffer = storage.GetPointer(static_cast<PINDEX>(needed));
  return buffer != nullptr &&
         GetFileSecurityA(path, DACL_SECURITY_INFORMATION, buffer, needed, &needed);
}

} // namespace


int PFile::AccessPermissions(const PFilePath & path, int permissions)
{
  PBYTEArray storage;
  if (!ReadDescriptor(path, storage))
    return -1;
  const PSECURITY_DESCRIPTOR descriptor = storage.GetPointer();

  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) ||
      !present || defaulted || dacl == nullptr)
    return -1;

  ACL_SIZE_INFORMATION sizeInfo;
  if (!GetAclInformation(dacl, &sizeInfo, sizeof(sizeInfo), AclSizeInformation))
    return -1;

  const bool reading = permissions == -1;
  const PString userName = PProcess::GetUserName();
  int accountsFound = 0;  // one bit per shift
  int bits = 0;

  for (DWORD index = 0; index < sizeInfo.AceCount; ++index) {
    void * ace = nullptr;
    if (!GetAce(dacl, index, &ace) ||
        static_cast<ACE_HEADER *>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE)
      continue;
    ACCESS_ALLOWED_ACE * allowed = static_cast<ACCESS_ALLOWED_ACE *>(ace);

    char name[257];
    DWORD nameSize = sizeof(name);
    char domain[257];
    DWORD domainSize = sizeof(domain);
    SID_NAME_USE use;
    if (!LookupAccountSidA(nullptr, &allowed->SidStart, name, &nameSize, domain, &domainSize, &use))
      continue;

    const int shift = ShiftOfAccount(name, userName);
    if (shift < 0)
      continue;
    accountsFound |= 1 << (shift / 3);

    for (const PermissionRights & entry : permissionRights) {
      const int bit = entry.bit << shift;
      if (reading) {
        if ((allowed->Mask & entry.rights) == entry.rights)
          bits |= bit;
      }
      else if ((permissions & bit) != 0)
        allowed->Mask |= entry.rights;
      else
        allowed->Mask &= ~entry.rights;
    }
  }

  if (accountsFound != 7)
    return -1;
  if (reading)
    return bits;
  // A list that could not be stored is reported as a failure.
  return SetFileSecurityA(path, DACL_SECURITY_INFORMATION, descriptor) ? 0 : -1;
}
