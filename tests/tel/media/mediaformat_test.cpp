/*
 * Tests the media format registry: the standard formats each getter builds and registers, and how
 * the constructors register, copy or look up formats and hand out payload types. It also tests
 * typed options with their merge rules, comparisons, bounds and text forms, the merging of whole
 * formats, wildcard matching, format lists and pairs, and late registration while other threads
 * work. Registering constructors add to one registry (GetMediaFormatsList) that is shared by the
 * whole run and refers to the objects themselves. The tests therefore declare such formats static
 * and give them names and payload types no other test uses. What one test registers stays visible
 * to the tests after it.
 */
#include "tel/MediaFormat.h"

#include "common/wait_until.h"
#include "tel/StandardFormats.h"
#include "tel/codec/Transcoder.h"
#include "tel/media/format_lists.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A format that only has a name: not registered.
TelMediaFormat NamedFormat(const char * name)
{
  // A default-constructed format has no options and, as TheEmptyFormatIsNotTransportable shows,
  // payload type 128.
  TelMediaFormat format;
  // Assigning through the string base sets only the name, leaving options and payload type as the
  // default gives them.
  static_cast<PCaselessString &>(format) = name;
  return format;
}

// ------------------------------------------------------------ standard formats

struct StandardFormat
{
  // Each row holds a getter with the values its format must carry. The bit rates in the table
  // equal frameSize * 8 * clockRate / frameTime, truncated: G.729 gives 10 * 8 * 8000 / 80 = 8000
  // and iLBC-13k3 gives 50 * 8 * 8000 / 240 = 13333.
  const TelMediaFormat & (*getter)();
  const char * name;
  int payloadType;  // after start-up
  const char * encoding;
  int frameSize;
  int frameTime;
  int rxFrames;
  int txFrames;
  // The largest value the Tx frames-per-packet option accepts when read from text.
  int maxFrames;
  int clockRate;
  int bitRate;
};

const StandardFormat StandardFormats[] = {
  { GetTelPCM16, "PCM-16", 127, "", 16, 8, 240, 30, 256, 8000, 128000 },
  { GetTelLinear16Mono16kHz, "Linear-16-Mono-16kHz", 127, "", 16, 4, 120, 15, 256, 16000, 512000 },
  { GetTelLinear16Mono32kHz, "Linear-16-Mono-32kHz", 127, "", 16, 2, 60, 7, 256, 32000, 2048000 },
  { GetTelG711uLaw, "G.711-uLaw-64k", 0, "PCMU", 8, 8, 160, 20, 256, 8000, 64000 },
  { GetTelG711ALaw, "G.711-ALaw-64k", 8, "PCMA", 8, 8, 160, 20, 256, 8000, 64000 },
  { GetTelG729, "G.729", 18, "G729", 10, 80, 24, 4, 256, 8000, 8000 },
  { GetTelG7231, "G.723.1", 4, "G723", 24, 240, 8, 2, 256, 8000, 6400 },
  { GetTelGSM0610, "GSM-06.10", 3, "GSM", 33, 160, 7, 2, 7, 8000, 13200 },
  { GetTelG726_40k, "G.726-40k", 97, "G726-40", 5, 8, 250, 30, 256, 8000, 40000 },
  { GetTelG726_32k, "G.726-32k", 2, "G726-32", 4, 8, 250, 30, 256, 8000, 32000 },
  { GetTelG726_24k, "G.726-24k", 98, "G726-24", 3, 8, 250, 30, 256, 8000, 24000 },
  { GetTelG726_16k, "G.726-16k", 99, "G726-16", 2, 8, 250, 30, 256, 8000, 16000 },
  { GetTeliLBC13k3, "iLBC-13k3", 100, "iLBC", 50, 240, 7, 2, 256, 8000, 13333 },
  { GetTeliLBC15k2, "iLBC-15k2", 96, "iLBC-15k2", 38, 160, 7, 3, 256, 8000, 15200 },
};

TEST(StandardFormatsTest, EveryAudioFormatCarriesItsRowAfterStartUp)
{
  for (const StandardFormat & row : StandardFormats) {
    SCOPED_TRACE(row.name);
    const TelMediaFormat & format = row.getter();
    // The format compares as its name, so EXPECT_STREQ checks the name.
    EXPECT_STREQ(row.name, format);
    EXPECT_TRUE(PIsDescendant(&format, TelAudioFormat));
    EXPECT_EQ(row.payloadType, format.GetPayloadType());
    EXPECT_STREQ(row.encoding, format.GetEncodingName());
    EXPECT_EQ(1u, format.GetDefaultSessionID());
    EXPECT_TRUE(format.NeedsJitterBuffer());
    EXPECT_EQ(row.frameSize, format.GetFrameSize());
    EXPECT_EQ(row.frameTime, format.GetFrameTime());
    EXPECT_EQ(row.clockRate, format.GetClockRate());
    EXPECT_EQ(row.bitRate, format.GetOptionInteger(TelMediaFormat::MaxBitRateOption()));
    EXPECT_EQ(row.rxFrames, format.GetOptionInteger(TelMediaFormat::RxFramesPerPacketOption()));
    EXPECT_EQ(row.txFrames, format.GetOptionInteger(TelMediaFormat::TxFramesPerPacketOption()));
    EXPECT_EQ(0, format.GetCodecVersionTime());
    // Every standard audio format carries seven options, against five for the telephone-event
    // format below.
    EXPECT_EQ(7, format.GetOptionCount());
    // Valid for SIP exactly when the format has an encoding name, so the internal linear formats
    // with "" are not.
    EXPECT_EQ(row.encoding[0] != '\0', format.IsValidForProtocol("SIP"));
    EXPECT_TRUE(format.IsValidForProtocol("h323"));
    EXPECT_TRUE(format.IsTransportable());

    // The frames-per-packet bounds: a copy reads within them only.
    TelMediaFormat copy;
    // The bound is checked on a copy, so that the registered format, checked on the last line,
    // keeps its value.
    copy = format;
    TelMediaOption * tx = copy.FindOption(TelMediaFormat::TxFramesPerPacketOption());
    ASSERT_NE(nullptr, tx);
    // One above the bound must set the stream's fail state, and the bound itself must be taken.
    std::istringstream above(std::to_string(row.maxFrames + 1));
    tx->ReadFrom(above);
    EXPECT_TRUE(above.fail());
    std::istringstream top(std::to_string(row.maxFrames));
    tx->ReadFrom(top);
    EXPECT_FALSE(top.fail());
    EXPECT_EQ(row.maxFrames, copy.GetOptionInteger(TelMediaFormat::TxFramesPerPacketOption()));
    EXPECT_EQ(row.txFrames, format.GetOptionInteger(TelMediaFormat::TxFramesPerPacketOption()));
  }
}

TEST(StandardFormatsTest, StartUpRegistersTwelveFormatsInOrder)
{
  // The registration order differs from the table above, with G.723.1 before G.729. The two
  // Linear-16 formats at 16 and 32 kHz are not in it; the concurrency test below calls their
  // getters late.
  const char * const order[] = {
    "PCM-16", "G.711-uLaw-64k", "G.711-ALaw-64k", "G.723.1", "G.729", "GSM-06.10",
    "G.726-40k", "G.726-32k", "G.726-24k", "G.726-16k", "iLBC-13k3", "iLBC-15k2"
  };
  const TelMediaFormatList & registry = GetMediaFormatsList();
  // At least twelve, since other tests register further formats into the same registry.
  ASSERT_GE(registry.GetSize(), 12);
  for (PINDEX i = 0; i < 12; ++i)
    EXPECT_STREQ(order[i], registry[i]) << i;
}

TEST(StandardFormatsTest, AGetterBuildsItsFormatOnceAndRegistersItOnce)
{
  // The getter gives the same object each time.
  EXPECT_EQ(&GetTelRFC2833(), &GetTelRFC2833());
  PINDEX held = 0;
  // Counts by address how often the registry holds that object; the expected count is one.
  for (const TelMediaFormat & format : GetMediaFormatsList())
    held += &format == &GetTelRFC2833() ? 1 : 0;
  EXPECT_EQ(1, held);
}

TEST(StandardFormatsTest, TelephoneEventsAreAUserInputFormat)
{
  const TelMediaFormat & format = GetTelRFC2833();
  EXPECT_STREQ("UserInput/RFC2833", format);
  EXPECT_FALSE(PIsDescendant(&format, TelAudioFormat));
  EXPECT_EQ(101, format.GetPayloadType());
  EXPECT_STREQ("telephone-event", format.GetEncodingName());
  EXPECT_EQ(0u, format.GetDefaultSessionID());
  EXPECT_TRUE(format.NeedsJitterBuffer());
  EXPECT_EQ(640, format.GetOptionInteger(TelMediaFormat::MaxBitRateOption()));
  EXPECT_EQ(4, format.GetFrameSize());
  EXPECT_EQ(1200, format.GetFrameTime());
  EXPECT_EQ(8000, format.GetClockRate());
  // Five options and no Tx frames-per-packet option, so the integer accessor gives the default
  // passed, -3.
  EXPECT_EQ(5, format.GetOptionCount());
  EXPECT_EQ(nullptr, format.FindOption(TelMediaFormat::TxFramesPerPacketOption()));
  EXPECT_EQ(-3, format.GetOptionInteger(TelMediaFormat::TxFramesPerPacketOption(), -3));
}

// ------------------------------------------------------------ registration

TEST(MediaFormatRegistrationTest, ANameRegisteredAlreadyGivesACopyOfTheRegisteredFormat)
{
  // Constructing with a name already registered, matched here without regard to case, leaves the
  // registry size unchanged and copies the registered format. Its payload type, encoding name and
  // options come from the registered one, not from these arguments.
  const PINDEX before = GetMediaFormatsList().GetSize();
  static const TelMediaFormat twin("g.711-ULAW-64K", 2, 120, "other", false, 1, 2, 3, 4);
  EXPECT_EQ(before, GetMediaFormatsList().GetSize());
  EXPECT_STREQ("G.711-uLaw-64k", twin);
  EXPECT_EQ(0, twin.GetPayloadType());
  EXPECT_STREQ("PCMU", twin.GetEncodingName());
  EXPECT_EQ(1u, twin.GetDefaultSessionID());
  EXPECT_EQ(20, twin.GetOptionInteger(TelMediaFormat::TxFramesPerPacketOption()));
}

TEST(MediaFormatRegistrationTest, ALaterFormatTakesTheDynamicTypeItAsksForAndTheHolderMovesUp)
{
  // Three formats ask for dynamic type 110. First takes 110. Second takes 110 and first moves to
  // the next free type, 111. Third takes 110 and second moves past the taken 111 to 112.
  static const TelMediaFormat first("Test-Dynamic-1", 1, 110, "T1", false, 1000, 0, 0, 8000);
  EXPECT_EQ(110, first.GetPayloadType());
  static const TelMediaFormat second("Test-Dynamic-2", 1, 110, "T2", false, 1000, 0, 0, 8000);
  static const TelMediaFormat third("Test-Dynamic-3", 1, 110, "T3", false, 1000, 0, 0, 8000);
  EXPECT_EQ(111, first.GetPayloadType());
  EXPECT_EQ(112, second.GetPayloadType());
  EXPECT_EQ(110, third.GetPayloadType());

  // A type nobody holds is taken as asked.
  static const TelMediaFormat alone("Test-Dynamic-Alone", 1, 120, "T4", false, 1000, 0, 0, 8000);
  EXPECT_EQ(120, alone.GetPayloadType());
}

TEST(MediaFormatRegistrationTest, InternalFormatsShareTheirPayloadType)
{
  // Type 127 is shared: the new format keeps it without moving PCM-16 off it.
  static const TelMediaFormat internal("Test-Internal", 1, 127, "", false, 1000, 0, 0, 8000);
  EXPECT_EQ(127, internal.GetPayloadType());
  EXPECT_EQ(127, GetTelPCM16().GetPayloadType());
  // The registry holds the static object itself, not a copy, which is why registering formats here
  // are static.
  EXPECT_EQ(&internal, GetMediaFormatsList().GetElementAt(GetMediaFormatsList().FindFormat("Test-Internal")));
  EXPECT_FALSE(internal.IsValidForProtocol("sip"));
}

TEST(MediaFormatRegistrationTest, TheRegisteringConstructorAddsOnlyTheOptionsItsArgumentsCall)
{
  // Zero arguments add no option, so of the numeric arguments only the 64 becomes an option, the
  // read-only maximum bit rate; the clock rate then reads as 0.
  static const TelMediaFormat bare("Test-Bare", 0, 5, "BARE", false, 64, 0, 0, 0);
  EXPECT_EQ(1, bare.GetOptionCount());
  EXPECT_EQ(64, bare.GetOptionInteger(TelMediaFormat::MaxBitRateOption()));
  EXPECT_FALSE(bare.NeedsJitterBuffer());
  EXPECT_EQ(0, bare.GetClockRate());
  EXPECT_TRUE(bare.FindOption(TelMediaFormat::MaxBitRateOption())->IsReadOnly());
}

TEST(MediaFormatRegistrationTest, TheLookUpConstructorFindsTheFirstRegisteredMatch)
{
  // Each row is the payload type, clock rate and encoding passed to the look-up constructor, with
  // the name expected; "" means nothing is found.
  struct Case
  {
    int payloadType;
    int clockRate;
    const char * encoding;
    const char * expected;
  };
  const Case cases[] = {
    { 0, 8000, "", "G.711-uLaw-64k" },
    { 8, 0, nullptr, "G.711-ALaw-64k" },
    { 120, 8000, "pcma", "G.711-ALaw-64k" },
    { 8, 8000, "PCMU", "G.711-uLaw-64k" },      // the earlier format wins by name
    { 96, 8000, "iLBC-15K2", "iLBC-15k2" },
    { 96, 8000, "", "" },                       // dynamic types only by name
    { 0, 16000, "", "" },                       // clock rate differs
    { 127, 8000, "", "" },
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.expected);
    const TelMediaFormat found(c.payloadType, c.clockRate, c.encoding);
    EXPECT_STREQ(c.expected, found);
    if (*c.expected == '\0') {
      // A failed look-up leaves no name and NoPayloadType.
      EXPECT_EQ(TelMediaFormat::NoPayloadType, found.GetPayloadType());
    }
  }
}

TEST(MediaFormatRegistrationTest, TheEmptyFormatIsNotTransportable)
{
  const TelMediaFormat empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(128, empty.GetPayloadType());
  EXPECT_EQ(0u, empty.GetDefaultSessionID());
  EXPECT_EQ(0, empty.GetOptionCount());
  EXPECT_FALSE(empty.IsTransportable());
  EXPECT_FALSE(empty.IsValidForProtocol("sip"));
}

TEST(MediaFormatRegistrationTest, RegisteredCopiesOwnTheirClones)
{
  // Gives clones of the registered formats in registry order: distinct objects that are equal by
  // name and payload type.
  const PList<TelMediaFormat> copies = TelMediaFormat::GetAllRegisteredMediaFormats();
  const TelMediaFormatList & registry = GetMediaFormatsList();
  ASSERT_EQ(registry.GetSize(), copies.GetSize());
  for (PINDEX i = 0; i < copies.GetSize(); ++i) {
    EXPECT_NE(&registry[i], &copies[i]);
    EXPECT_EQ(registry[i], copies[i]);
    EXPECT_EQ(registry[i].GetPayloadType(), copies[i].GetPayloadType());
  }
  TelMediaFormatList list;
  // Adding the clones to a list resolves them to the registered objects by name, so the list holds
  // the registry's own addresses.
  list.AddAll(copies);
  EXPECT_EQ(&registry[0], &list[0]);
}

// ------------------------------------------------------------ options

// Counts its destructions, to see who deletes an option.
class CountedOption : public TelMediaOptionInteger
{
  public:
    // The reference lets a test see how many of these options were destroyed.
    explicit CountedOption(const char * name, int value, int & deleted)
      : TelMediaOptionInteger(name, false, MergeNone, value), m_deleted(deleted) { }
    ~CountedOption() override { ++m_deleted; }

  private:
    int & m_deleted;
};

TEST(MediaOptionTest, AddOptionKeepsTheFirstOptionOfAName)
{
  TelMediaFormat format;
  int deleted = 0;
  // The first option of a name is kept; the second is refused and destroyed at once, which the
  // counter shows.
  EXPECT_TRUE(format.AddOption(new CountedOption("Size", 1, deleted)));
  EXPECT_FALSE(format.AddOption(new CountedOption("Size", 2, deleted)));
  EXPECT_EQ(1, deleted);
  EXPECT_EQ(1, format.GetOptionInteger("Size"));
  // Null is refused, and a name differing only in case counts as a new option.
  EXPECT_FALSE(format.AddOption(nullptr));
  EXPECT_TRUE(format.AddOption(new TelMediaOptionInteger("size", false)));  // names are case-sensitive
  EXPECT_EQ(2, format.GetOptionCount());
}

TEST(MediaOptionTest, EqualsSignsInNamesBecomeUnderscores)
{
  TelMediaFormat format;
  // '=' in a name becomes '_', and FindOption applies the same mapping, so either spelling finds
  // the option.
  format.AddOption(new TelMediaOptionString("a=b=c", false, "x"));
  ASSERT_NE(nullptr, format.FindOption("a=b=c"));
  EXPECT_STREQ("a_b_c", format.FindOption("a=b=c")->GetName());
  EXPECT_STREQ("x", format.GetOptionString("a_b_c"));
}

TEST(MediaOptionTest, AccessorsOfAnotherKindGiveTheirDefault)
{
  TelMediaFormat format;
  format.AddOption(new TelMediaOptionString("fmtp", false, "mode=30"));
  format.AddOption(new TelMediaOptionBoolean("Flag", false, TelMediaOption::MergeNone, true));
  EXPECT_STREQ("mode=30", format.GetOptionString("fmtp"));
  // An accessor for another kind gives the default passed, never a conversion.
  EXPECT_EQ(7, format.GetOptionInteger("fmtp", 7));
  EXPECT_TRUE(format.GetOptionBoolean("Flag"));
  EXPECT_STREQ("none", format.GetOptionString("Flag", "none"));
  // A missing option gives "" when no default is passed.
  EXPECT_STREQ("", GetTelG711uLaw().GetOptionString("fmtp"));
}

TEST(MediaOptionTest, MergeFollowsTheMergeType)
{
  struct Case
  {
    // Each row is a merge type, the option's own value and the other value, with Merge's result
    // and the value left afterwards.
    TelMediaOption::MergeType merge;
    int mine;
    int theirs;
    bool result;
    int after;
  };
  const Case cases[] = {
    { TelMediaOption::MergeNone, 30, 20, true, 30 },
    { TelMediaOption::MergeMinimum, 30, 20, true, 20 },
    { TelMediaOption::MergeMinimum, 20, 30, true, 20 },
    { TelMediaOption::MergeMaximum, 20, 30, true, 30 },
    { TelMediaOption::MergeMaximum, 30, 20, true, 30 },
    { TelMediaOption::MergeEqual, 20, 20, true, 20 },
    { TelMediaOption::MergeEqual, 20, 30, false, 20 },
    { TelMediaOption::MergeNotEqual, 20, 30, true, 20 },
    { TelMediaOption::MergeNotEqual, 20, 20, false, 20 },
    { TelMediaOption::MergeAlways, 20, 30, true, 30 },
    { TelMediaOption::MergeType(9), 20, 30, true, 20 },
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(::testing::Message() << "merge " << c.merge << ": " << c.mine << " with " << c.theirs);
    TelMediaOptionInteger mine("n", false, c.merge, c.mine);
    const TelMediaOptionInteger theirs("n", false, TelMediaOption::MergeNone, c.theirs);
    EXPECT_EQ(c.result, mine.Merge(theirs));
    EXPECT_EQ(c.after, mine.GetValue());
  }
}

TEST(MediaOptionTest, ValuesCompareWithinAKindOnly)
{
  const TelMediaOptionInteger minus("n", false, TelMediaOption::MergeNone, -5);
  const TelMediaOptionInteger plus("n", false, TelMediaOption::MergeNone, 3);
  const TelMediaOptionBoolean no("b", false, TelMediaOption::MergeNone, false);
  const TelMediaOptionBoolean yes("b", false, TelMediaOption::MergeNone, true);
  const TelMediaOptionString abc("s", false, "abc");
  const TelMediaOptionString abd("s", false, "abd");
  EXPECT_EQ(LessThan, minus.CompareValue(plus));
  EXPECT_EQ(LessThan, no.CompareValue(yes));
  EXPECT_EQ(GreaterThan, abd.CompareValue(abc));
  // The read-only flag and the name play no part in comparing values.
  EXPECT_EQ(EqualTo, abc.CompareValue(TelMediaOptionString("t", true, "abc")));
  // Across kinds the results here order boolean below integer below string.
  EXPECT_EQ(GreaterThan, plus.CompareValue(yes));
  EXPECT_EQ(GreaterThan, abc.CompareValue(minus));

  // A value of another kind is not taken.
  TelMediaOptionInteger target("n", false, TelMediaOption::MergeAlways, 1);
  // Assign from an option of another kind leaves the value unchanged, even with MergeAlways.
  target.Assign(yes);
  EXPECT_EQ(1, target.GetValue());

  // Options order by name, and above anything else.
  EXPECT_EQ(LessThan, no.Compare(minus));
  EXPECT_EQ(GreaterThan, minus.Compare(PString("n")));
}

TEST(MediaOptionTest, NumbersReadWithinTheirBounds)
{
  struct Case
  {
    const char * text;
    bool taken;
    int after;
  };
  // The bounds are 1 ... 10. Out-of-range or non-numeric text sets the fail state and keeps 5; 10,
  // at the upper bound, is taken.
  const Case cases[] = { { "11", false, 5 }, { "0", false, 5 }, { "x", false, 5 }, { "10", true, 10 } };
  for (const Case & c : cases) {
    TelMediaOptionInteger option("n", false, TelMediaOption::MergeNone, 5, 1, 10);
    std::istringstream strm(c.text);
    option.ReadFrom(strm);
    EXPECT_EQ(c.taken, !strm.fail()) << c.text;
    EXPECT_EQ(c.after, option.GetValue()) << c.text;
  }

  const TelMediaOptionInteger option("n", false, TelMediaOption::MergeNone, 10, 1, 10);
  std::ostringstream printed;
  printed << option << ' ' << TelMediaOptionBoolean("b", false, TelMediaOption::MergeNone, true);
  // An integer prints its number and a boolean prints true as 1.
  EXPECT_EQ("10 1", printed.str());

  TelMediaOptionBoolean flag("b", false);
  std::istringstream one("1");
  flag.ReadFrom(one);
  EXPECT_TRUE(flag.GetValue());
}

TEST(MediaOptionTest, TextsPrintAsLiteralsAndReadEitherWay)
{
  TelMediaOptionString option("s", false, "say \"hi\"\n");
  std::ostringstream printed;
  printed << option;
  // A string prints as a quoted literal with quotes, backslashes and newlines escaped.
  EXPECT_EQ("\"say \\\"hi\\\"\\n\"", printed.str());

  // Leading blanks are skipped; a quoted value is read up to its closing quote with escapes
  // undone, and the text after it stays in the stream.
  std::istringstream quoted("  \"a\\\"b\\\\\" tail");
  option.ReadFrom(quoted);
  EXPECT_STREQ("a\"b\\", option.GetValue());

  // Without quotes the rest of the line is read, without the newline.
  std::istringstream plain("  rest of line\nnext");
  option.ReadFrom(plain);
  EXPECT_STREQ("rest of line", option.GetValue());

  // Copies hold texts of their own.
  PObject * clone = option.Clone();
  TelMediaOptionString assigned("t", false);
  assigned.Assign(option);
  // The clone and the assigned option point to text buffers of their own, not to the source's.
  EXPECT_NE(static_cast<const char *>(option.GetValue()),
            static_cast<const char *>(static_cast<TelMediaOptionString *>(clone)->GetValue()));
  EXPECT_NE(static_cast<const char *>(option.GetValue()), static_cast<const char *>(assigned.GetValue()));
  EXPECT_STREQ("rest of line", assigned.GetValue());
  delete clone;
}

// ------------------------------------------------------------ merging formats

// An unregistered format with the options given as (name, merge, value).
struct OptionSpec
{
  const char * name;
  TelMediaOption::MergeType merge;
  int value;
};

// Every option is an integer that is not read-only, with the merge type given; the format is not
// registered.
TelMediaFormat MakeFormat(std::initializer_list<OptionSpec> options)
{
  TelMediaFormat format;
  for (const OptionSpec & option : options)
    format.AddOption(new TelMediaOptionInteger(option.name, false, option.merge, option.value));
  return format;
}

TEST(MediaFormatMergeTest, OptionsMergeByNameAndNoneAreAdded)
{
  // Clock Rate always takes the other value, and Tx frames takes the smaller one: 30 against 20
  // gives 20.
  TelMediaFormat mine = MakeFormat({ { "Clock Rate", TelMediaOption::MergeAlways, 8000 },
                                     { "Tx Frames Per Packet", TelMediaOption::MergeMinimum, 30 } });
  const TelMediaFormat theirs = MakeFormat({ { "Clock Rate", TelMediaOption::MergeNone, 16000 },
                                             { "Tx Frames Per Packet", TelMediaOption::MergeNone, 20 },
                                             { "Extra", TelMediaOption::MergeNone, 1 } });
  EXPECT_TRUE(mine.Merge(theirs));
  EXPECT_EQ(16000, mine.GetClockRate());
  EXPECT_EQ(20, mine.GetOptionInteger("Tx Frames Per Packet"));
  // Merge changes only options both formats have; "Extra" is not added, so two options remain.
  EXPECT_EQ(nullptr, mine.FindOption("Extra"));
  EXPECT_EQ(2, mine.GetOptionCount());
}

TEST(MediaFormatMergeTest, ARefusingOptionEndsTheMerge)
{
  // The options merge in order and the first refusal stops the merge: A has already taken 2, B
  // refuses 1 against 2 with false, and C is never reached, so it keeps 1.
  TelMediaFormat mine = MakeFormat({ { "A", TelMediaOption::MergeAlways, 1 },
                                     { "B", TelMediaOption::MergeEqual, 1 },
                                     { "C", TelMediaOption::MergeAlways, 1 } });
  const TelMediaFormat theirs = MakeFormat({ { "A", TelMediaOption::MergeNone, 2 },
                                             { "B", TelMediaOption::MergeNone, 2 },
                                             { "C", TelMediaOption::MergeNone, 2 } });
  EXPECT_FALSE(mine.Merge(theirs));
  EXPECT_EQ(2, mine.GetOptionInteger("A"));
  EXPECT_EQ(1, mine.GetOptionInteger("C"));
}

TEST(MediaFormatMergeTest, ACopyChangesOnlyItself)
{
  // The copy compares equal to the registered format and keeps payload type 0, but has its own
  // options, so changing them leaves the registered format at 20.
  TelMediaFormat copy(GetTelG711uLaw());
  EXPECT_EQ(GetTelG711uLaw(), copy);
  EXPECT_EQ(0, copy.GetPayloadType());
  EXPECT_TRUE(copy.Merge(MakeFormat({ { "Tx Frames Per Packet", TelMediaOption::MergeNone, 5 } })));
  EXPECT_EQ(5, copy.GetOptionInteger(TelMediaFormat::TxFramesPerPacketOption()));
  EXPECT_EQ(20, GetTelG711uLaw().GetOptionInteger(TelMediaFormat::TxFramesPerPacketOption()));

  std::istringstream value("7");
  TelMediaFormat other(GetTelGSM0610());
  // Reading text into the copy's option behaves the same way, leaving the registered GSM format at
  // 2.
  other.FindOption(TelMediaFormat::TxFramesPerPacketOption())->ReadFrom(value);
  EXPECT_EQ(7, other.GetOptionInteger(TelMediaFormat::TxFramesPerPacketOption()));
  EXPECT_EQ(2, GetTelGSM0610().GetOptionInteger(TelMediaFormat::TxFramesPerPacketOption()));

  // Assignment takes name and options but keeps the codec version time.
  static const TelMediaFormat versioned("Test-Versioned", 1, 7, "V", false, 100, 0, 0, 8000, 42);
  TelMediaFormat assigned(versioned);
  EXPECT_EQ(42, assigned.GetCodecVersionTime());
  assigned = GetTelG729();
  EXPECT_STREQ("G.729", assigned);
  EXPECT_EQ(18, assigned.GetPayloadType());
  EXPECT_EQ(42, assigned.GetCodecVersionTime());
}

// ------------------------------------------------------------ patterns and lists

TEST(MatchWildcardsTest, PiecesMatchInOrderIgnoringCase)
{
  struct Case
  {
    // Each row is a name, a pattern and whether MatchWildcards must match them.
    const char * name;
    const char * pattern;
    bool matches;
  };
  const Case cases[] = {
    { "G.711-uLaw-64k", "G.711*", true },
    { "G.726-40k", "*726*", true },
    { "G.729", "g.729", true },
    { "G.729", "G.72", false },
    { "G.729A", "G.729", false },
    { "anything", "*", true },
    { "", "*", true },
    { "XG.711", "G.711*", false },
    { "G.711-uLaw-64k", "*64K", true },
    { "kbk", "*k", false },       // the last piece is searched from the left
    { "G.711-uLaw-64k", "G*uLaw*k", true },
    { "G.711-uLaw-64k", "G*ALaw*", false },
    { "abc", "a**c", true },
  };
  for (const Case & c : cases)
    EXPECT_EQ(c.matches, MatchWildcards(c.name, c.pattern)) << c.name << " ~ " << c.pattern;
}

// The names of a list, blank-separated.
std::string Names(const TelMediaFormatList & list)
{
  // Gives "" for an empty list.
  std::string names;
  for (const TelMediaFormat & format : list)
    names += (names.empty() ? "" : " ") + std::string(format);
  return names;
}

TEST(MediaFormatListTest, AddHoldsEachRegisteredFormatOnce)
{
  TelMediaFormatList list(GetTelG729());
  // The list holds registered formats only, each once: a copy of G.729 resolves to the one already
  // held, and the empty and unregistered formats are dropped.
  list.Add(TelMediaFormat(GetTelG729()));
  list.Add(TelMediaFormat());
  list.Add(NamedFormat("Test-Nowhere"));
  ASSERT_EQ(1, list.GetSize());
  EXPECT_EQ(&GetTelG729(), &list[0]);

  // Copies share the list, and deleting them leaves the formats alone.
  {
    // The copy shares the list, so GSM-06.10 added here shows up in the original after the block;
    // the clone refers to the same registered formats, and deleting it leaves them alone.
    TelMediaFormatList copy(list);
    copy.Add(GetTelGSM0610());
    PObject * clone = copy.Clone();
    EXPECT_EQ(&GetTelG729(), &static_cast<TelMediaFormatList *>(clone)->operator[](0));
    delete clone;
  }
  EXPECT_EQ("G.729 GSM-06.10", Names(list));
  EXPECT_STREQ("G.729", GetTelG729());
}

TEST(MediaFormatListTest, APrivateChainStillRefersToTheRegisteredFormats)
{
  TelMediaFormatList list = ListOf({ &GetTelG729(), &GetTelGSM0610() });
  TelMediaFormatList copy(list);
  // MakeUnique gives the copy a chain of its own, so the addition stays out of the original; the
  // elements are still the registered objects.
  copy.MakeUnique();
  copy.Add(GetTelG7231());
  EXPECT_EQ("G.729 GSM-06.10", Names(list));
  EXPECT_EQ("G.729 GSM-06.10 G.723.1", Names(copy));
  EXPECT_EQ(&GetTelG729(), &copy[0]);
}

TEST(MediaFormatListTest, FindFormatByPatternAndByPayloadType)
{
  const TelMediaFormatList list = ListOf({ &GetTelG711uLaw(), &GetTelGSM0610(), &GetTelG711ALaw(), &GetTeliLBC15k2() });
  // The second argument is the index to start from; no match gives PMaxIndex.
  EXPECT_EQ(0, list.FindFormat("G.711*"));
  EXPECT_EQ(2, list.FindFormat("G.711*", 1));
  EXPECT_EQ(PMaxIndex, list.FindFormat("G.711*", 3));
  EXPECT_EQ(PMaxIndex, list.FindFormat("G.72"));
  // A clock rate of 0, or none at all, matches any rate; 16000 does not match GSM's 8000.
  EXPECT_EQ(1, list.FindFormat(3, 8000));
  EXPECT_EQ(1, list.FindFormat(3));
  EXPECT_EQ(PMaxIndex, list.FindFormat(3, 16000));
  // The encoding name wins over the payload type: type 100 with "PCMA" finds A-law at index 2.
  EXPECT_EQ(2, list.FindFormat(100, 0, "PCMA"));
  // The dynamic type 96 is found only with its name, matched without regard to case.
  EXPECT_EQ(PMaxIndex, list.FindFormat(96, 8000));
  EXPECT_EQ(3, list.FindFormat(96, 8000, "ilbc-15k2"));
}

TEST(MediaFormatListTest, ReorderPutsMatchesFirstInPatternOrder)
{
  TelMediaFormatList list = ListOf({ &GetTelGSM0610(), &GetTelG711ALaw(), &GetTelG729(), &GetTelG711uLaw() });
  PStringArray order;
  order.AppendString("G.711*");
  order.AppendString("GSM*");
  // Formats matching each pattern in turn move to the front, keeping their relative order; formats
  // matching no pattern follow in their old order.
  list.Reorder(order);
  EXPECT_EQ("G.711-ALaw-64k G.711-uLaw-64k GSM-06.10 G.729", Names(list));

  PStringArray reversed;
  reversed.AppendString("G.729");
  reversed.AppendString("*");
  reversed.AppendString("G.711*");
  // From A-law, u-law, GSM, G.729: "G.729" takes G.729, "*" then takes the rest in order, and
  // "G.711*" finds nothing left.
  list.Reorder(reversed);
  EXPECT_EQ("G.729 G.711-ALaw-64k G.711-uLaw-64k GSM-06.10", Names(list));
}

TEST(MediaFormatListTest, RemoveTakesOutMatchesUnlessKept)
{
  TelMediaFormatList list = ListOf({ &GetTelG726_40k(), &GetTelG711uLaw(), &GetTelG726_32k(),
                                     &GetTelG726_24k(), &GetTelG726_16k() });
  PStringArray mask;
  mask.AppendString("G.726*");
  PStringArray keep;
  keep.AppendString("G.726-32k");
  // A format goes when it matches any mask and no keep pattern: the G.726 formats leave except the
  // 32k one.
  list.Remove(mask, keep);
  EXPECT_EQ("G.711-uLaw-64k G.726-32k", Names(list));

  mask.AppendString("*");
  list.Remove(mask, PStringArray());
  EXPECT_TRUE(list.IsEmpty());
  // Removing from a list leaves the registered formats unchanged.
  EXPECT_STREQ("G.726-40k", GetTelG726_40k());
}

TEST(MediaFormatPairTest, PairsOrderByInputThenOutputIgnoringCase)
{
  const TelMediaFormatPair pair(GetTelG711uLaw(), GetTelPCM16());
  std::ostringstream printed;
  printed << pair;
  // A pair prints as input->output.
  EXPECT_EQ("G.711-uLaw-64k->PCM-16", printed.str());

  // Only names count, compared without regard to case, input first and then output; a pair
  // compares greater than an object that is not a pair.
  EXPECT_EQ(EqualTo, pair.Compare(TelMediaFormatPair(NamedFormat("g.711-ULAW-64k"), NamedFormat("pcm-16"))));
  EXPECT_EQ(LessThan, TelMediaFormatPair(GetTelG711ALaw(), GetTelPCM16()).Compare(pair));
  EXPECT_EQ(GreaterThan, pair.Compare(TelMediaFormatPair(GetTelG711uLaw(), GetTelG729())));
  EXPECT_EQ(GreaterThan, pair.Compare(GetTelPCM16()));
}

// ------------------------------------------------------------ threads

// Formats registered late, while other threads list, merge and search.
TEST(MediaFormatConcurrencyTest, LateRegistrationsMeetListsMergesAndSearches)
{
  // Each worker repeatedly lists all registered formats, selects a transcoding pair, merges copies
  // and looks formats up, until stop is set. It counts wrong results in failures instead of
  // asserting, and counts finished rounds in rounds.
  const int workers = 4;
  std::atomic<bool> stop(false);
  std::atomic<int> failures(0);
  std::atomic<int> rounds(0);
  std::atomic<int> finished(0);

  std::vector<std::thread> threads;
  for (int t = 0; t < workers; ++t) {
    threads.emplace_back([&] {
      while (!stop) {
        TelMediaFormatList list;
        list.AddAll(TelMediaFormat::GetAllRegisteredMediaFormats());
        list.Add(GetTelG711uLaw());
        TelMediaFormat source;
        TelMediaFormat destination;
        // Selection must succeed and leave the source with 20 frames per packet, the registered
        // G.711 value.
        if (!TelTranscoder::SelectFormats(1, ListOf({ &GetTelG711ALaw() }), ListOf({ &GetTelG711uLaw() }),
                                          source, destination) ||
            source.GetOptionInteger(TelMediaFormat::TxFramesPerPacketOption()) != 20)
          ++failures;
        TelMediaFormat merged(GetTelGSM0610());
        merged.Merge(GetTelG729());
        // Look-ups must keep seeing the start-up payload types while late registrations move
        // dynamic types: 8 for A-law, 97 for G.726-40k.
        if (TelMediaFormat(8, 8000, "").GetPayloadType() != 8 || GetTelG726_40k().GetPayloadType() != 97 ||
            list.FindFormat("iLBC*") == PMaxIndex)
          ++failures;
        ++rounds;
      }
      ++finished;
    });
  }

  const auto bound = WaitLimit;

  // The registrations below start only once the workers are running, so they meet work in
  // progress.
  bool bounded = WaitUntil([&] { return rounds >= workers; }, bound);
  // The first call of each getter registers its format here, late.
  GetTelLinear16Mono16kHz();
  GetTelLinear16Mono32kHz();
  // Both late formats ask for 123: late2 takes it and late1 moves to 124, as checked at the end.
  static const TelMediaFormat late1("Test-Late-1", 1, 123, "L1", true, 1000, 10, 80, 8000);
  static const TelMediaFormat late2("Test-Late-2", 1, 123, "L2", true, 1000, 10, 80, 8000);
  const int registeredAt = rounds;
  // Waits for about one more round per worker after the registrations, so the workers meet the
  // grown registry before stopping.
  bounded = bounded && WaitUntil([&] { return rounds >= registeredAt + workers; }, bound);
  stop = true;
  bounded = bounded && WaitUntil([&] { return finished == workers; }, bound);
  if (!bounded) {
    std::fputs("media format threads did not get on within the limit\n", stderr);
    // Exits at once without running destructors, since joining threads that never finish would
    // block forever.
    std::_Exit(1);  // the stuck threads would keep the program from ending
  }
  for (std::thread & thread : threads)
    thread.join();

  EXPECT_EQ(0, failures.load());
  EXPECT_EQ(123, late2.GetPayloadType());
  EXPECT_EQ(124, late1.GetPayloadType());
  EXPECT_NE(PMaxIndex, GetMediaFormatsList().FindFormat("Linear-16-Mono-32kHz"));
}

} // namespace
