/*
 * Runs one codec of the bound codec engine through that engine's adapter table, with free helpers
 * that choose an adapter by payload type and walk G.723.1 frame headers. Construction selects the
 * CPU slot once per process. Initialise then finds the adapter for the non-PCM side and fills
 * m_info. It sets direction, VAD and bit rate in the options, allocates the banks the adapter
 * sizes, initialises a handle in them and sizes the work buffer to the largest output of one
 * frame. ConvertFrame, under m_lock, has Convert run the adapter into the work buffer and copies
 * the result out; the destructor frees the banks under the same lock.
 */
#include "tel/codec/dsp_codec.h"

#include "pbase/core/trace.h"
#include "tel/StandardFormats.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Set once the engine has chosen its primitive copies: the choice depends
// only on the processor, so it is made once per process.
std::atomic<bool> cpuSlotSelected(false);

// The exchange is reached only when an engine with a selectCpuSlot is bound, so a transcoder built
// before binding leaves the flag clear for a later one; among concurrent callers only the first to
// exchange makes the call.
void SelectCpuSlotOnce()
{
  const TelCodecEngine * engine = TelBoundCodecEngine();
  if (engine != nullptr && engine->selectCpuSlot != nullptr && !cpuSlotSelected.exchange(true))
    engine->selectCpuSlot();
}

// Bank memory at the alignment the descriptor names (at least a pointer's);
// null for a size of 0 or less or when memory is exhausted.
void * AllocateBank(int32_t size, int32_t alignment)
{
  if (size <= 0)
    return nullptr;
  // Rounds the alignment up to a power of two between pointer size and 4096: with 8-byte pointers,
  // 24 gives 32, 0 or less gives 8 and 10000 gives 4096.
  size_t power = sizeof(void *);
  while (power < static_cast<size_t>(alignment) && power < 4096)
    power <<= 1;
  return _aligned_malloc(static_cast<size_t>(size), power);
}

enum
{
  PayloadTypeGSM = 3,
  PayloadTypeG7231 = 4,
  PayloadTypeG729 = 18,
  G729SpeechFrameType = 3,
  G729SilenceFrameType = 1,
  G729SpeechFrameBytes = 10,
  G729SilenceFrameBytes = 2,
  G7231SilenceFrameType = 2,
  GSMFrameBytes = 33
};

} // namespace

const CodecFunctionTable * FindCodecAdapter(const TelMediaFormat & format)
{
  const TelCodecEngine * engine = TelBoundCodecEngine();
  if (engine == nullptr || engine->findAdapter == nullptr)
    return nullptr;

  // G.726 is known by payload type 2 or, for type 0 or a dynamic type, by an encoding name
  // starting with G726; G.723.1 is known by 4 or 12, G.729 by 18. Every other format answers null
  // without asking the engine.
  const int payloadType = format.GetPayloadType();
  const char * name = nullptr;
  if (payloadType == 2)
    name = "DSP_G726";
  else if (payloadType == 4 || payloadType == 12)
    name = "DSP_G723.1";
  else if (payloadType == PayloadTypeG729)
    name = "DSP_G729A_FP";
  else if ((payloadType == 0 || payloadType >= TelMediaFormat::FirstDynamicPayloadType) &&
           std::strncmp(format.GetEncodingName(), "G726", 4) == 0)
    name = "DSP_G726";
  return name != nullptr ? engine->findAdapter(name) : nullptr;
}

const char * CodecStatusName(int status)
{
  switch (status) {
    case CodecNoError: return "NoError";
    case CodecStateNotChanged: return "StateNotChanged";
    case CodecBadDataPointer: return "BadDataPointer";
    case CodecUnsupportedVADType: return "UnsupportedVADType";
    case CodecUnsupportedFrameType: return "UnsupportedFrameType";
    case CodecUnsupportedBitRate: return "UnsupportedBitRate";
    case CodecUnsupportedPCMType: return "UnsupportedPCMType";
    case CodecNoOperation: return "NoOperation";
    case CodecInvalidHandler: return "InvalidHandler";
    case CodecNotInitialized: return "NotInitialized";
    case CodecUnsupportedEchoTail: return "UnsupportedEchoTail";
    default: return "UnknownError";
  }
}

int G7231FrameLength(BYTE firstByte)
{
  // Only the two low bits index the table, so every byte is in range: 0x41 gives 20, 0x02 gives 4,
  // 0x03 gives 0.
  static const int lengths[4] = { 24, 20, 4, 0 };
  return lengths[firstByte & 3];
}

bool IsValidG7231Payload(const BYTE * payload, PINDEX size)
{
  // A last frame that runs past size leaves offset beyond it, and the final test refuses the
  // payload: 26 bytes starting with 0x00 step to 24, then a byte at 24 with low bits 00 steps to
  // 48.
  PINDEX offset = 0;
  while (offset < size) {
    const int length = G7231FrameLength(payload[offset]);
    if (length == 0)
      return false;
    offset += length;
  }
  return offset == size;
}

PINDEX G7231AudioLength(const BYTE * payload, PINDEX size)
{
  // A payload of a 24-byte frame, a 4-byte silence description and another 24-byte frame (52
  // bytes) answers 28. A reserved frame ends the walk and, like a payload without a silence
  // description, answers the full size.
  PINDEX offset = 0;
  while (offset < size) {
    const BYTE first = payload[offset];
    const int length = G7231FrameLength(first);
    if (length == 0)
      break;
    offset += length;
    if ((first & 3) == G7231SilenceFrameType)
      return std::min(offset, size);
  }
  return size;
}

int DefaultFrameType(const TelMediaFormat & format)
{
  return format.GetPayloadType() == PayloadTypeG729 ? G729SpeechFrameType : 0;
}


// Tel_DspCodec

Tel_DspCodec::Tel_DspCodec(const TelMediaFormat & inputFormat,
                           const TelMediaFormat & outputFormat,
                           PINDEX inputBytesPerFrame,
                           PINDEX outputBytesPerFrame,
                           bool voiceActivityDetection,
                           int bitRateIndex)
  : TelFramedTranscoder(inputFormat, outputFormat, inputBytesPerFrame, outputBytesPerFrame)
  , m_initialised(false)
  , m_adapter(nullptr)
  , m_info()
  , m_handle(nullptr)
  , m_speech()
  , m_bitstream()
  , m_encoder(false)
{
  // Called before Initialise, so the engine's primitive copies are chosen before the adapter is
  // first called.
  SelectCpuSlotOnce();
  m_initialised = Initialise(voiceActivityDetection, bitRateIndex);
}

Tel_DspCodec::~Tel_DspCodec()
{
  // While m_lock is held, no ConvertFrame can be inside the adapter as the banks are freed.
  PScopedLock lock(m_lock);
  m_initialised = false;
  FreeBanks();
}

const TelMediaFormat & Tel_DspCodec::CodecFormat() const
{
  return m_encoder ? m_outputFormat : m_inputFormat;
}

bool Tel_DspCodec::Initialise(bool voiceActivityDetection, int bitRateIndex)
{
  const TelMediaFormat & pcm = GetTelPCM16();
  if (m_inputFormat != pcm && m_outputFormat != pcm) {
    PTRACE(1, "Tel_DspCodec\tUnsupported transcoding media format pair (at least one of them should be PCM-16): "
              << m_inputFormat << " --> " << m_outputFormat);
    return false;
  }

  m_encoder = m_inputFormat == pcm;
  m_adapter = FindCodecAdapter(CodecFormat());
  if (m_adapter == nullptr) {
    PTRACE(1, "DSP_Codec Create error: Unsupported codec type " << CodecFormat());
    return false;
  }

  // m_info.options is edited in place below and passed to AllocateBanks and Init, so the banks and
  // handle follow the direction, VAD and rate set here.
  int32_t status = m_adapter->GetInfo(nullptr, &m_info);
  if (status != CodecNoError) {
    PTRACE(1, "DSP_Codec Create '" << CodecFormat() << "' codec error: " << CodecStatusName(status));
    return false;
  }

  CodecOptions & options = m_info.options;
  options.direction = m_encoder ? 0 : 1;
  options.modes.vad = voiceActivityDetection ? 1 : 0;
  options.law = 0;
  // An index outside 0..bitRateCount-1 falls back to entry 0: with three rates, 5 and -1 both pick
  // bitRates[0]. Without a rate list, the rate GetInfo gave stays.
  if (m_info.bitRates != nullptr && m_info.bitRateCount > 0)
    options.modes.bitRate = m_info.bitRates[bitRateIndex >= 0 && bitRateIndex < m_info.bitRateCount ? bitRateIndex : 0];

  // Each step runs only after the previous ones succeeded, so the first failing status is the one
  // traced; a negative maximum or a failed resize of the work buffer reports CodecNoOperation.
  int32_t maxOutput = 0;
  status = AllocateBanks();
  if (status == CodecNoError)
    status = m_adapter->Init(&options, m_banks.data(), &m_handle);
  if (status == CodecNoError)
    status = m_adapter->GetOutputSize(&options, options.modes.bitRate, static_cast<int32_t>(m_inputBytesPerFrame), &maxOutput);
  if (status == CodecNoError && (maxOutput < 0 || !m_workBuffer.SetSize(maxOutput)))
    status = CodecNoOperation;
  if (status != CodecNoError) {
    FreeBanks();
    PTRACE(1, "DSP_Codec Create '" << CodecFormat() << "' codec error: " << CodecStatusName(status));
    return false;
  }
  PTRACE(3, "DSP_Codec Create '" << CodecFormat() << "' codec success. Max output size = " << maxOutput << " bytes");

  // Speech parameters come from the adapter's first listed PCM format, or from the options when it
  // lists none.
  const CodecPcmFormat * pcmFormat = m_info.pcmFormatCount > 0 ? m_info.pcmFormats : nullptr;
  m_speech.sampleRate = pcmFormat != nullptr ? pcmFormat->sampleRate : options.pcmFormat.sampleRate;
  m_speech.bitsPerSample = pcmFormat != nullptr ? pcmFormat->bitsPerSample : options.pcmFormat.bitsPerSample;
  m_speech.channels = pcmFormat != nullptr ? pcmFormat->channels : options.pcmFormat.channels;
  m_speech.bitRate = options.modes.bitRate;
  m_bitstream.bitRate = options.modes.bitRate;
  m_bitstream.frameType = DefaultFrameType(CodecFormat());
  return true;
}

int32_t Tel_DspCodec::AllocateBanks()
{
  // A count of 0 allocates nothing and leaves m_banks as it stands.
  int32_t count = 0;
  int32_t status = m_adapter->GetBankCount(&m_info.options, &count);
  if (status == CodecNoError && count > 0) {
    m_banks.assign(static_cast<size_t>(count), CodecMemoryBank());
    status = m_adapter->GetBankSizes(&m_info.options, m_banks.data());
  }
  if (status != CodecNoError)
    return status;
  // A bank that cannot be had goes to the adapter as a null pointer, which
  // its initialisation refuses.
  for (CodecMemoryBank & bank : m_banks)
    bank.pointer = AllocateBank(bank.size, bank.alignment);
  return CodecNoError;
}

void Tel_DspCodec::FreeBanks()
{
  for (CodecMemoryBank & bank : m_banks)
    _aligned_free(bank.pointer);
  m_banks.clear();
  m_handle = nullptr;
}

bool Tel_DspCodec::ConvertFrame(const BYTE * input, PINDEX & consumed, BYTE * output, PINDEX & created)
{
  PScopedLock lock(m_lock);
  if (!m_initialised) {
    PTRACE(1, "DSP Codec is not initialised.");
    return false;
  }

  const int32_t status = Convert(input, consumed);
  if (status != CodecNoError) {
    PTRACE(1, "DSP_Codec '" << CodecFormat() << "' codec error: " << CodecStatusName(status));
    return false;
  }

  const int32_t produced = m_encoder ? m_bitstream.bytes : m_speech.bytes;
  // The result must fit both the work buffer and the caller's room in created: a decoder producing
  // 480 bytes into 320 of room fails with a trace and copies nothing. On success, created becomes
  // the produced count.
  if (produced < 0 || produced > m_workBuffer.GetSize() || produced > created) {
    PTRACE(1, "DSP_Codec '" << CodecFormat() << "' codec error: " << produced << " bytes produced for "
              << created << " bytes of room");
    return false;
  }
  if (produced > 0)
    std::memcpy(output, m_workBuffer.GetPointer(), static_cast<size_t>(produced));
  created = produced;
  return true;
}

int32_t Tel_DspCodec::Convert(const BYTE * input, PINDEX & consumed)
{
  void * const work = m_workBuffer.GetPointer();
  const int32_t workBytes = static_cast<int32_t>(m_workBuffer.GetSize());

  if (m_encoder) {
    // The input holds a whole frame: a short last piece comes padded.
    const PINDEX piece = consumed;
    // The adapter always gets m_inputBytesPerFrame bytes, but consumed reports no more than the
    // caller offered, so padding is never counted: a 100-byte last piece of a 480-byte frame
    // reports 100 at most.
    m_speech.data = const_cast<BYTE *>(input);
    m_speech.bytes = static_cast<int32_t>(m_inputBytesPerFrame);
    m_bitstream.data = work;
    m_bitstream.bytes = workBytes;
    const int32_t status = m_adapter->Encode(m_handle, &m_speech, &m_bitstream);
    consumed = std::min<PINDEX>(m_speech.bytes, piece);
    return status;
  }

  // Decoders check the frame first. G.729 decodes 10 or more bytes as speech and exactly 2 as a
  // silence frame, and refuses 0, 1 or 3 to 9. G.723.1 needs the whole frame its first byte
  // announces, and GSM needs 33 bytes. Other payload types go straight to the adapter.
  switch (m_inputFormat.GetPayloadType()) {
    case PayloadTypeG729:
      if (consumed >= G729SpeechFrameBytes)
        m_bitstream.frameType = G729SpeechFrameType;
      else if (consumed == G729SilenceFrameBytes)
        m_bitstream.frameType = G729SilenceFrameType;
      else
        return CodecBadDataPointer;
      break;
    case PayloadTypeG7231: {
      const int frameLength = G7231FrameLength(input[0]);
      if (frameLength == 0 || consumed < frameLength)
        return CodecBadDataPointer;
      break;
    }
    case PayloadTypeGSM:
      if (consumed < GSMFrameBytes)
        return CodecBadDataPointer;
      break;
    default:
      break;
  }

  m_bitstream.data = const_cast<BYTE *>(input);
  m_bitstream.bytes = static_cast<int32_t>(consumed);
  m_speech.data = work;
  m_speech.bytes = workBytes;
  const int32_t status = m_adapter->Decode(m_handle, &m_bitstream, &m_speech);
  consumed = m_bitstream.bytes;
  return status;
}
