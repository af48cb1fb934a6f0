// A phone of the tests (the call layer's sound endpoint on the tests' sound
// driver, its microphone a 600 Hz tone, and the SIP endpoint registered as
// 1002, a user no other suite registers) calling and called by baresip
// (1001, a 1 kHz tone) through the loopback registrar.
#pragma once

#include "tel/call/call_doubles.h"
#include "tel/sip/SIPEndPoint.h"
#include "tel/sipcall/baresip_client.h"

#include <string>
#include <vector>

namespace call_test {

class BaresipCall
{
  public:
    // Our tone and baresip's.
    static constexpr double OurFrequency = 600;
    static constexpr double BaresipFrequency = 1000;

    BaresipCall();
    ~BaresipCall();

    // The peers of the run are there (else the test is skipped) and our
    // endpoint registered.
    bool Ready(std::string & why);

    // Calls baresip; the token of the call.
    bool Dial(PString & token);
    // baresip calls us and we answer once it rings here.
    bool AnswerIncoming(PString & token);
    // The established call of the token.
    bool WaitEstablished(const PString & token);
    bool WaitCleared(const PString & token);

    // The last second our loudspeaker played.
    std::vector<short> Heard();
    // baresip's recording of what it received in its last call (decoded
    // audio), read after the call ended.
    std::vector<short> BaresipHeard();

    TestManager manager;
    TestPCSSEndPoint * phone;
    SIPEndPoint * sip;
    BaresipClient baresip;
    std::string registrar;
    std::string recordings;
    bool registered = false;
};

}  // namespace call_test
