// The transcoders of the system: one static worker for each direction of
// each codec, registered before the program's main function runs, so every
// pair below exists from the first call on and no other pair does. Every
// pair has PCM-16 on one side; two coded formats meet through it.
//
// The rows stand in one source file because static objects of one file are
// built in the order they are written, and the order in which the rows
// first build the formats fixes the formats' dynamic payload types: G.726-40k
// takes 97, G.726-24k 98, G.726-16k 99, iLBC-13k3 100 and iLBC-15k2 96. Each
// row builds its output format before its input format, so PCM-16 is the
// first format of the registry.
#include "tel/StandardFormats.h"
#include "tel/codec/Transcoder.h"
#include "tel/codec/g711codec.h"
#include "tel/codec/g723codec_dsp.h"
#include "tel/codec/g726codec.h"
#include "tel/codec/g729codec_dsp.h"
#include "tel/codec/gsmcodec.h"
#include "tel/codec/ilbccodec.h"

namespace {

typedef const TelMediaFormat & (*FormatGetter)();

TelMediaFormatPair Pair(FormatGetter input, FormatGetter output)
{
  const TelMediaFormat & outputFormat = output();
  return TelMediaFormatPair(input(), outputFormat);
}

// A worker keeps the first registration of its pair; it deletes nothing
// when it goes at process exit.
template <class Transcoder>
using Row = TelTranscoderFactory::Worker<Transcoder>;

const Row<Tel_G711_uLaw_PCM> g711uLawDecoder(Pair(GetTelG711uLaw, GetTelPCM16));
const Row<Tel_PCM_G711_uLaw> g711uLawEncoder(Pair(GetTelPCM16, GetTelG711uLaw));
const Row<Tel_G711_ALaw_PCM> g711ALawDecoder(Pair(GetTelG711ALaw, GetTelPCM16));
const Row<Tel_PCM_G711_ALaw> g711ALawEncoder(Pair(GetTelPCM16, GetTelG711ALaw));
// These two codecs convert only once the codec engine is bound (CodecEngine.h).
const Row<Tel_DSP_G723_PCM> g723Decoder(Pair(GetTelG7231, GetTelPCM16));
const Row<Tel_DSP_PCM_G723> g723Encoder(Pair(GetTelPCM16, GetTelG7231));
const Row<Tel_DSP_G729_PCM> g729Decoder(Pair(GetTelG729, GetTelPCM16));
const Row<Tel_DSP_PCM_G729> g729Encoder(Pair(GetTelPCM16, GetTelG729));
const Row<Tel_GSM0610_PCM> gsmDecoder(Pair(GetTelGSM0610, GetTelPCM16));
const Row<Tel_PCM_GSM0610> gsmEncoder(Pair(GetTelPCM16, GetTelGSM0610));
const Row<Tel_G726_40_PCM> g726At40Decoder(Pair(GetTelG726_40k, GetTelPCM16));
const Row<Tel_PCM_G726_40> g726At40Encoder(Pair(GetTelPCM16, GetTelG726_40k));
const Row<Tel_G726_32_PCM> g726At32Decoder(Pair(GetTelG726_32k, GetTelPCM16));
const Row<Tel_PCM_G726_32> g726At32Encoder(Pair(GetTelPCM16, GetTelG726_32k));
const Row<Tel_G726_24_PCM> g726At24Decoder(Pair(GetTelG726_24k, GetTelPCM16));
const Row<Tel_PCM_G726_24> g726At24Encoder(Pair(GetTelPCM16, GetTelG726_24k));
const Row<Tel_G726_16_PCM> g726At16Decoder(Pair(GetTelG726_16k, GetTelPCM16));
const Row<Tel_PCM_G726_16> g726At16Encoder(Pair(GetTelPCM16, GetTelG726_16k));
const Row<Tel_iLBC_13k3_PCM> iLBC13k3Decoder(Pair(GetTeliLBC13k3, GetTelPCM16));
const Row<Tel_PCM_iLBC_13k3> iLBC13k3Encoder(Pair(GetTelPCM16, GetTeliLBC13k3));
const Row<Tel_iLBC_15k2_PCM> iLBC15k2Decoder(Pair(GetTeliLBC15k2, GetTelPCM16));
const Row<Tel_PCM_iLBC_15k2> iLBC15k2Encoder(Pair(GetTelPCM16, GetTeliLBC15k2));

} // namespace
