/*
 * Builds each standard format as a function-local static, so it is made and registered on its
 * function's first call and lives until process exit, as the registry requires. Each format that
 * asks for payload type 96 takes it at that call and pushes the format already holding it upward.
 */
#include "tel/StandardFormats.h"

// Frame times count periods of 1/8000 s at every clock rate.

const TelMediaFormat & GetTelPCM16()
{
  // The internal payload type and the empty encoding name mean PCM-16 never travels in RTP and is
  // not valid for sip.
  static TelAudioFormat format("PCM-16", TelMediaFormat::InternalPayloadType, "", 16, 8, 240, 30, 256, 8000);
  return format;
}

const TelMediaFormat & GetTelLinear16Mono16kHz()
{
  // At 16000 Hz a frame time of 4 is 0.5 ms, which holds 8 samples.
  static TelAudioFormat format("Linear-16-Mono-16kHz", TelMediaFormat::InternalPayloadType, "", 16, 4, 120, 15, 256, 16000);
  return format;
}

const TelMediaFormat & GetTelLinear16Mono32kHz()
{
  static TelAudioFormat format("Linear-16-Mono-32kHz", TelMediaFormat::InternalPayloadType, "", 16, 2, 60, 7, 256, 32000);
  return format;
}

const TelMediaFormat & GetTelG711uLaw()
{
  static TelAudioFormat format("G.711-uLaw-64k", 0, "PCMU", 8, 8, 160, 20);
  return format;
}

const TelMediaFormat & GetTelG711ALaw()
{
  static TelAudioFormat format("G.711-ALaw-64k", 8, "PCMA", 8, 8, 160, 20);
  return format;
}

const TelMediaFormat & GetTelG729()
{
  static TelAudioFormat format("G.729", 18, "G729", 10, 80, 24, 4);
  return format;
}

const TelMediaFormat & GetTelG7231()
{
  static TelAudioFormat format("G.723.1", 4, "G723", 24, 240, 8, 2);
  return format;
}

const TelMediaFormat & GetTelGSM0610()
{
  // The maximum frame count is 7, the same as the receive frames, instead of the default 256.
  static TelAudioFormat format("GSM-06.10", 3, "GSM", 33, 160, 7, 2, 7);
  return format;
}

const TelMediaFormat & GetTelG726_40k()
{
  static TelAudioFormat format("G.726-40k", 96, "G726-40", 5, 8, 250, 30);
  return format;
}

const TelMediaFormat & GetTelG726_32k()
{
  static TelAudioFormat format("G.726-32k", 2, "G726-32", 4, 8, 250, 30);
  return format;
}

const TelMediaFormat & GetTelG726_24k()
{
  // Example: if G.726-40k was built first it holds 96; building G.726-24k then gives it 96 and
  // moves G.726-40k to 97 when 97 is free.
  static TelAudioFormat format("G.726-24k", 96, "G726-24", 3, 8, 250, 30);
  return format;
}

const TelMediaFormat & GetTelG726_16k()
{
  static TelAudioFormat format("G.726-16k", 96, "G726-16", 2, 8, 250, 30);
  return format;
}

const TelMediaFormat & GetTeliLBC13k3()
{
  static TelAudioFormat format("iLBC-13k3", 96, "iLBC", 50, 240, 7, 2);
  return format;
}

const TelMediaFormat & GetTeliLBC15k2()
{
  static TelAudioFormat format("iLBC-15k2", 96, "iLBC-15k2", 38, 160, 7, 3);
  return format;
}

const TelMediaFormat & GetTelRFC2833()
{
  // Session 0 and payload type 101; a frame time of 1200 is 150 ms. Because 101 is dynamic, a
  // format already holding it would move.
  static TelMediaFormat format("UserInput/RFC2833", 0, 101, "telephone-event", true, 640, 4, 1200, 8000);
  return format;
}
