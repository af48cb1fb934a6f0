/*
 * Keeps one shared, lock-guarded table that maps a section name and a source text to its
 * translation, and fills it at construction with the "Main::Status" texts. Translate looks the
 * pair up and falls back to the text it was given. Choosing a language and preparing a window
 * change nothing and report success.
 */
#include "phone/Translator.h"

namespace {

// Starting bucket count for each section's map, passed in when Add creates that section.
const size_t SectionBuckets = 256;

} // namespace


Translator::Translator()
  : Singleton<Translator>("Translator")
{
  // The idle status line stays empty, errors show only their own text, and
  // the call time names the other party.
  table.Add(L"Main::Status", L"Ready to call", L"");
  table.Add(L"Main::Status", L"Registration {ERROR}", L"{ERROR}");
  table.Add(L"Main::Status", L"Call {ERROR}", L"{ERROR}");
  table.Add(L"Main::Status", L"Call time: {CALL-TIME}", L"Call time with {REMOTE-PARTY}:     {CALL-TIME}");
}


Translator::~Translator()
{
  table.Clear();
}


std::wstring Translator::Translate(const std::wstring & section, const std::wstring & text) const
{
  std::wstring translation;
  // A hit returns the stored text even when it is empty. For example, "Call time: {CALL-TIME}" in
  // "Main::Status" comes back with "{REMOTE-PARTY}" added, and a text from an unknown section
  // comes back unchanged.
  return table.Find(section, text, translation) ? translation : text;
}


PStringArray Translator::GetLanguages() const
{
  return PStringArray();
}


bool Translator::SetLanguage(const PString &)
{
  return true;
}


bool Translator::PrepareWindow(HWND, DWORD)
{
  return true;
}


void Translator::Table::Add(const std::wstring & section, const std::wstring & text, const std::wstring & translation)
{
  PScopedLock guard(lock);
  // operator[] inserts a null pointer for a section not seen before, so the map for that section
  // is only created on its first Add.
  std::unique_ptr<Section> & texts = sections[section];
  if (texts == nullptr)
    texts.reset(new Section(SectionBuckets));
  (*texts)[text] = translation;
}


bool Translator::Table::Find(const std::wstring & section, const std::wstring & text, std::wstring & translation) const
{
  PScopedLock guard(lock);
  auto found = sections.find(section);
  if (found == sections.end())
    return false;
  auto entry = found->second->find(text);
  if (entry == found->second->end())
    return false;
  translation = entry->second;
  return true;
}


void Translator::Table::Clear()
{
  PScopedLock guard(lock);
  sections.clear();
}
