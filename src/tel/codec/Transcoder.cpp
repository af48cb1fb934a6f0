/*
 * Implements the transcoder base, its framed and streamed forms, and the static searches over the
 * factory's registered (input, output) keys. ConvertFrames prepares one output frame and checks
 * the input's payload type, then hands the payload to Convert. A framed transcoder splits it into
 * fixed-size codec frames; a streamed one converts it sample by sample through a bit reader and
 * writer. The searches each take a copy of the key list and walk it. SelectFormats tries a shared
 * format, then one key, then two keys meeting at an intermediate format, merging the formats it
 * picks in place.
 */
#include "tel/codec/Transcoder.h"

#include "pbase/core/trace.h"

#include <algorithm>
#include <cstring>

namespace {

typedef TelTranscoderFactory::KeyList_T KeyList;

bool IsPair(const TelMediaFormatPair & key, const TelMediaFormat & input, const TelMediaFormat & output)
{
  return key.GetInputFormat() == input && key.GetOutputFormat() == output;
}

// Finds the first chain of keys src to X to dst, with first keys in the outer loop. With
// RegisterCodecs' keys, G.711 uLaw to GSM finds (uLaw, PCM16) then (PCM16, GSM), giving PCM16. The
// first chain found decides: a failed merge answers false without trying other chains.
bool FindIntermediate(const KeyList & keys,
                      TelMediaFormat & srcFormat,
                      TelMediaFormat & dstFormat,
                      TelMediaFormat & intermediateFormat)
{
  // Reset first, so a caller that gets false holds a default-constructed format rather than an
  // earlier answer.
  intermediateFormat = TelMediaFormat();
  for (const TelMediaFormatPair & first : keys) {
    if (first.GetInputFormat() != srcFormat)
      continue;
    for (const TelMediaFormatPair & second : keys) {
      if (!IsPair(second, first.GetOutputFormat(), dstFormat))
        continue;
      intermediateFormat = first.GetOutputFormat();
      intermediateFormat.Merge(second.GetInputFormat());
      return srcFormat.Merge(first.GetInputFormat()) &&
             dstFormat.Merge(second.GetOutputFormat()) &&
             srcFormat.Merge(dstFormat);
    }
  }
  return false;
}

// Visits the pairs (source, destination) of formats of the session, the
// destinations in the outer loop, each visited element assigned to its
// out-argument, until visit answers true; false when it never did.
template <class Visit>
bool VisitSessionPairs(unsigned sessionID,
                       const TelMediaFormatList & srcFormats,
                       const TelMediaFormatList & dstFormats,
                       TelMediaFormat & srcFormat,
                       TelMediaFormat & dstFormat,
                       const Visit & visit)
{
  // The out-arguments are set before the session test, so visit may read them in place of its own
  // arguments, and on false they hold the last pair visited, whatever its session.
  for (const TelMediaFormat & dst : dstFormats) {
    dstFormat = dst;
    for (const TelMediaFormat & src : srcFormats) {
      srcFormat = src;
      if (src.GetDefaultSessionID() == sessionID && dst.GetDefaultSessionID() == sessionID && visit(src, dst))
        return true;
    }
  }
  return false;
}

// The formats on the other side of the pairs that have the format as input
// (or as output), in key order.
TelMediaFormatList FormatsPairedWith(const KeyList & keys, const TelMediaFormat & format, bool asInput)
{
  TelMediaFormatList formats;
  for (const TelMediaFormatPair & key : keys) {
    if ((asInput ? key.GetInputFormat() : key.GetOutputFormat()) == format)
      formats.Add(asInput ? key.GetOutputFormat() : key.GetInputFormat());
  }
  return formats;
}

} // namespace


// TelTranscoder

TelTranscoder::TelTranscoder(const TelMediaFormat & inputFormat, const TelMediaFormat & outputFormat)
  : TelMediaFormatPair(inputFormat, outputFormat)
  , m_maxOutputSize(1444)
  , m_outputFormatUpdated(false)
{
}

bool TelTranscoder::UpdateOutputFormat(const TelMediaFormat & format)
{
  PScopedLock lock(m_updateMutex);
  // A format that compares unequal is refused; an equal one replaces the stored format whole under
  // the lock, and the flag is set even when no value differs.
  if (format != m_outputFormat)
    return false;
  m_outputFormat = format;
  m_outputFormatUpdated = true;
  return true;
}

bool TelTranscoder::HandleCommand(const TelMediaCommand &)
{
  return false;
}

// With a map of 96 to 101, a format of payload type 96 gives 101; a type with no entry comes back
// unchanged.
int TelTranscoder::MappedPayloadType(const TelMediaFormat & format) const
{
  const int payloadType = format.GetPayloadType();
  const RTP_DataFrame::PayloadMapType::const_iterator entry = m_payloadTypeMap.find(payloadType);
  return entry != m_payloadTypeMap.end() ? entry->second : payloadType;
}

bool TelTranscoder::ConvertFrames(const RTP_DataFrame & input, RTP_DataFrameList & output)
{
  // Returns before output is touched, so the list keeps whatever it held, even no frame at all.
  if (input.GetPayloadSize() == 0)
    return true;

  if (output.IsEmpty())
    output.Append(new RTP_DataFrame(2048));
  while (output.GetSize() > 1)
    output.RemoveTail();

  RTP_DataFrame & frame = *output.First();
  frame.SetPayloadType(MappedPayloadType(m_outputFormat));
  frame.SetTimestamp(input.GetTimestamp());
  frame.SetMarker(input.GetMarker());

  // The check comes after the output header is written, so a dropped packet still leaves its
  // timestamp and marker on the reused output frame.
  const int expected = MappedPayloadType(m_inputFormat);
  if (input.GetPayloadType() != expected) {
    PTRACE(2, "Tel\tExpected payload type " << expected << ", but received "
              << input.GetPayloadType() << ". Ignoring packet");
    return true;
  }
  return Convert(input, frame);
}

TelTranscoder * TelTranscoder::Create(const TelMediaFormat & srcFormat, const TelMediaFormat & dstFormat)
{
  TelTranscoder * transcoder = TelTranscoderFactory::CreateInstance(TelMediaFormatPair(srcFormat, dstFormat));
  // The answer is ignored: a destination it refuses leaves the transcoder with the output format
  // it was constructed with.
  if (transcoder != nullptr)
    transcoder->UpdateOutputFormat(dstFormat);
  return transcoder;
}

bool TelTranscoder::SelectFormats(unsigned sessionID,
                                  const TelMediaFormatList & srcFormats,
                                  const TelMediaFormatList & dstFormats,
                                  TelMediaFormat & srcFormat,
                                  TelMediaFormat & dstFormat)
{
  // Without a transcoder: a format both sides have.
  for (const TelMediaFormat & dst : dstFormats) {
    dstFormat = dst;
    if (dst.GetDefaultSessionID() != sessionID)
      continue;
    for (const TelMediaFormat & src : srcFormats) {
      srcFormat = src;
      if (src == dst)
        return srcFormat.Merge(dstFormat) && dstFormat.Merge(srcFormat);
    }
  }

  const KeyList keys = TelTranscoderFactory::GetKeyList();

  // Through one transcoder.
  bool merged = false;
  // A matching key ends the search whether or not the merges succeed; merged carries their result
  // out, since the lambda's answer only says that a key was found.
  const auto oneTranscoder = [&](const TelMediaFormat & src, const TelMediaFormat & dst) {
    for (const TelMediaFormatPair & key : keys) {
      if (IsPair(key, src, dst)) {
        merged = srcFormat.Merge(key.GetInputFormat()) &&
                 dstFormat.Merge(key.GetOutputFormat()) &&
                 srcFormat.Merge(dstFormat);
        return true;
      }
    }
    return false;
  };
  if (VisitSessionPairs(sessionID, srcFormats, dstFormats, srcFormat, dstFormat, oneTranscoder))
    return merged;

  // Through two transcoders.
  const auto twoTranscoders = [&](const TelMediaFormat &, const TelMediaFormat &) {
    // The arguments go unused: FindIntermediate reads and merges srcFormat and dstFormat, which
    // VisitSessionPairs has just set to the pair being visited.
    TelMediaFormat intermediateFormat;
    return FindIntermediate(keys, srcFormat, dstFormat, intermediateFormat);
  };
  // Unlike the one-transcoder stage, this answer is the merge result itself, so a chain whose
  // merges fail lets the search move on to the next pair.
  return VisitSessionPairs(sessionID, srcFormats, dstFormats, srcFormat, dstFormat, twoTranscoders);
}

bool TelTranscoder::FindIntermediateFormat(TelMediaFormat & srcFormat,
                                           TelMediaFormat & dstFormat,
                                           TelMediaFormat & intermediateFormat)
{
  return FindIntermediate(TelTranscoderFactory::GetKeyList(), srcFormat, dstFormat, intermediateFormat);
}

TelMediaFormatList TelTranscoder::GetDestinationFormats(const TelMediaFormat & srcFormat)
{
  return FormatsPairedWith(TelTranscoderFactory::GetKeyList(), srcFormat, true);
}

TelMediaFormatList TelTranscoder::GetSourceFormats(const TelMediaFormat & dstFormat)
{
  return FormatsPairedWith(TelTranscoderFactory::GetKeyList(), dstFormat, false);
}

TelMediaFormatList TelTranscoder::GetPossibleFormats(const TelMediaFormatList & formats)
{
  // One copy of the keys for the whole walk: each key is a thread-safe
  // object whose copy costs operating-system events, and a call's set-up
  // asks for this with every offer and answer.
  const KeyList keys = TelTranscoderFactory::GetKeyList();
  TelMediaFormatList possible;
  // Example: given only G.711 uLaw and RegisterCodecs' keys, the list is uLaw then PCM16, the one
  // format a key turns into uLaw.
  for (const TelMediaFormat & format : formats) {
    possible.Add(format);
    for (const TelMediaFormat & source : FormatsPairedWith(keys, format, false)) {
      if (!FormatsPairedWith(keys, source, true).IsEmpty())
        possible.Add(source);
    }
  }
  return possible;
}


// TelFramedTranscoder

TelFramedTranscoder::TelFramedTranscoder(const TelMediaFormat & inputFormat,
                                         const TelMediaFormat & outputFormat,
                                         PINDEX inputBytesPerFrame,
                                         PINDEX outputBytesPerFrame)
  : TelTranscoder(inputFormat, outputFormat)
  , m_inputBytesPerFrame(inputBytesPerFrame)
  , m_outputBytesPerFrame(outputBytesPerFrame)
{
}

PINDEX TelFramedTranscoder::GetOptimalDataFrameSize(bool input) const
{
  return input ? m_inputBytesPerFrame : m_outputBytesPerFrame;
}

bool TelFramedTranscoder::Convert(const RTP_DataFrame & input, RTP_DataFrame & output)
{
  return ConvertPayload(input.GetPayloadPtr(), input.GetPayloadSize(), output);
}

// Example, with frames of 20 bytes in and 160 out: a 50-byte payload reserves max(2048, 2*160) =
// 2048 bytes and converts two whole frames. It then pads the last 10 bytes to 20, passing consumed
// as 10, and ends with 480 bytes.
bool TelFramedTranscoder::ConvertPayload(const BYTE * payload, PINDEX size, RTP_DataFrame & output)
{
  PINDEX remaining = size;
  if (remaining == 0) {
    if (!output.SetPayloadSize(m_outputBytesPerFrame))
      return false;
    return ConvertSilentFrame(output.GetPayloadPtr());
  }

  // A codec that takes nothing from a frame would never finish.
  if (m_inputBytesPerFrame <= 0 || m_outputBytesPerFrame < 0)
    return false;

  // This first sizing assumes whole frames, with a floor of 2048 bytes; the loop grows it when
  // that falls short.
  if (!output.SetPayloadSize(std::max<PINDEX>(2048, remaining / m_inputBytesPerFrame * m_outputBytesPerFrame)))
    return false;

  const BYTE * inputPtr = payload;
  PINDEX total = 0;
  while (remaining > 0) {
    // Short frames and a partial last frame can need more room than the
    // first sizing gave.
    if (total + m_outputBytesPerFrame > output.GetPayloadSize() &&
        !output.SetPayloadSize(total + m_outputBytesPerFrame))
      return false;

    PINDEX consumed = std::min(m_inputBytesPerFrame, remaining);
    PINDEX created = m_outputBytesPerFrame;
    const BYTE * frame = inputPtr;
    if (consumed < m_inputBytesPerFrame) {
      // The padded copy lives in a member buffer that is reused from call to call.
      if (!m_paddedFrame.SetSize(m_inputBytesPerFrame))
        return false;
      BYTE * padded = m_paddedFrame.GetPointer();
      std::memcpy(padded, inputPtr, consumed);
      std::memset(padded + consumed, 0, m_inputBytesPerFrame - consumed);
      frame = padded;
    }
    if (!ConvertFrame(frame, consumed, output.GetPayloadPtr() + total, created))
      return false;
    // The codec's counts are checked after the call. A zero consumed would never finish, and a
    // larger consumed or created would step past the input or past the room reserved for this
    // frame.
    if (consumed <= 0 || consumed > remaining || created < 0 || created > m_outputBytesPerFrame)
      return false;

    total += created;
    inputPtr += consumed;
    remaining -= consumed;
  }

  output.SetPayloadSize(total);
  return true;
}

bool TelFramedTranscoder::ConvertFrame(const BYTE * input, PINDEX &, BYTE * output, PINDEX &)
{
  return ConvertFrame(input, output);
}

// A framed codec must override one of the two forms; otherwise every non-empty conversion fails
// here.
bool TelFramedTranscoder::ConvertFrame(const BYTE *, BYTE *)
{
  return false;
}

bool TelFramedTranscoder::ConvertSilentFrame(BYTE * output)
{
  std::memset(output, 0, m_outputBytesPerFrame);
  return true;
}


// TelStreamedTranscoder

namespace {

// Which widths a streamed conversion pairs.
bool IsSupportedLayout(unsigned inputBits, unsigned outputBits)
{
  // Widths of 2, 3 and 5 bits pair only with 16-bit output; 4 and 8 bits convert among 4, 8 and
  // 16; 16-bit input goes to 2 to 5, 8 or 16 bits. So 4 to 16 pairs, but 2 to 8 does not.
  switch (inputBits) {
    case 2:
    case 3:
    case 5:
      return outputBits == 16;
    case 4:
    case 8:
      return outputBits == 4 || outputBits == 8 || outputBits == 16;
    case 16:
      return (outputBits >= 2 && outputBits <= 5) || outputBits == 8 || outputBits == 16;
    default:
      return false;
  }
}

// Reads samples of one width from a payload, packed code words lowest bits
// first.
class SampleReader
{
  public:
    SampleReader(const BYTE * bytes, unsigned bits) : m_bytes(bytes), m_bits(bits), m_buffer(0), m_buffered(0) { }

    // For n words it reads at most ceil(n*bits/8) bytes, so Convert's count of whole samples never
    // reads past the payload.
    int Next()
    {
      if (m_bits == 16) {
        short sample;
        std::memcpy(&sample, m_bytes, sizeof(sample));
        m_bytes += sizeof(sample);
        return sample;
      }
      if (m_bits == 8)
        return *m_bytes++;
      // A byte is loaded only when fewer bits are buffered than a word needs; with 4 bits, a byte
      // of 0xAB gives 0xB and then 0xA.
      while (m_buffered < m_bits) {
        m_buffer |= static_cast<unsigned>(*m_bytes++) << m_buffered;
        m_buffered += 8;
      }
      const int word = static_cast<int>(m_buffer & ((1u << m_bits) - 1));
      m_buffer >>= m_bits;
      m_buffered -= m_bits;
      return word;
    }

  private:
    const BYTE * m_bytes;
    unsigned m_bits;
    unsigned m_buffer;
    unsigned m_buffered;
};

// Writes samples of one width into a payload, packed like SampleReader reads
// them. Bits that do not fill a last byte are not written: they are not part
// of the payload.
class SampleWriter
{
  public:
    SampleWriter(BYTE * bytes, unsigned bits) : m_bytes(bytes), m_bits(bits), m_buffer(0), m_buffered(0) { }

    void Put(int value)
    {
      if (m_bits == 16) {
        const short sample = static_cast<short>(value);
        std::memcpy(m_bytes, &sample, sizeof(sample));
        m_bytes += sizeof(sample);
        return;
      }
      if (m_bits == 8) {
        *m_bytes++ = static_cast<BYTE>(value);
        return;
      }
      // Example with 3 bits: five words make 15 bits. The only byte is written after the third
      // word, and the last 7 bits stay buffered and are never written.
      m_buffer |= (static_cast<unsigned>(value) & ((1u << m_bits) - 1)) << m_buffered;
      m_buffered += m_bits;
      while (m_buffered >= 8) {
        *m_bytes++ = static_cast<BYTE>(m_buffer);
        m_buffer >>= 8;
        m_buffered -= 8;
      }
    }

  private:
    BYTE * m_bytes;
    unsigned m_bits;
    unsigned m_buffer;
    unsigned m_buffered;
};

} // namespace

TelStreamedTranscoder::TelStreamedTranscoder(const TelMediaFormat & inputFormat,
                                             const TelMediaFormat & outputFormat,
                                             unsigned inputBitsPerSample,
                                             unsigned outputBitsPerSample,
                                             PINDEX optimalSamples)
  : TelTranscoder(inputFormat, outputFormat)
  , m_inputBitsPerSample(inputBitsPerSample)
  , m_outputBitsPerSample(outputBitsPerSample)
  , m_optimalSamples(optimalSamples)
{
}

// Each sample counts whole bytes, rounded up: 4-bit samples with 160 optimal samples give 160
// bytes, not 80.
PINDEX TelStreamedTranscoder::GetOptimalDataFrameSize(bool input) const
{
  const unsigned bits = input ? m_inputBitsPerSample : m_outputBitsPerSample;
  return static_cast<PINDEX>((bits + 7) / 8) * m_optimalSamples;
}

bool TelStreamedTranscoder::Convert(const RTP_DataFrame & input, RTP_DataFrame & output)
{
  const PINDEX inputBits = static_cast<PINDEX>(m_inputBitsPerSample);
  // Only whole input samples count: a 3-byte payload of 5-bit words gives 24/5 = 4 samples. The
  // output is sized to samples*outBits/8 bytes, rounded down, which is exactly what SampleWriter
  // writes. Zero input bits give zero samples.
  const PINDEX samples = inputBits > 0 ? input.GetPayloadSize() * 8 / inputBits : 0;
  if (!output.SetPayloadSize(samples * static_cast<PINDEX>(m_outputBitsPerSample) / 8))
    return false;
  if (!IsSupportedLayout(m_inputBitsPerSample, m_outputBitsPerSample))
    return false;

  SampleReader reader(input.GetPayloadPtr(), m_inputBitsPerSample);
  SampleWriter writer(output.GetPayloadPtr(), m_outputBitsPerSample);
  for (PINDEX i = 0; i < samples; ++i)
    writer.Put(ConvertOne(reader.Next()));
  return true;
}
