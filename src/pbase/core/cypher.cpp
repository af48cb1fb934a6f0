/*
 * Computes MD5 digests piece by piece and encodes bytes as Base64 text. Every public Process
 * overload passes its bytes to the virtual InternalProcess, and CompleteDigest calls
 * InternalCompleteDigest. PMessageDigest5 implements both by collecting input in a 64-byte buffer,
 * running Transform on each full block, and padding at completion. PBase64 encodes in groups of
 * three bytes, keeps up to two pending bytes between ProcessEncoding calls, and writes characters
 * straight into a growing string until CompleteEncoding adds the '=' fill. Completing an MD5
 * digest wipes its state, so a new message needs InternalInitialise first.
 */
#include "pbase/core/cypher.h"

// PMessageDigest

void PMessageDigest::Process(const PBYTEArray & data)
{
  // Passes the array's bytes and size to the raw overload, so every input reaches InternalProcess.
  Process(static_cast<const BYTE *>(data), data.GetSize());
}


void PMessageDigest::Process(const char * cstr)
{
  // A null pointer hashes nothing. Otherwise the bytes up to the terminating NUL are hashed,
  // without the NUL itself.
  if (cstr != nullptr)
    Process(cstr, static_cast<PINDEX>(std::strlen(cstr)));
}


void PMessageDigest::Process(const PString & str)
{
  // Goes through the C-string overload, so the characters are hashed only up to the first NUL.
  Process(static_cast<const char *>(str));
}


void PMessageDigest::Process(const void * data, PINDEX length)
{
  InternalProcess(data, length);
}


void PMessageDigest::CompleteDigest(PBYTEArray & result)
{
  InternalCompleteDigest(result);
}


// For MD5 the 16 digest bytes become 24 characters: five full groups of three, then one leftover
// byte padded with "==".
PString PMessageDigest::CompleteAsBase64()
{
  PBYTEArray result;
  CompleteDigest(result);
  return PBase64::Encode(static_cast<const BYTE *>(result), result.GetSize());
}


// PMessageDigest5: RFC 1321

namespace {

// Every shift Transform uses is between 4 and 23, so 32 - n is always a valid shift count.
inline uint32_t RotateLeft(uint32_t x, unsigned n)
{
  return (x << n) | (x >> (32 - n));
}

inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// One MD5 operation. Only a is replaced, by b plus the rotated sum; b, c and d are only read. The
// callers rotate which variable plays a.
template <uint32_t (*Func)(uint32_t, uint32_t, uint32_t)>
inline void Step(uint32_t & a, uint32_t b, uint32_t c, uint32_t d,
                 uint32_t x, unsigned s, uint32_t ac)
{
  a = RotateLeft(a + Func(b, c, d) + x + ac, s) + b;
}

// Reads little-endian: bytes 01 02 03 04 give 0x04030201.
inline uint32_t ReadLE32(const BYTE * p)
{
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void WriteLE32(BYTE * p, uint32_t v)
{
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
  p[2] = BYTE(v >> 16);
  p[3] = BYTE(v >> 24);
}

const PINDEX BlockSize = 64;

} // namespace


PMessageDigest5::PMessageDigest5()
{
  InternalInitialise();
}


// The four state words are the RFC 1321 starting values. The zeroed buffer and count start an
// empty message.
void PMessageDigest5::InternalInitialise()
{
  std::memset(buffer, 0, sizeof(buffer));
  state[0] = 0x67452301;
  state[1] = 0xefcdab89;
  state[2] = 0x98badcfe;
  state[3] = 0x10325476;
  count = 0;
}


// Runs four rounds of 16 Steps. Each round has its own mixing function, word order and shift
// amounts. The final additions fold the block into the running state rather than replacing it.
void PMessageDigest5::Transform(const BYTE * block)
{
  uint32_t x[16];
  for (int i = 0; i < 16; i++)
    x[i] = ReadLE32(block + i * 4);

  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

  Step<F>(a, b, c, d, x[ 0],  7, 0xd76aa478);
  Step<F>(d, a, b, c, x[ 1], 12, 0xe8c7b756);
  Step<F>(c, d, a, b, x[ 2], 17, 0x242070db);
  Step<F>(b, c, d, a, x[ 3], 22, 0xc1bdceee);
  Step<F>(a, b, c, d, x[ 4],  7, 0xf57c0faf);
  Step<F>(d, a, b, c, x[ 5], 12, 0x4787c62a);
  Step<F>(c, d, a, b, x[ 6], 17, 0xa8304613);
  Step<F>(b, c, d, a, x[ 7], 22, 0xfd469501);
  Step<F>(a, b, c, d, x[ 8],  7, 0x698098d8);
  Step<F>(d, a, b, c, x[ 9], 12, 0x8b44f7af);
  Step<F>(c, d, a, b, x[10], 17, 0xffff5bb1);
  Step<F>(b, c, d, a, x[11], 22, 0x895cd7be);
  Step<F>(a, b, c, d, x[12],  7, 0x6b901122);
  Step<F>(d, a, b, c, x[13], 12, 0xfd987193);
  Step<F>(c, d, a, b, x[14], 17, 0xa679438e);
  Step<F>(b, c, d, a, x[15], 22, 0x49b40821);

  Step<G>(a, b, c, d, x[ 1],  5, 0xf61e2562);
  Step<G>(d, a, b, c, x[ 6],  9, 0xc040b340);
  Step<G>(c, d, a, b, x[11], 14, 0x265e5a51);
  Step<G>(b, c, d, a, x[ 0], 20, 0xe9b6c7aa);
  Step<G>(a, b, c, d, x[ 5],  5, 0xd62f105d);
  Step<G>(d, a, b, c, x[10],  9, 0x02441453);
  Step<G>(c, d, a, b, x[15], 14, 0xd8a1e681);
  Step<G>(b, c, d, a, x[ 4], 20, 0xe7d3fbc8);
  Step<G>(a, b, c, d, x[ 9],  5, 0x21e1cde6);
  Step<G>(d, a, b, c, x[14],  9, 0xc33707d6);
  Step<G>(c, d, a, b, x[ 3], 14, 0xf4d50d87);
  Step<G>(b, c, d, a, x[ 8], 20, 0x455a14ed);
  Step<G>(a, b, c, d, x[13],  5, 0xa9e3e905);
  Step<G>(d, a, b, c, x[ 2],  9, 0xfcefa3f8);
  Step<G>(c, d, a, b, x[ 7], 14, 0x676f02d9);
  Step<G>(b, c, d, a, x[12], 20, 0x8d2a4c8a);

  Step<H>(a, b, c, d, x[ 5],  4, 0xfffa3942);
  Step<H>(d, a, b, c, x[ 8], 11, 0x8771f681);
  Step<H>(c, d, a, b, x[11], 16, 0x6d9d6122);
  Step<H>(b, c, d, a, x[14], 23, 0xfde5380c);
  Step<H>(a, b, c, d, x[ 1],  4, 0xa4beea44);
  Step<H>(d, a, b, c, x[ 4], 11, 0x4bdecfa9);
  Step<H>(c, d, a, b, x[ 7], 16, 0xf6bb4b60);
  Step<H>(b, c, d, a, x[10], 23, 0xbebfbc70);
  Step<H>(a, b, c, d, x[13],  4, 0x289b7ec6);
  Step<H>(d, a, b, c, x[ 0], 11, 0xeaa127fa);
  Step<H>(c, d, a, b, x[ 3], 16, 0xd4ef3085);
  Step<H>(b, c, d, a, x[ 6], 23, 0x04881d05);
  Step<H>(a, b, c, d, x[ 9],  4, 0xd9d4d039);
  Step<H>(d, a, b, c, x[12], 11, 0xe6db99e5);
  Step<H>(c, d, a, b, x[15], 16, 0x1fa27cf8);
  Step<H>(b, c, d, a, x[ 2], 23, 0xc4ac5665);

  Step<I>(a, b, c, d, x[ 0],  6, 0xf4292244);
  Step<I>(d, a, b, c, x[ 7], 10, 0x432aff97);
  Step<I>(c, d, a, b, x[14], 15, 0xab9423a7);
  Step<I>(b, c, d, a, x[ 5], 21, 0xfc93a039);
  Step<I>(a, b, c, d, x[12],  6, 0x655b59c3);
  Step<I>(d, a, b, c, x[ 3], 10, 0x8f0ccc92);
  Step<I>(c, d, a, b, x[10], 15, 0xffeff47d);
  Step<I>(b, c, d, a, x[ 1], 21, 0x85845dd1);
  Step<I>(a, b, c, d, x[ 8],  6, 0x6fa87e4f);
  Step<I>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
  Step<I>(c, d, a, b, x[ 6], 15, 0xa3014314);
  Step<I>(b, c, d, a, x[13], 21, 0x4e0811a1);
  Step<I>(a, b, c, d, x[ 4],  6, 0xf7537e82);
  Step<I>(d, a, b, c, x[11], 10, 0xbd3af235);
  Step<I>(c, d, a, b, x[ 2], 15, 0x2ad7d2bb);
  Step<I>(b, c, d, a, x[ 9], 21, 0xeb86d391);

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}


// count is kept in bits, so offset is the number of bytes already waiting in buffer, modulo 64.
// Example: after 70 bytes, count is 560 and offset is 6.
void PMessageDigest5::InternalProcess(const void * data, PINDEX length)
{
  if (data == nullptr || length <= 0)
    return;

  const BYTE * input = static_cast<const BYTE *>(data);
  const PINDEX offset = PINDEX((count >> 3) & (BlockSize - 1));
  // Updated before copying, so the next call sees the new offset.
  count += PUInt64(length) << 3;

  const PINDEX space = BlockSize - offset;
  // Too little to complete a block, so the bytes just wait in the buffer.
  if (length < space) {
    std::memcpy(buffer + offset, input, length);
    return;
  }

  // Example: offset 60 and length 10 copy 4 bytes to finish the buffered block, transform it, and
  // leave the other 6 bytes at the start of the buffer.
  std::memcpy(buffer + offset, input, space);
  Transform(buffer);

  // Whole blocks straight from the caller's data.
  PINDEX i = space;
  for (; i + BlockSize <= length; i += BlockSize)
    Transform(input + i);

  std::memcpy(buffer, input + i, length - i);
}


void PMessageDigest5::InternalCompleteDigest(PBYTEArray & result)
{
  // The length is captured before padding, because the padding's own Process calls increase count.
  BYTE bits[8];
  for (int i = 0; i < 8; i++)
    bits[i] = BYTE(count >> (i * 8));

  const PINDEX offset = PINDEX((count >> 3) & (BlockSize - 1));
  // Padding brings the byte count to 56 modulo 64, which leaves room for the 8 length bytes.
  // Example: offset 3 adds 53 bytes; offset 60 adds 60, reaching 56 in the next block.
  const PINDEX fillLength = offset < 56 ? 56 - offset : 120 - offset;
  // One 0x80 byte followed by zeros; only the first fillLength bytes are fed in.
  static const BYTE padding[BlockSize] = { 0x80 };
  Process(padding, fillLength);
  Process(bits, sizeof(bits));

  result.MakeUnique();  // a copy sharing the caller's array keeps its bytes
  // Each state word is written little-endian, giving the 16 output bytes.
  BYTE * digest = result.GetPointer(16);
  if (digest != nullptr) {
    for (int i = 0; i < 4; i++)
      WriteLE32(digest + i * 4, state[i]);
  }

  // Nothing of the message is left behind.
  std::memset(buffer, 0, sizeof(buffer));
  // count is left as it is; only InternalInitialise resets it.
  std::memset(state, 0, sizeof(state));
}


PString PMessageDigest5::Complete()
{
  Code result;
  Complete(result);
  // Encodes the bytes of the four words as they lie in memory, which after Complete(Code&) is the
  // digest's byte order.
  return PBase64::Encode(&result, sizeof(result));
}


void PMessageDigest5::Complete(Code & result)
{
  PBYTEArray digest;
  InternalCompleteDigest(digest);
  // The words receive the digest bytes exactly as copied, with no byte-order conversion.
  std::memcpy(result.value, static_cast<const BYTE *>(digest), sizeof(result.value));
}


// PBase64

namespace {
  const char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const PINDEX GroupsPerLine = 19;  // 76 characters
}


// Resets both the encoding and decoding state, so a new object encodes with CR LF line ends.
PBase64::PBase64()
{
  StartEncoding();
  StartDecoding();
}


void PBase64::StartEncoding(bool useCRLF)
{
  // Discards any earlier text. From here on, nextPosition, not the string's length, marks where
  // the next group goes.
  encodedString = PString();
  nextPosition = 0;
  saveCount = 0;
  groupsInLine = 0;
  useCRLFs = useCRLF;
}


void PBase64::StartDecoding()
{
  perfectDecode = true;
  quadPosition = 0;
  decodedData.SetSize(0);
  decodeSize = 0;
}


char * PBase64::ReserveText(PINDEX size)
{
  // New storage is zero, so the text stays terminated. Resizing a string also
  // gives it a private buffer, so a text handed out earlier is not touched.
  return encodedString.GetPointer(size);
}


// Example: nextPosition 0 asks for 256 bytes; nextPosition 250 asks for 512, because 257 rounded
// down to a multiple of 256 is 256. The request always exceeds nextPosition + 7.
void PBase64::OutputBase64(const BYTE * data)
{
  // Room for a group, a line end and the NUL, grown 256 bytes at a time.
  char * text = ReserveText(((nextPosition + 7) & ~255) + 256);
  if (text == nullptr)
    return;

  char * out = text + nextPosition;
  // Three bytes become four 6-bit indexes into the alphabet. Example: bytes FF FF FF give index 63
  // four times, which is "////".
  out[0] = Base64Alphabet[data[0] >> 2];
  out[1] = Base64Alphabet[((data[0] & 3) << 4) | (data[1] >> 4)];
  out[2] = Base64Alphabet[((data[1] & 15) << 2) | (data[2] >> 6)];
  out[3] = Base64Alphabet[data[2] & 63];
  nextPosition += 4;

  // After the 19th group of a line, the line end is written and the count restarts.
  if (++groupsInLine >= GroupsPerLine) {
    if (useCRLFs)
      text[nextPosition++] = '\r';
    text[nextPosition++] = '\n';
    groupsInLine = 0;
  }
}


void PBase64::ProcessEncoding(const void * data, PINDEX length)
{
  if (data == nullptr || length <= 0)
    return;

  const BYTE * input = static_cast<const BYTE *>(data);
  PINDEX i = 0;
  // Fills the pending triple first. If the input runs out before three bytes, they wait for the
  // next call. When nothing was pending, this just takes the first three bytes.
  while (saveCount < 3) {
    if (i >= length)
      return;
    saveTriple[saveCount++] = input[i++];
  }

  OutputBase64(saveTriple);

  // The remaining whole groups are encoded straight from the caller's data.
  for (; i + 3 <= length; i += 3)
    OutputBase64(input + i);

  // Example: 7 bytes with nothing pending. Bytes 0-2 go through saveTriple, bytes 3-5 are encoded
  // directly, and byte 6 is kept with saveCount 1.
  saveCount = length - i;
  std::memcpy(saveTriple, input + i, saveCount);
}


PString PBase64::CompleteEncoding()
{
  // Room for four characters and the terminating NUL.
  char * text = ReserveText(nextPosition + 5);
  if (text == nullptr)
    return encodedString;

  char * out = text + nextPosition;
  // With no pending bytes, nothing is added. One pending byte yields two characters and "=="; two
  // yield three characters and "=".
  switch (saveCount) {
    case 1 :
      out[0] = Base64Alphabet[saveTriple[0] >> 2];
      out[1] = Base64Alphabet[(saveTriple[0] & 3) << 4];
      out[2] = '=';
      out[3] = '=';
      nextPosition += 4;
      break;

    case 2 :
      out[0] = Base64Alphabet[saveTriple[0] >> 2];
      out[1] = Base64Alphabet[((saveTriple[0] & 3) << 4) | (saveTriple[1] >> 4)];
      out[2] = Base64Alphabet[(saveTriple[1] & 15) << 2];
      out[3] = '=';
      nextPosition += 4;
      break;
  }
  // Only the pending count is reset here; StartEncoding clears the text, the position and the line
  // count.
  saveCount = 0;

  return encodedString;
}


PString PBase64::Encode(const void * data, PINDEX length)
{
  // The constructor's StartEncoding(true) gives the result CR LF line ends.
  PBase64 encoder;
  encoder.ProcessEncoding(data, length);
  return encoder.CompleteEncoding();
}
