/*
 * Runs every corpus message through SIP_PDU::Parse and compares the result with the entry's
 * checks. A refused message must leave a "PDU parse error: " trace line with its error text, and
 * its refusal code and Call-ID are compared with the answer and call-id checks. A parsed message
 * goes to CheckParsed, which maps each check key to one accessor of the PDU. TraceCapture sends
 * the trace to a string only around Parse, so that text can be searched and printed on failure.
 */
#include "tel/sip/corpus.h"

#include "pbase/core/trace.h"
#include "tel/sip/pdu/SIP_PDU.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

// Collects the trace lines of a scope at level 5.
class TraceCapture
{
  public:
    // The previous level is saved so the destructor can restore it; level 5 lets the parse error
    // lines through.
    TraceCapture() : text(new std::ostringstream), oldLevel(PTrace::GetLevel())
    {
      PTrace::SetStream(text);
      PTrace::SetLevel(5);
    }
    ~TraceCapture()
    {
      PTrace::SetLevel(oldLevel);
      PTrace::SetStream(nullptr);
    }
    // A copy would restore the level and detach the stream a second time.
    TraceCapture(const TraceCapture &) = delete;
    TraceCapture & operator=(const TraceCapture &) = delete;

    // Must be read inside the capture's scope, before the destructor detaches the stream.
    std::string Text() const { return text->str(); }

  private:
    std::ostringstream * text;   // owned by the trace
    unsigned oldLevel;
};

void CheckParsed(const CorpusEntry & entry, const SIP_PDU & pdu)
{
  const SIPMIMEInfo & mime = pdu.GetMIME();
  for (const auto & check : entry.checks) {
    const std::string & key = check.first;
    // The trace label keeps the escaped form, so unprintable bytes show as written in the file.
    const std::string value = Unescape(check.second);
    SCOPED_TRACE(entry.name + ": " + key + ": " + check.second);
    if (key == "method")
      EXPECT_EQ(value, static_cast<const char *>(SIP_PDU::GetMethodName(pdu.GetMethod())));
    else if (key == "status")
      EXPECT_EQ(std::atoi(value.c_str()), pdu.GetStatusCode());
    else if (key == "reason")
      EXPECT_EQ(value, static_cast<const char *>(pdu.GetInfo()));
    else if (key == "uri")
      EXPECT_EQ(value, static_cast<const char *>(pdu.GetURI().AsString()));
    else if (key == "uri-user")
      EXPECT_EQ(value, static_cast<const char *>(pdu.GetURI().GetUserName()));
    else if (key == "header") {
      // The name up to the first '=' is looked up case-insensitively and the rest is compared, so
      // "Subject=a=b" expects a=b.
      const size_t equals = value.find('=');
      EXPECT_EQ(value.substr(equals + 1),
                static_cast<const char *>(mime.GetValueOr(PCaselessString(value.substr(0, equals).c_str()))));
    }
    else if (key == "via-count")
      EXPECT_EQ(std::atoi(value.c_str()), mime.GetViaList().GetSize());
    else if (key == "body")
      EXPECT_EQ(value, static_cast<const char *>(pdu.GetEntityBody()));
    else if (key == "body-length")
      EXPECT_EQ(std::atoi(value.c_str()), pdu.GetEntityBody().GetLength());
    else if (key == "sdp")
      EXPECT_EQ(value == "none", pdu.GetSDP() == nullptr);
    else if (key == "sdp-media") {
      // ASSERT returns from CheckParsed, so index 0 below is never read through a null SDP, and
      // the entry's remaining checks are skipped.
      ASSERT_NE(nullptr, pdu.GetSDP());
      EXPECT_EQ(std::atoi(value.c_str()), pdu.GetSDP()->GetMediaDescriptions().GetSize());
    }
    else if (key == "sdp-address") {
      ASSERT_NE(nullptr, pdu.GetSDP());
      EXPECT_EQ(value, static_cast<const char *>(pdu.GetSDP()->GetMediaDescriptions()[0].GetTransportAddress()));
    }
    else if (key == "to-display")
      EXPECT_EQ(value, static_cast<const char *>(SIPURL(mime.GetTo()).GetDisplayName()));
    else if (key == "from-display")
      EXPECT_EQ(value, static_cast<const char *>(SIPURL(mime.GetFrom()).GetDisplayName()));
    else
      EXPECT_TRUE(key == "expect" || key == "error" || key == "line-ends" || key == "answer" || key == "call-id")
          << "unknown check";
  }
}

TEST(SIPCorpusTest, EveryMessageGetsItsStatedOutcome)
{
  const std::vector<CorpusEntry> corpus = LoadCorpus();
  // A corpus that is empty or unreadable fails here instead of passing with nothing checked.
  ASSERT_GE(corpus.size(), 30u);

  for (const CorpusEntry & entry : corpus) {
    const std::string expect = entry.Check("expect");
    // ASSERT ends the whole test at the first entry without a valid expect value.
    ASSERT_TRUE(expect == "parsed" || expect == "refused") << entry.name;

    SIP_PDU pdu;
    bool parsed;
    std::string trace;
    {
      // The capture ends with this block, so the trace level is restored before any EXPECT output.
      TraceCapture capture;
      parsed = pdu.Parse(entry.message.data(), static_cast<PINDEX>(entry.message.size()));
      trace = capture.Text();
    }
    EXPECT_EQ(expect == "parsed", parsed) << entry.name << "\n" << trace;
    if (!parsed) {
      // Without an error check, Check gives an empty string and only the prefix is searched for.
      EXPECT_NE(std::string::npos, trace.find("PDU parse error: " + entry.Check("error"))) << entry.name << "\n"
                                                                                          << trace;
      // A request refused after its start line is answered, with what
      // could be read of it.
      const std::string answer = entry.Check("answer");
      // Without an answer check, a refusal code of 0 is expected.
      EXPECT_EQ(answer.empty() ? 0 : std::atoi(answer.c_str()), pdu.GetRefusalCode()) << entry.name;
      // Unlike the values in CheckParsed, call-id is compared without Unescape.
      if (!entry.Check("call-id").empty()) {
        EXPECT_EQ(entry.Check("call-id"), static_cast<const char *>(pdu.GetMIME().GetCallID())) << entry.name;
      }
      continue;
    }
    CheckParsed(entry, pdu);
  }
}

} // namespace
