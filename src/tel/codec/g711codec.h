// G.711 (ITU-T): 16-bit linear samples to and from A-law and µ-law bytes, and
// the streamed transcoders that apply them to RTP frames.
#pragma once

#include "tel/codec/Transcoder.h"

// Linear sample (a 16-bit value) to A-law byte.
int G711_Linear2ALaw(int sample);

// A-law byte to linear sample (-32256 to 32256).
int G711_ALaw2Linear(int aLaw);

// Linear sample (a 16-bit value) to µ-law byte.
int G711_Linear2uLaw(int sample);

// µ-law byte to linear sample (-32124 to 32124).
int G711_uLaw2Linear(int uLaw);

// Index of the first table entry at or above the value; size when none is.
int G711_SegmentSearch(int value, const short * table, int size);


// One direction of G.711: a conversion function applied sample by sample.
class Tel_G711_Transcoder : public TelStreamedTranscoder
{
  public:
    int ConvertOne(int sample) override { return m_convert(sample); }

  protected:
    Tel_G711_Transcoder(const TelMediaFormat & inputFormat,
                        const TelMediaFormat & outputFormat,
                        int (*convert)(int),
                        const char * description);

  private:
    int (*m_convert)(int);
};

class Tel_G711_uLaw_PCM : public Tel_G711_Transcoder
{
  public:
    Tel_G711_uLaw_PCM();
};

class Tel_PCM_G711_uLaw : public Tel_G711_Transcoder
{
  public:
    Tel_PCM_G711_uLaw();
};

class Tel_G711_ALaw_PCM : public Tel_G711_Transcoder
{
  public:
    Tel_G711_ALaw_PCM();
};

class Tel_PCM_G711_ALaw : public Tel_G711_Transcoder
{
  public:
    Tel_PCM_G711_ALaw();
};
