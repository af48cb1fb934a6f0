// The system's media formats, each a process-wide object built and registered
// on its function's first call. The order of the first calls fixes the
// dynamic payload types: the transcoder registration builds them in its
// fixed order during static initialisation (codec/TranscoderRegistration.cpp).
#pragma once

#include "tel/MediaFormat.h"

const TelMediaFormat & GetTelPCM16();
const TelMediaFormat & GetTelLinear16Mono16kHz();
const TelMediaFormat & GetTelLinear16Mono32kHz();
const TelMediaFormat & GetTelG711uLaw();
const TelMediaFormat & GetTelG711ALaw();
const TelMediaFormat & GetTelG729();
const TelMediaFormat & GetTelG7231();
const TelMediaFormat & GetTelGSM0610();
const TelMediaFormat & GetTelG726_40k();
const TelMediaFormat & GetTelG726_32k();
const TelMediaFormat & GetTelG726_24k();
const TelMediaFormat & GetTelG726_16k();
const TelMediaFormat & GetTeliLBC13k3();
const TelMediaFormat & GetTeliLBC15k2();

// RFC 2833 telephone events: the user-input format, not an audio format.
const TelMediaFormat & GetTelRFC2833();
