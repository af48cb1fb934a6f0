// The application's endpoint classes: local sound leg tokens, sound-card
// buffer sizing, the remote-party text, the tunnel address and the billing
// headers of SIP answers.
#include "phone/engine/engine_support.h"

#include "phone/engine/MyPCSSEndPoint.h"
#include "phone/engine/MySipEndPoint.h"
#include "phone/engine/MyTelCall.h"
#include "tel/StandardFormats.h"
#include "tel/call/call_doubles.h"
#include "tel/sip/pdu/SIP_PDU.h"

using namespace engine_test;

namespace {

// A sound channel that only says what it is and keeps its buffer settings.
class BufferChannel : public PSoundChannel
{
  public:
    // The channel reports mono, 8000 Hz and 16-bit samples, so 1 ms of sound is 16 bytes and 30 ms
    // is 480 bytes, the buffer size the cases below expect.
    unsigned GetChannels() const override { return 1; }
    unsigned GetSampleRate() const override { return 8000; }
    unsigned GetSampleSize() const override { return 16; }
    // Writes straight through both pointers, so the test must point sizeOut and countOut at its
    // own variables before the stream calls this.
    bool SetBuffers(PINDEX size, PINDEX count) override
    {
      *sizeOut = size;
      *countOut = count;
      return true;
    }

    PINDEX * sizeOut;
    PINDEX * countOut;
};

// One row of the table: whether the stream records (source true) or plays, the data size given to
// SetDataSize, and the buffer size and count the channel should then receive.
struct BufferCase
{
  bool source;
  PINDEX dataSize;
  PINDEX bufferSize;
  PINDEX bufferCount;
};

class AudioBufferTest : public ::testing::TestWithParam<BufferCase>
{
};

TEST_P(AudioBufferTest, SoundCardWorksInAboutThirtyMilliseconds)
{
  PINDEX size = 0;
  PINDEX count = 0;
  // The channel is handed to the stream without being deleted here; its out-pointers refer to the
  // locals above, which outlive the stream.
  BufferChannel * channel = new BufferChannel;
  channel->sizeOut = &size;
  channel->countOut = &count;
  MyAudioMediaStream stream(GetTelG711uLaw(), 1, GetParam().source, 3, channel);
  // SetDataSize is what reaches the channel's SetBuffers; only the two values it passed are
  // checked.
  ASSERT_TRUE(stream.SetDataSize(GetParam().dataSize));
  EXPECT_EQ(size, GetParam().bufferSize);
  EXPECT_EQ(count, GetParam().bufferCount);
}

// At 16 bytes per ms: 320 bytes (20 ms) gives 480-byte buffers and 500 bytes (31 ms) is held to
// 480, while 80 bytes (5 ms) stays 80. Played streams get 6 buffers and recorded ones 3, whatever
// the size.
INSTANTIATE_TEST_SUITE_P(Sizes, AudioBufferTest,
                         ::testing::Values(BufferCase{ false, 320, 480, 6 },   // 20 ms frames played
                                           BufferCase{ true, 320, 480, 3 },    // recorded
                                           BufferCase{ true, 80, 80, 3 },      // 5 ms: kept as it is
                                           BufferCase{ false, 80, 80, 6 },
                                           BufferCase{ true, 500, 480, 3 }));  // 31 ms: 483 cut to 480


class PCSSTokenTest : public EngineTest
{
};

TEST_F(PCSSTokenTest, LocalLegsAreNumberedInTheRun)
{
  MyPCSSEndPoint * pcss = new MyPCSSEndPoint(*engine);
  // The test endpoint must exist so that the "sip:" connection in each call has an endpoint to go
  // to; nothing else uses it.
  DoubleEndPoint * sip = new DoubleEndPoint(*engine);
  std::vector<PString> tokens;
  const char * speakers[] = { TestSound::SpeakerA, TestSound::SpeakerB, TestSound::SpeakerA };
  // Three calls in a row, each cleared before the next, so the tokens show that numbering goes on
  // across calls rather than restarting.
  for (const char * speaker : speakers) {
    PSafePtr<TelCall> call(engine->CreateCall(), ModeReference);
    ASSERT_TRUE(engine->MakeConnection(*call, "sip:alice"));
    ASSERT_TRUE(pcss->MakeConnection(*call, PString("pc:") + speaker));
    // Index 1 is the leg added second, the local sound leg made by pcss after the engine's SIP
    // leg.
    PSafePtr<TelConnection> local = call->GetConnection(1, ModeReference);
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(local->IsDescendantOf("MyPCSSConnection"));
    tokens.push_back(local->GetToken());
    // Video is never a local leg's.
    EXPECT_EQ(local->CreateMediaStream(GetTelG711uLaw(), 2, true), nullptr);
    call->Clear(TelConnection::EndedByLocalUser, true);
  }
  // SpeakerA is used twice, yet the first and third tokens differ, so the number does not depend
  // on the speaker name.
  EXPECT_EQ(tokens, (std::vector<PString>{ "PCSS/1", "PCSS/2", "PCSS/3" }));
  EXPECT_EQ(pcss->OnGetDestination(*PSafePtr<TelPCSSConnection>()), PString());
  (void)sip;
}


// A call with a far leg whose party and address the test chooses.
class RemotePartyTest : public EngineTest
{
  protected:
    // Builds a two-leg call whose legs were dialled as "sip:first" and "sip:second". The far leg
    // is leg 0 for an incoming call and leg 1 for an outgoing one. It gets the given address, and
    // the call gets party B and direction before the text is read.
    PString TextFor(const char * partyB, const char * remoteAddress, bool incoming)
    {
      new DoubleEndPoint(*engine);
      // The engine's calls are taken to be MyTelCall; the pointer is narrowed to reach SetPartyB
      // and GetRemotePartyText.
      PSafePtr<MyTelCall> call(PSafePtr<TelCall>(engine->CreateCall(), ModeReference));
      // Each call is kept so the destructor can clear it; TextFor is called several times per
      // test, each adding another endpoint and call.
      calls.push_back(call);
      EXPECT_TRUE(engine->MakeConnection(*call, "sip:first"));
      EXPECT_TRUE(engine->MakeConnection(*call, "sip:second"));
      PSafePtr<TelConnection> farLeg = call->GetConnection(incoming ? 0 : 1, ModeReference);
      farLeg->SetRemotePartyAddress(remoteAddress);
      call->SetPartyB(partyB);
      call->SetIncoming(incoming);
      return call->GetRemotePartyText();
    }

    ~RemotePartyTest() override
    {
      for (auto & call : calls)
        call->Clear(TelConnection::EndedByLocalUser, true);
    }

    std::vector<PSafePtr<MyTelCall>> calls;
};

TEST_F(RemotePartyTest, NameAndAddressOfTheRemoteParty)
{
  // When party B and the address name the same user, the text is just the user part: "1001" from
  // both, with the port ignored.
  EXPECT_EQ(TextFor("sip:1001@127.0.0.1", "sip:1001@127.0.0.1:5070", false), "1001");
  // A party B that is a plain name is followed by the user part of the far address in brackets.
  EXPECT_EQ(TextFor("Bob", "sip:1001@127.0.0.1", false), "Bob (1001)");
  // Without a party B, an incoming call names the party its local leg saw.
  EXPECT_EQ(TextFor("", "sip:1002@host", true), "second (1002)");
  // An address without a scheme or host is used whole as the bracketed part.
  EXPECT_EQ(TextFor("Carol", "1003", true), "Carol (1003)");
  // A far leg without an address (gone while the end is reported): the
  // name alone, no empty brackets.
  EXPECT_EQ(TextFor("1001", "", true), "1001");
  // With neither a party B nor an address the text is empty.
  EXPECT_EQ(TextFor("", "", false), "");
}


TEST(SipEndPointTunnel, KeepsTheAddressOnlyWithHostAndPort)
{
  ManualClock clock;
  PMsgQueue gui;
  MyTelManager engine(gui, clock);
  // The call manager keeps it and lets it go with itself.
  MySipEndPoint & sip = *new MySipEndPoint(engine, clock);
  // The address is stored as "tcp$" plus host and port.
  EXPECT_TRUE(sip.OpenTunnel("127.0.0.1", 443));
  EXPECT_TRUE(sip.HasTunnel());
  EXPECT_EQ(sip.GetTunnelAddress(), "tcp$127.0.0.1:443");
  // An empty host or a zero port still returns true but leaves no tunnel, and the address from the
  // earlier tunnel is still reported, as checked at the end.
  EXPECT_TRUE(sip.OpenTunnel("", 443));
  EXPECT_FALSE(sip.HasTunnel());
  EXPECT_TRUE(sip.OpenTunnel("127.0.0.1", 0));
  EXPECT_FALSE(sip.HasTunnel());
  EXPECT_EQ(sip.GetTunnelAddress(), "tcp$127.0.0.1:443");
}


class BillingTest : public EngineTest
{
  protected:
    void Read(const SIP_PDU & message) { ReadBillingHeaders(*engine, message); }
};

TEST_F(BillingTest, ConfiguredHeadersArePostedInOrder)
{
  // The settings name which response headers carry balance, credit time and rate; reading matches
  // them regardless of case ("x-balance" and "X-CREDIT" are found).
  SetSetting("Main", "BalanceSipHeader", "X-Balance");
  SetSetting("Main", "CreditTimeSipHeader", "X-Credit");
  SetSetting("Main", "RateSipHeader", "X-Rate");
  SIP_PDU response;
  response.GetMIME().SetAt("x-balance", " 12.75EUR");
  response.GetMIME().SetAt("X-CREDIT", "90s");
  response.GetMIME().SetAt("X-Rate", "0.05");
  Read(response);
  gui.Drain();
  ASSERT_EQ(gui.All<GuiBalanceMessage>().size(), 1u);
  // Only the leading number of " 12.75EUR" is taken: balance 12.75, and the trailing letters do
  // not become the currency.
  EXPECT_DOUBLE_EQ(gui.All<GuiBalanceMessage>()[0]->balance, 12.75);
  EXPECT_EQ(gui.All<GuiBalanceMessage>()[0]->currency, "");
  ASSERT_EQ(gui.All<GuiCreditTimeMessage>().size(), 1u);
  // "90s" gives 90: the number is read up to the first non-digit.
  EXPECT_EQ(gui.All<GuiCreditTimeMessage>()[0]->creditTime, 90);
  ASSERT_EQ(gui.All<GuiRateMessage>().size(), 1u);
  EXPECT_DOUBLE_EQ(gui.All<GuiRateMessage>()[0]->rate, 0.05);
}

TEST_F(BillingTest, AbsentOrUnconfiguredHeadersPostNothing)
{
  SIP_PDU response;
  response.GetMIME().SetAt("X-Balance", "10");
  // Only the credit-time header is ever configured here, so the balance header in the message is
  // never posted.
  Read(response);   // no header configured
  SetSetting("Main", "CreditTimeSipHeader", "X-Credit");
  Read(response);   // configured, absent
  response.GetMIME().SetAt("X-Credit", "soon");
  // A header that is present but has no leading digits still posts a message, with 0 seconds, so
  // exactly one credit-time message results from the three reads.
  Read(response);   // no leading digits: 0
  gui.Drain();
  EXPECT_TRUE(gui.All<GuiBalanceMessage>().empty());
  ASSERT_EQ(gui.All<GuiCreditTimeMessage>().size(), 1u);
  EXPECT_EQ(gui.All<GuiCreditTimeMessage>()[0]->creditTime, 0);
}

} // namespace

namespace {

TEST(PortaBilling, FundsAndCurrency)
{
  double balance = 0;
  PString currency;
  // The funds and currency are read from "name:value" fields, and the space after the colon is
  // skipped.
  ASSERT_TRUE(ParsePortaBilling("available-funds: 12.50 currency:USD", balance, currency));
  EXPECT_DOUBLE_EQ(balance, 12.5);
  EXPECT_EQ(currency, "USD");
  // Currency comes out empty although it held "USD" from the line before, so a missing field
  // resets it.
  ASSERT_TRUE(ParsePortaBilling("available-funds:7", balance, currency));
  EXPECT_DOUBLE_EQ(balance, 7);
  EXPECT_EQ(currency, "");
  // Without available-funds the text is rejected, even though it names a currency.
  EXPECT_FALSE(ParsePortaBilling("currency:EUR", balance, currency));
}

} // namespace
