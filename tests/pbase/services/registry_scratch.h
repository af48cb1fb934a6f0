// Test helper: a registry tree under HKEY_CURRENT_USER\Software that exists
// only for the extent of a scope.
#ifndef TESTS_PBASE_SERVICES_REGISTRY_SCRATCH_H
#define TESTS_PBASE_SERVICES_REGISTRY_SCRATCH_H

#include "pbase/core/os/registry.h"

#include <string>

class ScratchRegistryTree
{
  public:
    // The maker's key under HKEY_CURRENT_USER\Software, removed before and after.
    explicit ScratchRegistryTree(const std::string & maker)
      : m_path("Software\\" + maker)
    {
      Remove();
    }

    ~ScratchRegistryTree() { Remove(); }

    ScratchRegistryTree(const ScratchRegistryTree &) = delete;
    ScratchRegistryTree & operator=(const ScratchRegistryTree &) = delete;

    // "Software\<maker>", the rootless path of the tree.
    const std::string & Path() const { return m_path; }

    // "HKEY_CURRENT_USER\Software\<maker>".
    std::string FullPath() const { return "HKEY_CURRENT_USER\\" + m_path; }

    static bool Exists(const std::string & subKey)
    {
      HKEY key;
      if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
      RegCloseKey(key);
      return true;
    }

    // Writes raw value data into the key, creating it.
    static bool WriteRaw(const std::string & subKey, const char * name, DWORD type,
                         const void * data, DWORD size)
    {
      HKEY key;
      if (RegCreateKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                          nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
      bool written = RegSetValueExA(key, name, 0, type, static_cast<const BYTE *>(data), size) == ERROR_SUCCESS;
      RegCloseKey(key);
      return written;
    }

    // The type and data of a value; false when it cannot be read.
    static bool ReadRaw(const std::string & subKey, const char * name, DWORD & type, std::string & data)
    {
      char buffer[1024];
      DWORD size = sizeof(buffer);
      if (RegGetValueA(HKEY_CURRENT_USER, subKey.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type,
                       buffer, &size) != ERROR_SUCCESS)
        return false;
      data.assign(buffer, size);
      return true;
    }

  private:
    void Remove() { RegDeleteTreeA(HKEY_CURRENT_USER, m_path.c_str()); }

    std::string m_path;
};

#endif // TESTS_PBASE_SERVICES_REGISTRY_SCRATCH_H
