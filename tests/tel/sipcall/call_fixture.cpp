/*
 * Builds a test phone out of the sound endpoint and a SIP endpoint sharing one manager, registers
 * it as 1002 at the registrar named by the environment, and drives calls with baresip through its
 * command client. Ready must succeed after construction before Dial or AnswerIncoming are used,
 * since it connects the client, starts the SIP listener and registers. Heard reads our loudspeaker
 * through the tests' sound driver, and BaresipHeard reads the decoded WAV that baresip writes into
 * the recordings directory. The destructor ends calls on both sides and unregisters only when
 * Ready got as far as registering.
 */
#include "tel/sipcall/call_fixture.h"

#include "common/test_paths.h"
#include "common/wait_until.h"
#include "tel/sipendpoint/endpoint_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace call_test {

namespace {

// The samples of a 16-bit mono WAV file; empty when it cannot be read.
std::vector<short> ReadWav(const std::filesystem::path & path)
{
  // A file that cannot be opened gives no bytes, so the loop below never runs and the result is
  // empty.
  std::ifstream file(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Chunks after the 12-byte RIFF header: find "data".
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id(&bytes[at], 4);
    uint32_t size = 0;
    // Chunk sizes are 32-bit little-endian, so the bytes are folded from the highest down: bytes
    // 10 00 00 00 give 16.
    for (int i = 3; i >= 0; --i)
      size = (size << 8) | static_cast<unsigned char>(bytes[at + 4 + i]);
    if (id == "data") {
      // The end is clamped to the file's size, so a data chunk whose header claims more than was
      // written yields only the samples present.
      const size_t end = std::min(bytes.size(), at + 8 + size);
      std::vector<short> samples;
      // Samples are byte pairs, low byte first; an odd trailing byte is dropped.
      for (size_t i = at + 8; i + 1 < end; i += 2)
        samples.push_back(static_cast<short>(static_cast<unsigned char>(bytes[i]) | (bytes[i + 1] << 8)));
      return samples;
    }
    // Chunks are padded to an even length: a chunk of size 5 takes 8 + 5 + 1 = 14 bytes.
    at += 8 + size + (size & 1);
  }
  return {};
}

}  // namespace

BaresipCall::BaresipCall()
  : phone(new TestPCSSEndPoint(manager))
  , sip(new SIPEndPoint(manager))
{
  phone->SetSoundChannelPlayDevice(TestSound::SpeakerB);
  phone->SetSoundChannelRecordDevice(TestSound::MicB);
  // The microphone must send its tone, and the played audio of an earlier test must not count as
  // heard in this one.
  TestSound::SetMicSilent(false);
  TestSound::ClearPlayed();
  // Audio is G.711 only.
  PStringArray order;
  order[0] = "G.711-uLaw-64k";
  order[1] = "G.711-ALaw-64k";
  manager.SetMediaFormatOrder(order);
  // Every incoming SIP call is routed to the sound endpoint, with the called address passed on as
  // <da>.
  manager.SetRouteTable(PStringArray(PString("sip:.* = pc:<da>")));
}

BaresipCall::~BaresipCall()
{
  manager.ClearAllCalls(TelConnection::EndedByLocalUser, true);
  // Its answer is not checked: there may be no call left on baresip's side.
  baresip.Command("hangup");
  // The next test's endpoint registers 1002 on another port: this binding
  // must not stay behind at the registrar.
  if (registered)
    sip->Unregister(registrar.c_str(), "1002", true);
}

bool BaresipCall::Ready(std::string & why)
{
  const char * control = std::getenv("PBASE_TEST_BARESIP_CTRL");
  const char * registrarVariable = std::getenv("PBASE_TEST_SIP");
  if (control == nullptr || registrarVariable == nullptr) {
    why = "the peers are not running: run the suite through scripts/test.sh";
    return false;
  }
  registrar = registrarVariable;
  // Ready empties this directory, so every recording found later comes from this test's calls.
  recordings = std::string("Z:") + TEL_SIP_PEERS_DIR + "/baresip/recordings";
  // Manual answer mode makes baresip wait for an "accept" command instead of answering incoming
  // calls itself.
  if (!baresip.Connect(control) || !baresip.Command("answermode", "manual").ok) {
    why = "baresip does not answer on its control port";
    return false;
  }
  // A call or events left over from an earlier test would otherwise be taken by this test's waits.
  baresip.Command("hangup");
  baresip.ClearEvents();
  // With the error_code overloads a missing directory yields no entries instead of throwing.
  std::error_code ignored;
  for (const auto & entry : std::filesystem::directory_iterator(recordings, ignored))
    std::filesystem::remove(entry.path(), ignored);

  bool listening = false;
  // A free port picked here can be taken before the listener binds it, hence up to five tries on
  // fresh ports.
  for (int attempt = 0; attempt < 5 && !listening; ++attempt)
    listening = sip->StartListener(endpoint_test::Loopback(endpoint_test::FreeUdpPort()));
  if (!listening) {
    why = "no SIP listener";
    return false;
  }
  if (!sip->Register(registrar.c_str(), "1002", "1002", "pw1002", PString(), 0, true)) {
    why = "registration as 1002 failed";
    return false;
  }
  // Set only after registration succeeded, so the destructor unregisters only a binding that
  // exists.
  registered = true;
  return true;
}

bool BaresipCall::Dial(PString & token)
{
  TelConnection::CallEndReason reason;
  // The local party names the play and record devices separated by a tab; the far party is
  // baresip's user 1001 at the registrar.
  return manager.SetUpCall(PString("pc:") + TestSound::SpeakerB + "\t" + TestSound::MicB,
                           ("sip:1001@" + registrar).c_str(), token, reason);
}

bool BaresipCall::AnswerIncoming(PString & token)
{
  // The registrar routes 1002 to the listener Ready registered.
  if (!baresip.Command("dial", "sip:1002@" + registrar).ok)
    return false;
  if (!WaitUntil([&] { return phone->incomingShown > 0; }))
    return false;
  PString connectionToken;
  {
    // The phone writes the token under its own mutex, so it is copied under that lock.
    std::lock_guard<std::mutex> lock(phone->mutex);
    connectionToken = phone->lastIncomingToken.c_str();
  }
  PSafePtr<TelPCSSConnection> local = phone->GetConnectionWithLock(connectionToken, ModeReference);
  if (local == nullptr)
    return false;
  // The call's token is returned, not the connection's, since WaitEstablished and WaitCleared look
  // up calls.
  token = local->GetCall().GetToken();
  phone->AcceptIncomingConnection(connectionToken);
  return true;
}

bool BaresipCall::WaitEstablished(const PString & token)
{
  return WaitUntil([&] {
    // Looked up on each poll: the call may not exist yet or may already have been cleared.
    PSafePtr<TelCall> call = manager.FindCallWithLock(token, ModeReference);
    return call != nullptr && call->IsEstablished();
  });
}

bool BaresipCall::WaitCleared(const PString & token)
{
  return WaitUntil([&] { return !manager.HasCall(token); });
}

std::vector<short> BaresipCall::Heard()
{
  const std::vector<short> played = TestSound::Played(TestSound::SpeakerB);
  // One second at the 8000 samples per second of G.711: of 20000 played samples the last 8000 are
  // returned.
  const size_t second = 8000;
  return played.size() > second ? std::vector<short>(played.end() - second, played.end()) : played;
}

std::vector<short> BaresipCall::BaresipHeard()
{
  std::error_code ignored;
  for (const auto & entry : std::filesystem::directory_iterator(recordings, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 8 && name.compare(name.size() - 8, 8, "-dec.wav") == 0)
      return ReadWav(entry.path());
  }
  return {};
}

}  // namespace call_test
