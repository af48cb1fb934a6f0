// How the settings store keeps passwords: never in plain text.
//
// The protected form is a marker followed by the Base64 text of the password
// sealed for the current Windows user (CryptProtectData), so only that user
// on that machine can read it back. Stores written by earlier versions hold
// the older form: the upper-case hexadecimal text of the password, padded
// with zero bytes to whole blocks and enciphered with Blowfish (codebook mode)
// under a key of the program. That form is still read.
#pragma once

#include "pbase/core/string/pstring.h"

// The built-in key of the older form.
extern const char DefaultLegacyPasswordKey[];

// The protected form; the empty text for the empty password, and also when
// the system cannot seal it (nothing is then stored at all).
PString EncryptPassword(const PString & password);

// The plain password of either form; the empty text when the stored text is
// neither (empty, cut, corrupted, sealed for another user, or an older form
// of odd length or of no whole number of blocks).
PString DecryptPassword(const PString & stored, const PString & legacyKey);

// True for a non-empty stored text that is not in the protected form.
bool IsLegacyPasswordForm(const PString & stored);
