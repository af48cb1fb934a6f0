// The framed transcoder that drives a codec of the signal-processing codec
// engine through its adapter: it picks the adapter by media format, lets it
// size its memory, initialises an encoder or decoder in that memory and
// converts one codec frame per call.
#pragma once

#include "tel/codec/CodecEngine.h"
#include "tel/codec/Transcoder.h"

#include <vector>

// The engine's adapter for a codec format, or null (also while no engine is
// bound).
const CodecFunctionTable * FindCodecAdapter(const TelMediaFormat & format);

// The name of an adapter status ("NoError", "BadDataPointer", ...,
// "UnknownError" for codes without one).
const char * CodecStatusName(int status);

// Length in bytes of the G.723.1 frame that starts with this byte, by its
// two low bits: 24 (6.3 kbit/s), 20 (5.3 kbit/s), 4 (silence description),
// or 0 for the reserved fourth type.
int G7231FrameLength(BYTE firstByte);

// Whether the payload is whole G.723.1 frames back to back, none of the
// reserved type (an empty payload is).
bool IsValidG7231Payload(const BYTE * payload, PINDEX size);

// How much of a well-formed G.723.1 payload is audio: up to the end of its
// first silence description, which ends the talk spurt, or all of it.
PINDEX G7231AudioLength(const BYTE * payload, PINDEX size);

// The bitstream frame type a codec format starts with: 3 (speech) for
// G.729, else 0.
int DefaultFrameType(const TelMediaFormat & format);


// Answers TelFramedTranscoder's class name, as its subclasses do.
class Tel_DspCodec : public TelFramedTranscoder
{
  public:
    // One of the formats must be "PCM-16"; the other chooses the adapter.
    // The bit-rate index picks from the adapter's rates (highest first); an
    // index beyond them picks the first. A failure leaves the transcoder
    // uninitialised, with a trace, and every conversion then fails.
    Tel_DspCodec(const TelMediaFormat & inputFormat,
                 const TelMediaFormat & outputFormat,
                 PINDEX inputBytesPerFrame,
                 PINDEX outputBytesPerFrame,
                 bool voiceActivityDetection,
                 int bitRateIndex);
    ~Tel_DspCodec();

    bool ConvertFrame(const BYTE * input, PINDEX & consumed, BYTE * output, PINDEX & created) override;

    bool IsInitialised() const { return m_initialised; }

  private:
    bool Initialise(bool voiceActivityDetection, int bitRateIndex);
    // Banks as the adapter sizes them; answers the adapter's status.
    int32_t AllocateBanks();
    void FreeBanks();
    // The status of one frame's conversion by the adapter.
    int32_t Convert(const BYTE * input, PINDEX & consumed);
    const TelMediaFormat & CodecFormat() const;

    bool m_initialised;
    const CodecFunctionTable * m_adapter;
    CodecInfo m_info;
    std::vector<CodecMemoryBank> m_banks;
    CodecHandle m_handle;
    CodecSpeech m_speech;
    CodecBitstream m_bitstream;
    PBYTEArray m_workBuffer;
    bool m_encoder;
    PCriticalSection m_lock;
};
