// The quick-dial entries: the keys of the section "SpeedDial" of the
// application's store (the title is the key, the number its value), the
// same section the main window reads as its contacts. Nothing is cached:
// every call reads or writes the store.
#pragma once

#include "pbase/core/config.h"

#include <string>
#include <vector>

class QuickDialEntries
{
  public:
    // Both quick-dial windows show at most this many entries.
    static constexpr size_t Shown = 13;

    QuickDialEntries();

    // The first titles in the store's order.
    std::vector<std::wstring> Titles() const;
    // The number of the title, empty when it has none.
    std::wstring Number(const std::wstring & title) const;
    void Store(const std::wstring & title, const std::wstring & number);
    void Delete(const std::wstring & title);

  private:
    PConfig section;
};
