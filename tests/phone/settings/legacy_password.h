// Test helper: a password in the form that stores of earlier versions hold
// (zero-padded, Blowfish codebook under the key, upper-case hexadecimal).
#ifndef TESTS_PHONE_LEGACY_PASSWORD_H
#define TESTS_PHONE_LEGACY_PASSWORD_H

#include "phone/BlowfishCipher.h"

#include <string>
#include <vector>

inline PString LegacyPasswordForm(const std::string & password, const std::string & key)
{
  if (password.empty())
    return PString();
  std::vector<BYTE> buffer((password.size() + 7) / 8 * 8, 0);
  std::copy(password.begin(), password.end(), buffer.begin());
  BlowfishCipher cipher;
  cipher.Initialize(reinterpret_cast<const BYTE *>(key.data()), PINDEX(key.size()));
  cipher.Encrypt(buffer.data(), buffer.data(), PINDEX(buffer.size()), BlowfishCipher::ElectronicCodebook);
  PString hex;
  BytesToHex(buffer.data(), PINDEX(buffer.size()), hex);
  return hex;
}

#endif // TESTS_PHONE_LEGACY_PASSWORD_H
