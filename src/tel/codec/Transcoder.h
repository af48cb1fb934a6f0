// Transcoders convert RTP frames of one media format into frames of another.
// Each codec is a framed transcoder (whole codec frames) or a streamed one
// (sample by sample). Transcoders are made by the factory keyed by the pair
// (input format, output format); the searches here pick formats and chains
// of transcoders between two lists of formats.
#pragma once

#include "pbase/core/factory.h"
#include "pbase/core/notifier.h"
#include "pbase/core/thread/sync.h"
#include "tel/MediaCommand.h"
#include "tel/MediaFormat.h"
#include "tel/rtp/RTP_DataFrame.h"

class TelTranscoder;

typedef PFactory<TelTranscoder, TelMediaFormatPair> TelTranscoderFactory;

class TelTranscoder : public TelMediaFormatPair
{
  PCLASSINFO(TelTranscoder, TelMediaFormatPair)

  public:
    TelTranscoder(const TelMediaFormat & inputFormat, const TelMediaFormat & outputFormat);

    // Takes the format's option values as the output format's; false, with
    // nothing changed, when it is a format of another name.
    virtual bool UpdateOutputFormat(const TelMediaFormat & format);

    // Every transcoder refuses commands.
    virtual bool HandleCommand(const TelMediaCommand & command);

    // Bytes of one conversion on the input or the output side.
    virtual PINDEX GetOptimalDataFrameSize(bool input) const = 0;

    // Converts one frame into the first frame of the output list, which is
    // made when missing; further frames are deleted. A frame with an empty
    // payload changes nothing; one of an unexpected payload type is dropped
    // and still answers true. False when the conversion failed.
    virtual bool ConvertFrames(const RTP_DataFrame & input, RTP_DataFrameList & output);

    // Converts the payload of one frame into the output frame's payload.
    virtual bool Convert(const RTP_DataFrame & input, RTP_DataFrame & output) = 0;

    // A new transcoder for the pair, carrying the destination's option
    // values; null when none is registered. The caller owns it.
    static TelTranscoder * Create(const TelMediaFormat & srcFormat, const TelMediaFormat & dstFormat);

    // Picks a source and a destination format of the session, preferring the
    // order of the destination list: first a format both lists hold, then a
    // pair one transcoder joins, then a pair two transcoders join through an
    // intermediate format. The chosen formats are merged with each other
    // and with the transcoders' formats. False when nothing fits.
    static bool SelectFormats(unsigned sessionID,
                              const TelMediaFormatList & srcFormats,
                              const TelMediaFormatList & dstFormats,
                              TelMediaFormat & srcFormat,
                              TelMediaFormat & dstFormat);

    // The format two registered transcoders meet at on the way from the
    // source to the destination; source and destination are merged as
    // SelectFormats merges them. False when there is no such pair.
    static bool FindIntermediateFormat(TelMediaFormat & srcFormat,
                                       TelMediaFormat & dstFormat,
                                       TelMediaFormat & intermediateFormat);

    // The formats one transcoder converts the format into, or from.
    static TelMediaFormatList GetDestinationFormats(const TelMediaFormat & srcFormat);
    static TelMediaFormatList GetSourceFormats(const TelMediaFormat & dstFormat);

    // The formats, each followed by the formats one transcoder turns into it.
    static TelMediaFormatList GetPossibleFormats(const TelMediaFormatList & formats);

    PINDEX GetMaxOutputSize() const { return m_maxOutputSize; }
    void SetMaxOutputSize(PINDEX size) { m_maxOutputSize = size; }

    bool IsOutputFormatUpdated() const { return m_outputFormatUpdated; }

    const PNotifier & GetCommandNotifier() const { return m_commandNotifier; }
    void SetCommandNotifier(const PNotifier & notifier) { m_commandNotifier = notifier; }

    // Payload types to use in place of the formats' own on either side.
    void SetRTPPayloadMap(const RTP_DataFrame::PayloadMapType & map) { m_payloadTypeMap = map; }

  protected:
    // The payload type the map puts in place of the format's own.
    int MappedPayloadType(const TelMediaFormat & format) const;

    PINDEX m_maxOutputSize;
    bool m_outputFormatUpdated;
    PNotifier m_commandNotifier;
    PCriticalSection m_updateMutex;  // guards the output format while it is updated
    RTP_DataFrame::PayloadMapType m_payloadTypeMap;
};


// Converts whole codec frames of fixed sizes, one after another.
class TelFramedTranscoder : public TelTranscoder
{
  PCLASSINFO(TelFramedTranscoder, TelTranscoder)

  public:
    TelFramedTranscoder(const TelMediaFormat & inputFormat,
                        const TelMediaFormat & outputFormat,
                        PINDEX inputBytesPerFrame,
                        PINDEX outputBytesPerFrame);

    PINDEX GetOptimalDataFrameSize(bool input) const override;

    // Frame by frame. A final piece shorter than a frame is passed in a
    // frame-sized copy padded with zeros (consumed still gives its length),
    // so that a codec reading whole frames never reads past the payload. An
    // empty payload gives one silent frame.
    bool Convert(const RTP_DataFrame & input, RTP_DataFrame & output) override;

    // Converts the frame at input. consumed comes in as the bytes available
    // (at most a frame) and created as the room at output (a frame); a codec
    // that knows its frames' true lengths shortens them. The base calls the
    // two-pointer form and leaves both counts.
    virtual bool ConvertFrame(const BYTE * input, PINDEX & consumed, BYTE * output, PINDEX & created);
    virtual bool ConvertFrame(const BYTE * input, BYTE * output);

    // Writes one frame of output for no input: zero bytes in the base.
    virtual bool ConvertSilentFrame(BYTE * output);

  protected:
    // Convert over the first size bytes of a payload.
    bool ConvertPayload(const BYTE * payload, PINDEX size, RTP_DataFrame & output);

    PINDEX m_inputBytesPerFrame;
    PINDEX m_outputBytesPerFrame;

  private:
    PBYTEArray m_paddedFrame;
};


// Converts sample by sample: 16-bit linear samples, bytes, or code words of
// 2 to 5 bits packed least-significant bit first.
class TelStreamedTranscoder : public TelTranscoder
{
  PCLASSINFO(TelStreamedTranscoder, TelTranscoder)

  public:
    TelStreamedTranscoder(const TelMediaFormat & inputFormat,
                          const TelMediaFormat & outputFormat,
                          unsigned inputBitsPerSample,
                          unsigned outputBitsPerSample,
                          PINDEX optimalSamples);

    PINDEX GetOptimalDataFrameSize(bool input) const override;

    // Every whole input sample, each through ConvertOne. False for widths
    // this layout does not pair (the output payload is sized all the same).
    bool Convert(const RTP_DataFrame & input, RTP_DataFrame & output) override;

    // One sample (signed) or code word (unsigned) converted.
    virtual int ConvertOne(int sample) = 0;

  protected:
    unsigned m_inputBitsPerSample;
    unsigned m_outputBitsPerSample;
    PINDEX m_optimalSamples;
};
