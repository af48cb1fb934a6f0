/*
 * Turns passwords into store text and back. EncryptPassword seals with the Windows data-protection
 * call and prefixes the marker to one-line Base64. DecryptPassword chooses by that marker between
 * unsealing and the older Blowfish hexadecimal form. Every failure ends in the empty text, so
 * callers cannot tell a bad store value from an empty password.
 */
#include "phone/PasswordProtection.h"

#include "phone/BlowfishCipher.h"

#include "pbase/core/cypher.h"
#include "pbase/core/trace.h"

#include <wincrypt.h>

#include <vector>

const char DefaultLegacyPasswordKey[] = "k4k4q6p8c3w4d2u3v1r6j0e7j8p4l5f1";

namespace {

// Cannot be taken for the older form, which has upper-case digits only.
const char ProtectedMarker[] = "dpapi:";

bool HasProtectedMarker(const PString & stored)
{
  // Only the six leading characters are compared, so any text beginning with the marker takes the
  // sealed path.
  return stored.CompareN(ProtectedMarker, PINDEX(sizeof(ProtectedMarker) - 1)) == EqualTo;
}

// Base64 on one line: a store value holds no line ends.
PString ToBase64(const BYTE * data, DWORD size)
{
  PString text = PBase64::Encode(data, PINDEX(size));
  text.Replace("\r\n", "", true);
  return text;
}

bool FromBase64(const PString & text, std::vector<BYTE> & data)
{
  DWORD size = 0;
  // The first call only measures the decoded size; text that does not decode, or decodes to
  // nothing, gives false before any memory is taken.
  if (!CryptStringToBinaryA(text, DWORD(text.GetLength()), CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr) ||
      size == 0)
    return false;
  data.resize(size);
  return CryptStringToBinaryA(text, DWORD(text.GetLength()), CRYPT_STRING_BASE64, data.data(), &size, nullptr,
                              nullptr) != FALSE;
}

PString Unseal(const PString & sealedText)
{
  std::vector<BYTE> sealed;
  if (!FromBase64(sealedText, sealed))
    return PString();

  DATA_BLOB in = {DWORD(sealed.size()), sealed.data()};
  DATA_BLOB out = {0, nullptr};
  // No dialog may appear; data sealed for another user or machine fails here and reads as empty.
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    PTRACE(2, "Settings\tA stored password cannot be unsealed: error " << GetLastError());
    return PString();
  }
  // Exactly cbData bytes are taken because sealed data carries no terminating zero; the system's
  // buffer is then released with LocalFree.
  PString plain(reinterpret_cast<const char *>(out.pbData), PINDEX(out.cbData));
  LocalFree(out.pbData);
  return plain;
}

PString DecryptLegacyPassword(const PString & hex, const PString & key)
{
  PINDEX digits = hex.GetLength();
  // Two digits make one byte, so an empty or odd-length text cannot be the older form.
  if (digits == 0 || digits % 2 != 0)
    return PString();

  PINDEX count = digits / 2;
  std::vector<BYTE> bytes(size_t(count) + 1, 0);   // room for the terminating zero
  HexToBytes(hex, count, bytes.data());

  BlowfishCipher cipher;
  cipher.Initialize(reinterpret_cast<const BYTE *>(static_cast<const char *>(key)), key.GetLength());
  // Here 16 digits give 8 bytes, one Blowfish block; the ninth, untouched byte stays zero and ends
  // the text. Any failure gives the empty text.
  if (!cipher.Decrypt(bytes.data(), bytes.data(), count, BlowfishCipher::ElectronicCodebook))
    return PString();

  // The text ends at the first zero byte: the padding, or an early zero.
  return PString(reinterpret_cast<const char *>(bytes.data()));
}

} // namespace


PString EncryptPassword(const PString & password)
{
  if (password.IsEmpty())
    return PString();

  const char * text = password;
  // The length excludes the terminating zero, so Unseal's exact-length copy returns the same
  // characters.
  DATA_BLOB in = {DWORD(password.GetLength()), reinterpret_cast<BYTE *>(const_cast<char *>(text))};
  DATA_BLOB out = {0, nullptr};
  if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    PTRACE(1, "Settings\tCould not seal a password; it is not stored: error " << GetLastError());
    return PString();
  }
  // The sealed bytes are copied into the Base64 text before LocalFree releases the system's
  // buffer.
  PString sealed = ProtectedMarker + ToBase64(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return sealed;
}


PString DecryptPassword(const PString & stored, const PString & legacyKey)
{
  if (HasProtectedMarker(stored))
    return Unseal(stored.Mid(PINDEX(sizeof(ProtectedMarker) - 1)));
  return DecryptLegacyPassword(stored, legacyKey);
}


bool IsLegacyPasswordForm(const PString & stored)
{
  return !stored.IsEmpty() && !HasProtectedMarker(stored);
}
