/*
 * Calls each start-up format's getter once in a fixed order, then registers one transcoder class
 * per direction between each codec format and 16-bit PCM. The getters all run before any
 * registration asks for a format, so the payload types are settled by the order above and not by
 * the registrations.
 */
#include "tel/codec/RegisterCodecs.h"

#include "tel/StandardFormats.h"
#include "tel/codec/g711codec.h"
#include "tel/codec/g723codec_dsp.h"
#include "tel/codec/g726codec.h"
#include "tel/codec/g729codec_dsp.h"
#include "tel/codec/gsmcodec.h"
#include "tel/codec/ilbccodec.h"

void TelRegisterCodecs()
{
  // Each dynamic payload type a later format asks for moves the earlier
  // holder up, so this order gives G.726-40k 97, G.726-24k 98, G.726-16k 99,
  // iLBC-13k3 100 and iLBC-15k2 96.
  GetTelPCM16();
  GetTelG711uLaw();
  GetTelG711ALaw();
  GetTelG7231();
  GetTelG729();
  GetTelGSM0610();
  GetTelG726_40k();
  GetTelG726_32k();
  GetTelG726_24k();
  GetTelG726_16k();
  GetTeliLBC13k3();
  GetTeliLBC15k2();

  // Every pair here joins a codec with PCM16, so no single transcoder converts one codec into
  // another; such a conversion needs two, meeting at PCM16.
  TelRegisterTranscoder<Tel_G711_uLaw_PCM>(GetTelG711uLaw(), GetTelPCM16());
  TelRegisterTranscoder<Tel_PCM_G711_uLaw>(GetTelPCM16(), GetTelG711uLaw());
  TelRegisterTranscoder<Tel_G711_ALaw_PCM>(GetTelG711ALaw(), GetTelPCM16());
  TelRegisterTranscoder<Tel_PCM_G711_ALaw>(GetTelPCM16(), GetTelG711ALaw());

  // Each of the four G.726 rates is its own format with its own pair of transcoders.
  TelRegisterTranscoder<Tel_G726_40_PCM>(GetTelG726_40k(), GetTelPCM16());
  TelRegisterTranscoder<Tel_PCM_G726_40>(GetTelPCM16(), GetTelG726_40k());
  TelRegisterTranscoder<Tel_G726_32_PCM>(GetTelG726_32k(), GetTelPCM16());
  TelRegisterTranscoder<Tel_PCM_G726_32>(GetTelPCM16(), GetTelG726_32k());
  TelRegisterTranscoder<Tel_G726_24_PCM>(GetTelG726_24k(), GetTelPCM16());
  TelRegisterTranscoder<Tel_PCM_G726_24>(GetTelPCM16(), GetTelG726_24k());
  TelRegisterTranscoder<Tel_G726_16_PCM>(GetTelG726_16k(), GetTelPCM16());
  TelRegisterTranscoder<Tel_PCM_G726_16>(GetTelPCM16(), GetTelG726_16k());

  TelRegisterTranscoder<Tel_GSM0610_PCM>(GetTelGSM0610(), GetTelPCM16());
  TelRegisterTranscoder<Tel_PCM_GSM0610>(GetTelPCM16(), GetTelGSM0610());

  // These convert only once the codec engine is bound (CodecEngine.h).
  TelRegisterTranscoder<Tel_DSP_G723_PCM>(GetTelG7231(), GetTelPCM16());
  TelRegisterTranscoder<Tel_DSP_PCM_G723>(GetTelPCM16(), GetTelG7231());
  TelRegisterTranscoder<Tel_DSP_G729_PCM>(GetTelG729(), GetTelPCM16());
  TelRegisterTranscoder<Tel_DSP_PCM_G729>(GetTelPCM16(), GetTelG729());

  // iLBC lists both decoders before both encoders; each rate still gets one transcoder per
  // direction.
  TelRegisterTranscoder<Tel_iLBC_13k3_PCM>(GetTeliLBC13k3(), GetTelPCM16());
  TelRegisterTranscoder<Tel_iLBC_15k2_PCM>(GetTeliLBC15k2(), GetTelPCM16());
  TelRegisterTranscoder<Tel_PCM_iLBC_13k3>(GetTelPCM16(), GetTeliLBC13k3());
  TelRegisterTranscoder<Tel_PCM_iLBC_15k2>(GetTelPCM16(), GetTeliLBC15k2());
}
