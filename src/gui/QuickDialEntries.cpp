/*
 * The quick-dial entries are a view over one stored section: each title is a key and its number is
 * the value. Each method works directly on that section.
 */
#include "gui/QuickDialEntries.h"

#include "gui/DialogTexts.h"

QuickDialEntries::QuickDialEntries()
  : section("SpeedDial", PConfig::Application, "Varnel", "Quorbell")
{
}


std::vector<std::wstring> QuickDialEntries::Titles() const
{
  const PStringList keys = section.GetKeys();
  std::vector<std::wstring> titles;
  // Only the first Shown keys are returned: with 20 keys, 13 titles.
  for (PINDEX i = 0; i < keys.GetSize() && titles.size() < Shown; ++i)
    titles.push_back(ToWide(keys[i]));
  return titles;
}


std::wstring QuickDialEntries::Number(const std::wstring & title) const
{
  // A missing key gives an empty number.
  return ToWide(section.GetString(ToPString(title), PString()));
}


void QuickDialEntries::Store(const std::wstring & title, const std::wstring & number)
{
  section.SetString(ToPString(title), ToPString(number));
}


void QuickDialEntries::Delete(const std::wstring & title)
{
  section.DeleteKey(ToPString(title));
}
