// The texts the user sees, looked up by the part of the interface they belong
// to ("Main::Status", "Windows::Main", ...). A text without a translation
// comes back as it is; placeholders in braces are left to the caller, so a
// translation carries the same ones as its source text.
#pragma once

#include "pbaseex/utils/singleton.h"

#include "pbase/core/string/strlists.h"
#include "pbase/core/thread/sync.h"

#include <memory>
#include <string>
#include <unordered_map>

class Translator : public Singleton<Translator>
{
  public:
    // Use Instance(); a second object while one exists throws
    // "Duplicate instances".
    Translator();
    ~Translator() override;

    Translator(const Translator &) = delete;
    Translator & operator=(const Translator &) = delete;

    // The translation of the text in the section, else the text itself.
    // Section and text are compared exactly, case included.
    std::wstring Translate(const std::wstring & section, const std::wstring & text) const;

    // There are no language files: no languages to offer, and choosing one
    // changes nothing.
    PStringArray GetLanguages() const;
    bool SetLanguage(const PString & language);

    // Windows call this before translating their own texts; nothing to do
    // without languages.
    bool PrepareWindow(HWND window, DWORD flags);

  private:
    // Section name to that section's texts; safe to use from any thread.
    class Table
    {
      public:
        // Replaces an existing translation.
        void Add(const std::wstring & section, const std::wstring & text, const std::wstring & translation);
        // False when the section does not hold the text.
        bool Find(const std::wstring & section, const std::wstring & text, std::wstring & translation) const;
        void Clear();

      private:
        typedef std::unordered_map<std::wstring, std::wstring> Section;

        mutable PCriticalSection lock;
        std::unordered_map<std::wstring, std::unique_ptr<Section>> sections;
    };

    Table table;
};
