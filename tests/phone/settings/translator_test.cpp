/*
 * Checks the Translator singleton. It covers the built-in entries of the status line, that any
 * other section and text come back unchanged, that no languages are offered and choosing one
 * changes nothing, and that concurrent first use yields a single instance. TranslatorTest deletes
 * the instance after each test.
 */
#include "phone/Translator.h"

#include "singleton_threads.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

class TranslatorTest : public ::testing::Test
{
  protected:
    void TearDown() override { delete Translator::Instance(); }
};

} // namespace


TEST_F(TranslatorTest, BuiltInEntriesOfTheStatusLine)
{
  struct Case { const wchar_t * section; const wchar_t * text; const wchar_t * expected; };
  // Only an exact match of section and text is translated. Different case, a trailing blank, an
  // empty text or another section all fall through to the text itself.
  const Case cases[] = {
    {L"Main::Status", L"Ready to call", L""},
    {L"Main::Status", L"Registration {ERROR}", L"{ERROR}"},
    {L"Main::Status", L"Call {ERROR}", L"{ERROR}"},
    {L"Main::Status", L"Call time: {CALL-TIME}", L"Call time with {REMOTE-PARTY}:     {CALL-TIME}"},
    // Anything else comes back as it is.
    {L"Call::Status", L"Ready to call", L"Ready to call"},
    {L"main::status", L"Ready to call", L"Ready to call"},
    {L"Main::Status", L"ready to call", L"ready to call"},
    {L"Main::Status", L"Ready to call ", L"Ready to call "},
    {L"Main::Status", L"", L""},
    {L"", L"Ready to call", L"Ready to call"},
    {L"Windows::Main", L"\x0410\x0411 {APP-NAME}", L"\x0410\x0411 {APP-NAME}"},
  };
  Translator & translator = *Translator::Instance();
  for (const Case & c : cases)
    EXPECT_EQ(translator.Translate(c.section, c.text), c.expected);
}


TEST_F(TranslatorTest, OffersNoLanguagesAndChoosingOneChangesNothing)
{
  Translator & translator = *Translator::Instance();
  EXPECT_EQ(translator.GetLanguages().GetSize(), 0);
  EXPECT_TRUE(translator.SetLanguage("Deutsch"));
  // PrepareWindow answers true even for a null first argument and zero.
  EXPECT_TRUE(translator.PrepareWindow(nullptr, 0));
  // After a language is chosen, the built-in entries still apply.
  EXPECT_EQ(translator.Translate(L"Main::Status", L"Ready to call"), L"");
  EXPECT_EQ(translator.Translate(L"Main::Buttons", L"Call"), L"Call");
}


TEST_F(TranslatorTest, OneInstanceForEveryThreadAndNoSecond)
{
  // Each thread also translates 200 times, so lookups run while other threads may still be asking
  // for the instance.
  std::vector<Translator *> seen = InstancesSeenByThreads<Translator>(8, [](Translator & translator) {
    for (int n = 0; n < 200; ++n)
      EXPECT_EQ(translator.Translate(L"Main::Status", L"Call {ERROR}"), L"{ERROR}");
  });
  for (Translator * instance : seen)
    EXPECT_EQ(instance, seen[0]);

  // A second construction throws while an instance exists, and Instance still returns the first
  // one.
  EXPECT_THROW(Translator second, std::runtime_error);
  EXPECT_EQ(Translator::Instance(), seen[0]);
}
