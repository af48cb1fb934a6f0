// The main window's texts made from numbers: durations, balances, call time
// and credit, call-state texts and captions, dialled numbers, and the
// installation's hash.
#include "app/NubicoApp.h"
#include "app/StatusTexts.h"

#include <gtest/gtest.h>

namespace {

// FormatDuration shows minutes and seconds below an hour and puts the hours in front from 3600000
// ms on, so 3907000 ms (1 h 5 min 7 s) gives "1 5:07". MinutesBegun counts a minute once a whole
// second of it has passed: 500 ms gives 0, 60000 gives 1 and 61000 gives 2.
TEST(StatusTextsTest, DurationsInMinutesUpToAnHourThenWithHours)
{
  const struct
  {
    PInt64 ms;
    const char * text;
    long long minutes;
  } cases[] = {
    { 0, "0:00", 0 },         { 500, "0:00", 0 },          { 60000, "1:00", 1 },
    { 61000, "1:01", 2 },     { 65000, "1:05", 2 },        { 3600000, "1 0:00", 60 },
    { 3601000, "1 0:01", 61 }, { 3907000, "1 5:07", 66 },
  };
  for (const auto & c : cases) {
    EXPECT_EQ(std::string(FormatDuration(c.ms)), c.text) << c.ms;
    EXPECT_EQ(MinutesBegun(c.ms), c.minutes) << c.ms;
  }
}

// FormatBalanceText cuts the fraction instead of rounding it. 0.999 gives 0.99, and 0.29, held as
// a double just below 0.29, gives 0.28. A first field of 9 still shows two digits. An empty group
// separator means no grouping, and separators longer than one character fall back to the blank and
// the point.
TEST(StatusTextsTest, BalancesGroupThousandsAndTruncateTheirFraction)
{
  // Two fraction digits, a blank between thousands and a point before the fraction.
  const BalanceFormat defaults = { 2, L" ", L"." };
  const struct
  {
    double balance;
    BalanceFormat format;
    const wchar_t * text;
  } cases[] = {
    { 1234567.891, defaults, L"1 234 567.89" },
    { -1234.5, defaults, L"-1 234.50" },
    { 0.999, defaults, L"0.99" },
    { 0.29, defaults, L"0.28" },
    { -0.5, defaults, L"-0.50" },
    { 1000, defaults, L"1 000.00" },
    { 999, defaults, L"999.00" },
    { 12.5, { 0, L" ", L"." }, L"12" },
    { 12.5, { 9, L" ", L"." }, L"12.50" },
    { 1000000, { 2, L"", L"," }, L"1000000,00" },
    { 1000000, { 2, L"ab", L"::" }, L"1 000 000.00" },
  };
  for (const auto & c : cases)
    EXPECT_EQ(FormatBalanceText(c.balance, c.format), c.text) << c.balance;
}

TEST(StatusTextsTest, CallTimeAndCreditFillTheirPlaceholders)
{
  // {CALL-TIME-MINS} gives begun minutes, so 61 s shows 2 while the call time shows 1:01.
  EXPECT_EQ(FillCallTime(L"{REMOTE-PARTY} {CALL-TIME} ({CALL-TIME-MINS})", 61000, "1001"), L"1001 1:01 (2)");
  // The credit minutes count whole minutes only, so 90 s left shows 1, not the 2 begun minutes of
  // the call time.
  const std::wstring format = L"{CREDIT-TIME}|{CREDIT-TIME-MINS}|{CREDIT-TIME-TOTAL}|{CREDIT-TIME-TOTAL-MINS}|"
                              L"{CREDIT-TIME-REMAINING}|{CREDIT-TIME-REMAINING-MINS}";
  // Balance 10 at 0.5 a minute: 20 minutes, 15 left after five.
  EXPECT_EQ(FillCreditTime(format, { false, 0, 10.0, 0.5, true }, 300000), L"15:00|15|20:00|20|15:00|15");
  // The provider's credit time wins over balance and rate.
  EXPECT_EQ(FillCreditTime(format, { true, 120, 10.0, 0.5, true }, 30000), L"1:30|1|2:00|2|1:30|1");
  // Nothing remains once the call is longer than the credit.
  EXPECT_EQ(FillCreditTime(L"{CREDIT-TIME}", { true, 60, 0, 0, false }, 90000), L"0:00");
  // A rate of zero shows FREE CALL in place of both credit times.
  EXPECT_EQ(FillCreditTime(L"{CREDIT-TIME}/{CREDIT-TIME-TOTAL}", { false, 0, 10.0, 0.0, true }, 0),
            L"FREE CALL/FREE CALL");
  // With the last field false, or with a zero balance, there is no credit time and the text is
  // N/A.
  EXPECT_EQ(FillCreditTime(L"{CREDIT-TIME}", { false, 0, 10.0, 0.5, false }, 0), L"N/A");
  EXPECT_EQ(FillCreditTime(L"{CREDIT-TIME}", { false, 0, 0.0, 0.5, true }, 0), L"N/A");
}

TEST(StatusTextsTest, CallStateTextsEndReasonsAndErrors)
{
  // The first argument is the call state. States 0 and 9 show nothing, and the other states tested
  // name the remote party.
  EXPECT_EQ(GetCallStateStatusText(0, "1001", 0, "", 0), L"");
  EXPECT_EQ(GetCallStateStatusText(1, "1001", 0, "", 0), L"Incoming call from 1001");
  EXPECT_EQ(GetCallStateStatusText(3, "1001", 0, "", 0), L"Trying to call 1001");
  EXPECT_EQ(GetCallStateStatusText(6, "1001", 0, "", 0), L"Talking to 1001");
  EXPECT_EQ(GetCallStateStatusText(7, "1001", 0, "", 0), L"Hanging up call with 1001");
  EXPECT_EQ(GetCallStateStatusText(9, "1001", 0, "", 0), L"");
  // An end with a SIP code shows the error whatever the end reason.
  const std::wstring busy = GetCallStateStatusText(8, "1001", 486, "Busy Here", 17);
  EXPECT_EQ(busy, GetCallErrorText(486, L"Busy Here"));
  EXPECT_NE(busy.find(L"Busy Here"), std::wstring::npos) << ToPString(busy);
  EXPECT_EQ(busy.find(L"1001"), std::wstring::npos) << ToPString(busy);
  // Without a SIP code the end reason decides, and reason 17 gives the busy text with the party's
  // number.
  EXPECT_EQ(GetCallStateStatusText(8, "1001", 0, "", 17), L"1001 is busy. Try later");
  // Reasons with no text of their own, out-of-range ones such as 99 and -1 among them, fall back
  // to the completed text.
  for (int reason : { 0, 15, 16, 25, 99, -1 })
    EXPECT_EQ(GetDisconnectReasonText(reason, "1001"), L"Call with 1001 completed") << reason;
  EXPECT_EQ(GetDisconnectReasonText(3, "1001"), L"1001 has cleared the call");
  EXPECT_EQ(GetDisconnectReasonText(24, "1001"), L"Call disconnected due to duration limit");
}

// Only state 1 gives Answer and Reject, and only state 6 gives Dial. The other states tested give
// Call and Cancel.
TEST(StatusTextsTest, ButtonCaptionsFollowTheCallState)
{
  EXPECT_EQ(GetButtonCaptions(1), std::make_pair(std::wstring(L"Answer"), std::wstring(L"Reject")));
  EXPECT_EQ(GetButtonCaptions(6), std::make_pair(std::wstring(L"Dial"), std::wstring(L"Cancel")));
  for (int state : { 0, 3, 5, 8 })
    EXPECT_EQ(GetButtonCaptions(state), std::make_pair(std::wstring(L"Call"), std::wstring(L"Cancel")));
}

// NormaliseDialNumber drops blanks and one plus, so "++1" keeps the second. Four star-separated
// groups can become a dotted address, yet "1234*1*1*1" keeps its stars, as do two or three groups.
TEST(StatusTextsTest, DialledNumbersLoseBlanksAndPlusAndStarAddressesBecomeDotted)
{
  const struct
  {
    const char * typed;
    const char * dialled;
  } cases[] = {
    { "+44 20 7946 0000", "442079460000" }, { "192*168*0*10", "192.168.0.10" }, { "1234*5", "1234*5" },
    { "1*2*3", "1*2*3" },                   { "1234*1*1*1", "1234*1*1*1" },     { " + ", "" },
    { "1001", "1001" },                     { "++1", "+1" },
  };
  for (const auto & c : cases)
    EXPECT_EQ(std::string(NormaliseDialNumber(c.typed)), c.dialled) << c.typed;
}

// Paths that differ only in letter case give the same hash, an empty path gives "0", and other
// folders give other hashes. The semaphore name ends with the path's hash.
TEST(SingleInstanceTest, InstallationHashIgnoresTheCaseOfLetters)
{
  EXPECT_EQ(std::string(InstallationHash("C:\\a.exe")), "3866C512");
  EXPECT_EQ(std::string(InstallationHash("c:\\A.EXE")), "3866C512");
  EXPECT_EQ(std::string(InstallationHash("")), "0");
  EXPECT_NE(InstallationHash("C:\\one\\a.exe"), InstallationHash("C:\\two\\a.exe"));
  EXPECT_EQ(std::string(InstanceSemaphoreName("C:\\a.exe")), "Varnel2.4.5173866C512");
}

} // namespace
