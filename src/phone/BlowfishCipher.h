// The Blowfish block cipher (64-bit blocks, 16 rounds, keys of up to 448
// bits) in electronic-codebook, cipher-block-chaining and 64-bit
// cipher-feedback modes, with the byte and hexadecimal conversions its users
// need. Block halves are read and written big-endian.
#pragma once

#include "pbase/core/string/pstring.h"

#include <cstdint>

class BlowfishCipher
{
  public:
    enum Mode
    {
      ElectronicCodebook = 0,
      CipherBlockChaining = 1,
      CipherFeedback = 2
    };

    BlowfishCipher();

    BlowfishCipher(const BlowfishCipher &) = delete;
    BlowfishCipher & operator=(const BlowfishCipher &) = delete;

    // Runs the key schedule. Keys longer than 56 bytes are cut to 56; an
    // empty key leaves the cipher without a key. The chained modes start
    // every Encrypt and Decrypt call from the initial vector.
    void Initialize(const BYTE * key, PINDEX keyLength, uint32_t initialLeft = 0, uint32_t initialRight = 0);

    bool IsReady() const { return ready; }

    // Process length bytes (in and out may be the same buffer). False, with
    // nothing written, when the length is 0 or not a whole number of blocks
    // or no key was set. Modes other than the chained two are codebook.
    bool Encrypt(const BYTE * in, BYTE * out, PINDEX length, int mode) const;
    bool Decrypt(const BYTE * in, BYTE * out, PINDEX length, int mode) const;

    // One block, as its two halves, in place.
    void EncryptBlock(uint32_t block[2]) const;
    void DecryptBlock(uint32_t block[2]) const;

  private:
    uint32_t F(uint32_t x) const;
    bool Process(const BYTE * in, BYTE * out, PINDEX length, int mode, bool encrypting) const;

    uint32_t chainingValue[2];   // the initial vector: every chained call starts from it
    uint32_t p[18];
    uint32_t s[4][256];
    bool ready;
};

// Eight bytes to two big-endian words, and back.
void BytesToBlock(const BYTE * bytes, uint32_t block[2]);
void BlockToBytes(const uint32_t block[2], BYTE * bytes);

// Two upper-case hexadecimal digits of one byte.
void ByteToHex(BYTE value, char digits[2]);

// The byte of two digits "0"-"9" or "A"-"F"; any other character ends the
// conversion and the byte keeps what was built before it.
BYTE HexToByte(const char digits[2]);

// Appends two digits per byte to the text.
void BytesToHex(const BYTE * bytes, PINDEX count, PString & text);

// count digit pairs to count bytes.
void HexToBytes(const char * digits, PINDEX count, BYTE * bytes);
