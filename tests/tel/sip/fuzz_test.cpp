// Corpus mutations through the reader and what the SIP layer does next with
// a received message. A fixed seed and count run in the suite; for a longer
// run set TEL_SIP_FUZZ_SEED and TEL_SIP_FUZZ_COUNT. A crash prints the seed,
// the input's number and its bytes.
#include "tel/sip/corpus.h"

#include "pbase/core/platform.h"
#include "tel/sip/SIPEndPoint.h"
#include "tel/sip/pdu/SIPAuthentication.h"
#include "tel/sip/pdu/SIP_PDU.h"

#include "tel/sip/own_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <random>
#include <string>
#include <vector>

namespace {

struct FuzzState
{
  unsigned long seed = 0;
  unsigned long index = 0;
  const std::string * input = nullptr;
};
FuzzState current;

std::string Printable(const std::string & bytes)
{
  std::string text;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7f && c != '\\')
      text += static_cast<char>(c);
    else {
      char escape[8];
      snprintf(escape, sizeof(escape), "\\x%02x", c);
      text += escape;
    }
  }
  return text;
}

LONG WINAPI ReportCrash(EXCEPTION_POINTERS *)
{
  fprintf(stderr, "SIP fuzz crashed: seed %lu, input %lu: %s\n", current.seed, current.index,
          current.input != nullptr ? Printable(*current.input).c_str() : "");
  fflush(stderr);
  return EXCEPTION_CONTINUE_SEARCH;
}

unsigned long FromEnvironment(const char * name, unsigned long fallback)
{
  const char * value = getenv(name);
  return value != nullptr && *value != '\0' ? strtoul(value, nullptr, 0) : fallback;
}

class Mutator
{
  public:
    Mutator(unsigned long seed, const std::vector<std::string> & corpus) : random(seed), corpus(corpus) { }

    std::string Next()
    {
      std::string text = corpus[Below(corpus.size())];
      const size_t steps = 1 + Below(4);
      for (size_t i = 0; i < steps; ++i)
        Mutate(text);
      return text;
    }

  private:
    size_t Below(size_t limit) { return limit == 0 ? 0 : static_cast<size_t>(random() % limit); }

    char SomeByte()
    {
      static const char interesting[] = ":;<>\"\\\r\n \t=,/@%$-0123456789aAzZ";
      if (Below(4) == 0)
        return static_cast<char>(Below(256));
      return interesting[Below(sizeof(interesting) - 1)];
    }

    // A whole line of the text (with its line end), or empty.
    static std::string LineAt(const std::string & text, size_t position)
    {
      if (text.empty())
        return std::string();
      const size_t start = text.rfind('\n', position);
      const size_t begin = start == std::string::npos ? 0 : start + 1;
      const size_t end = text.find('\n', begin);
      return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin + 1);
    }

    void Mutate(std::string & text)
    {
      const size_t position = Below(text.size() + 1);
      switch (Below(7)) {
        case 0:   // byte flips
          for (size_t n = 1 + Below(3); n > 0 && !text.empty(); --n)
            text[Below(text.size())] = Below(2) == 0 ? SomeByte() : static_cast<char>(text[0] ^ (1 << Below(8)));
          break;
        case 1: { // inserted range
          std::string range;
          for (size_t n = 1 + Below(16); n > 0; --n)
            range += SomeByte();
          text.insert(position, range);
          break;
        }
        case 2:   // deleted range
          text.erase(position, 1 + Below(32));
          break;
        case 3: { // duplicated line
          const std::string line = LineAt(text, position);
          text.insert(text.find('\n', position) == std::string::npos ? text.size() : text.find('\n', position) + 1,
                      line);
          break;
        }
        case 4: { // line spliced in from another message
          const std::string & other = corpus[Below(corpus.size())];
          const std::string line = LineAt(other, Below(other.size()));
          const size_t at = text.find('\n', position);
          text.insert(at == std::string::npos ? text.size() : at + 1, line);
          break;
        }
        case 5:   // cut short
          text.resize(position);
          break;
        default:  // a range repeated many times
          if (!text.empty()) {
            const std::string range = text.substr(position < text.size() ? position : 0, 1 + Below(8));
            for (size_t n = Below(200); n > 0; --n)
              text.insert(position, range);
          }
      }
    }

    std::mt19937 random;
    const std::vector<std::string> & corpus;
};

// Time per input, in seconds, for the time oracle.
class Stopwatch
{
  public:
    Stopwatch() { QueryPerformanceFrequency(&frequency); QueryPerformanceCounter(&start); }
    double Seconds() const
    {
      LARGE_INTEGER now;
      QueryPerformanceCounter(&now);
      return double(now.QuadPart - start.QuadPart) / double(frequency.QuadPart);
    }

  private:
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
};

// What a reader linear in its input stays within, with room for a loaded
// machine: a quadratic one takes seconds for the longest inputs. A checking
// build runs under a heap that checks itself on every allocation, which
// costs more than the reading; there the bound only tells a runaway reader.
double LinearBound(size_t bytes)
{
#ifdef PBASE_CHECK_SAFE_OBJECTS
  const double checkingHeap = 20;
#else
  const double checkingHeap = 1;
#endif
  return checkingHeap * (0.05 + 20e-6 * double(bytes));
}

// Runs the step; when it takes longer than the bound for its input, runs it
// again (a descheduled thread is no slow reader) and answers the faster time.
template <class Step>
double TimeOf(Step step, size_t bytes)
{
  Stopwatch first;
  step();
  const double seconds = first.Seconds();
  if (seconds <= LinearBound(bytes))
    return seconds;
  Stopwatch again;
  step();
  return std::min(seconds, again.Seconds());
}

// The fields a message is read into, as text for comparison.
std::string Fields(const SIP_PDU & pdu)
{
  std::ostringstream fields;
  fields << pdu.GetMethod() << '|' << pdu.GetStatusCode() << '|' << pdu.GetURI().AsString() << '|'
         << pdu.GetVersionMajor() << '.' << pdu.GetVersionMinor() << '|' << pdu.GetInfo() << '\n';
  const SIPMIMEInfo & mime = pdu.GetMIME();
  std::vector<std::string> headers;
  for (PINDEX i = 0; i < mime.GetSize(); ++i)
    headers.push_back(std::string(mime.GetKeyAt(i).ToLower()) + ": " + static_cast<const char *>(mime.GetDataAt(i)));
  std::sort(headers.begin(), headers.end());
  for (const std::string & header : headers)
    fields << header << '\n';
  fields << "body: " << pdu.GetEntityBody();
  return fields.str();
}

// What the endpoint and a connection do with a received message; with
// respond, also the response built and printed from it.
void UseMessage(SIP_PDU & pdu, SIPEndPoint & endpoint, bool respond)
{
  SIPMIMEInfo & mime = pdu.GetMIME();
  pdu.GetTransactionKey();
  pdu.GetViaAddress(endpoint);
  pdu.AdjustVia(TelTransportAddress("udp$192.0.2.1:4711"));
  SIPURL(mime.GetTo());
  SIPURL(mime.GetFrom()).GetHostAddress();
  SIPURL(mime.GetContact()).AsQuotedString();
  mime.GetRoute();
  mime.GetRecordRoute();
  mime.GetExpires(3600);
  mime.GetMinExpires();
  SIPMIMEInfo::GetFieldParameter("tag", mime.GetTo());

  SIPAuthentication auth("alice", "secret");
  if (auth.Parse(mime.GetValueOr("WWW-Authenticate"), false))
    auth.Authorise(pdu);

  if (pdu.GetSDP() != nullptr) {
    pdu.GetSDP()->Encode();
    for (const SDPMediaDescription & media : pdu.GetSDP()->GetMediaDescriptions())
      media.GetMediaFormats(1);
  }

  if (respond && pdu.GetMethod() != SIP_PDU::NumMethods) {
    SIP_PDU response(pdu, 200);
    response.Build();
  }
}

TEST(SIPFuzzTest, MutatedCorpusNeverBreaksTheReader)
{
  std::vector<std::string> corpus;
  for (const CorpusEntry & entry : LoadCorpus())
    corpus.push_back(entry.message);
  // A challenge, so that digest reading is fuzzed too.
  corpus.push_back("SIP/2.0 401 Unauthorised\r\nVia: SIP/2.0/UDP 10.0.0.5;branch=z9hG4bK1;rport\r\n"
                   "From: <sip:a@h>;tag=1\r\nTo: <sip:a@h>;tag=2\r\nCall-ID: c\r\nCSeq: 1 REGISTER\r\n"
                   "WWW-Authenticate: Digest realm=\"r, \\\"x\\\"\", nonce=\"n\", qop=\"auth,auth-int\", "
                   "opaque=\"o\", algorithm=MD5\r\nContent-Length: 0\r\n\r\n");
  ASSERT_GE(corpus.size(), 30u);

  current.seed = FromEnvironment("TEL_SIP_FUZZ_SEED", 20261212);
  const unsigned long count = FromEnvironment("TEL_SIP_FUZZ_COUNT", 200000);
  LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(&ReportCrash);

  // One message object takes every input: the reader starts each from its
  // start line, and a new object for each would time the making of
  // thread-shared objects instead of the reading.
  WithOwnManager<SIPEndPoint> endpoint;
  SIP_PDU pdu;
  SIP_PDU reread;
  Mutator mutator(current.seed, corpus);
  unsigned long readOn = 0;
  for (current.index = 0; current.index < count; ++current.index) {
    const std::string input = mutator.Next();
    current.input = &input;
    bool parsed = false;
    const double seconds = TimeOf([&] { parsed = pdu.Parse(input.data(), static_cast<PINDEX>(input.size())); },
                                  input.size());
    ASSERT_LE(seconds, LinearBound(input.size()))
        << "seed " << current.seed << ", input " << current.index << ": " << Printable(input);
    if (parsed || pdu.GetRefusalCode() != 0)
      ++readOn;
    if (!parsed)
      continue;
    ASSERT_LE(pdu.GetEntityBody().GetLength(), static_cast<PINDEX>(input.size()))
        << "seed " << current.seed << ", input " << current.index << ": " << Printable(input);

    // What is printed of a message reads back to the same fields.
    const PString printed = pdu.Build();
    ASSERT_TRUE(reread.Parse(printed, printed.GetLength()))
        << "seed " << current.seed << ", input " << current.index << ": " << Printable(input) << "\nprinted: "
        << Printable(std::string(printed, printed.GetLength()));
    ASSERT_EQ(Fields(pdu), Fields(reread))
        << "seed " << current.seed << ", input " << current.index << ": " << Printable(input);

    UseMessage(pdu, endpoint, readOn % 64 == 0);
  }
  current.input = nullptr;
  SetUnhandledExceptionFilter(previous);

  // The mutations leave most messages readable: the fuzz reaches past the
  // start line.
  EXPECT_GT(readOn, count / 4);
}

// SDP bodies of the corpus, mutated, through the decoder: no crash, time in
// proportion to the body, and an encoding that decodes to the same text.
TEST(SDPFuzzTest, MutatedBodiesNeverBreakTheDecoder)
{
  std::vector<std::string> bodies;
  for (const CorpusEntry & entry : LoadCorpus()) {
    SIP_PDU pdu;
    if (pdu.Parse(entry.message.data(), static_cast<PINDEX>(entry.message.size())) && pdu.GetSDP() != nullptr)
      bodies.push_back(std::string(pdu.GetEntityBody(), pdu.GetEntityBody().GetLength()));
  }
  bodies.push_back("v=0\r\no=- 1 1 IN IP4 10.0.0.1\r\ns=-\r\nc=IN IP4 10.0.0.1\r\nt=0 0\r\n"
                   "m=audio 4000 RTP/AVP 0 8 101\r\na=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\n"
                   "a=ptime:20\r\na=sendonly\r\nm=image 4002 udptl t38\r\nc=IN IP4 10.0.0.2\r\n"
                   "a=direction:active IN IP4 10.0.0.3\r\n");
  ASSERT_GE(bodies.size(), 2u);

  current.seed = FromEnvironment("TEL_SDP_FUZZ_SEED", 20261213);
  const unsigned long count = FromEnvironment("TEL_SDP_FUZZ_COUNT", 50000);
  LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(&ReportCrash);
  Mutator mutator(current.seed, bodies);
  unsigned long decoded = 0;
  for (current.index = 0; current.index < count; ++current.index) {
    const std::string input = mutator.Next();
    current.input = &input;
    const PString text(input.data(), static_cast<PINDEX>(input.size()));
    bool ok = false;
    const double seconds = TimeOf([&] {
      SDPSessionDescription sdp;
      ok = sdp.Decode(text);
    }, input.size());
    ASSERT_LE(seconds, LinearBound(input.size()))
        << "seed " << current.seed << ", input " << current.index << ": " << Printable(input);
    if (!ok)
      continue;
    ++decoded;
    SDPSessionDescription first;
    first.Decode(text);
    const PString encoded = first.Encode();
    SDPSessionDescription second;
    ASSERT_TRUE(second.Decode(encoded)) << "seed " << current.seed << ", input " << current.index;
    ASSERT_EQ(encoded, second.Encode())
        << "seed " << current.seed << ", input " << current.index << ": " << Printable(input);
    for (const SDPMediaDescription & media : second.GetMediaDescriptions())
      for (const SDPMediaFormat & format : media.GetSDPMediaFormats())
        ASSERT_TRUE(format.GetPayloadType() >= 0 && format.GetPayloadType() <= 127) << Printable(input);
  }
  current.input = nullptr;
  SetUnhandledExceptionFilter(previous);
  EXPECT_GT(decoded, count / 4);
}

} // namespace
