/*
 * G.711 companding by segment tables, and the four transcoders that apply it. Each passes its
 * conversion function to Tel_G711_Transcoder, which sets the streamed base to 8 bits per law
 * sample, 16 per linear sample and 160 samples per frame; ConvertOne then applies the function
 * sample by sample.
 */
#include "tel/codec/g711codec.h"

#include "pbase/core/trace.h"
#include "tel/StandardFormats.h"

namespace {

// Segment end points: A-law on the 13-bit scale, µ-law on the biased 14-bit
// scale.
const short ALawSegmentEnds[8] = { 0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF };
const short uLawSegmentEnds[8] = { 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF };

enum
{
  uLawBias = 0x84,        // on the 16-bit scale
  uLawScaledBias = 33,    // the same on the 14-bit scale
  uLawClip = 8159,
  SamplesPerFrame = 160
};

} // namespace

int G711_SegmentSearch(int value, const short * table, int size)
{
  // Scans the ascending end points in order: with the A-law table, 0x50 gives segment 2.
  for (int i = 0; i < size; ++i) {
    if (value <= table[i])
      return i;
  }
  return size;
}

int G711_Linear2ALaw(int sample)
{
  // Works on the 13-bit magnitude, with negatives taken as -value-1. Sample 1000 gives value 125,
  // segment 2 and code 0x20 | 15 = 0x2F, and XOR with 0xD5 gives 0xFA. Past the last segment, the
  // top code is answered.
  int value = sample >> 3;
  int mask;
  if (sample < 0) {
    mask = 0x55;
    value = -value - 1;
  }
  else
    mask = 0xD5;

  const int segment = G711_SegmentSearch(value, ALawSegmentEnds, 8);
  if (segment >= 8)
    return 0x7F ^ mask;

  int code = segment << 4;
  code |= segment < 2 ? (value >> 1) & 0x0F : (value >> segment) & 0x0F;
  return code ^ mask;
}

int G711_ALaw2Linear(int aLaw)
{
  // For 0xFA: XOR with 0x55 gives 0xAF, mantissa 240 and segment 2, so (240 + 0x108) << 1 = 1008,
  // positive by bit 7. That is the middle of the interval 1000 fell in.
  aLaw ^= 0x55;
  int value = (aLaw & 0x0F) << 4;
  const int segment = (aLaw & 0x70) >> 4;
  switch (segment) {
    case 0:
      value += 8;
      break;
    case 1:
      value += 0x108;
      break;
    default:
      value = (value + 0x108) << (segment - 1);
  }
  return (aLaw & 0x80) != 0 ? value : -value;
}

int G711_Linear2uLaw(int sample)
{
  // Clips at 8159 and adds the bias 33 on the 14-bit scale. Sample 1000 gives 250 + 33 = 283,
  // segment 3 and code 0x31, and XOR with 0xFF gives 0xCE; negatives XOR with 0x7F, leaving bit 7
  // clear.
  int value = sample >> 2;
  int mask;
  if (value < 0) {
    value = -value;
    mask = 0x7F;
  }
  else
    mask = 0xFF;

  if (value > uLawClip)
    value = uLawClip;
  value += uLawScaledBias;

  const int segment = G711_SegmentSearch(value, uLawSegmentEnds, 8);
  if (segment >= 8)
    return 0x7F ^ mask;
  return ((segment << 4) | ((value >> (segment + 1)) & 0x0F)) ^ mask;
}

int G711_uLaw2Linear(int uLaw)
{
  // For 0xCE: inverted to 0x31, (8 + 0x84) << 3 = 1120, and minus the bias 132 gives 988.
  uLaw = ~uLaw & 0xFF;
  int value = ((uLaw & 0x0F) << 3) + uLawBias;
  value <<= (uLaw & 0x70) >> 4;
  return (uLaw & 0x80) != 0 ? uLawBias - value : value - uLawBias;
}


// A law byte is 8 bits, a linear sample 16.
Tel_G711_Transcoder::Tel_G711_Transcoder(const TelMediaFormat & inputFormat,
                                         const TelMediaFormat & outputFormat,
                                         int (*convert)(int),
                                         const char * description)
  : TelStreamedTranscoder(inputFormat, outputFormat,
                          inputFormat == GetTelPCM16() ? 16 : 8,
                          outputFormat == GetTelPCM16() ? 16 : 8,
                          SamplesPerFrame)
  , m_convert(convert)
{
  PTRACE(3, "Codec\t" << description << " created");
}

Tel_G711_uLaw_PCM::Tel_G711_uLaw_PCM()
  : Tel_G711_Transcoder(GetTelG711uLaw(), GetTelPCM16(), G711_uLaw2Linear, "G711-uLaw-64k decoder")
{
}

Tel_PCM_G711_uLaw::Tel_PCM_G711_uLaw()
  : Tel_G711_Transcoder(GetTelPCM16(), GetTelG711uLaw(), G711_Linear2uLaw, "G711-uLaw-64k encoder")
{
}

Tel_G711_ALaw_PCM::Tel_G711_ALaw_PCM()
  : Tel_G711_Transcoder(GetTelG711ALaw(), GetTelPCM16(), G711_ALaw2Linear, "G711-ALaw-64k decoder")
{
}

Tel_PCM_G711_ALaw::Tel_PCM_G711_ALaw()
  : Tel_G711_Transcoder(GetTelPCM16(), GetTelG711ALaw(), G711_Linear2ALaw, "G711-ALaw-64k encoder")
{
}
