// Command-line arguments sorted into options and parameters.
#ifndef PBASE_CORE_ARGS_H
#define PBASE_CORE_ARGS_H

#include "pbase/core/object.h"
#include "pbase/core/string/pstring.h"
#include "pbase/core/string/strlists.h"

#include <vector>

// Option specification: per option a letter (or "-" for none), optionally
// "-name" ended by ".", ":", ";" or the end, then optionally ":" (text
// attached or in the next argument) or ";" (attached text only).
// "h-help.f-file:x;" defines -h/--help, -f/--file with a text and -x with an
// attached text.
class PArgList : public PObject
{
    PCLASSINFO(PArgList, PObject)
  public:
    PArgList(const char * argumentText = nullptr,
             const char * optionSpec = nullptr,
             bool optionsBeforeParams = true);

    // The arguments separated by the stream's fill character.
    void PrintOn(std::ostream & strm) const override;
    // Reads one line and splits it into arguments.
    void ReadFrom(std::istream & strm) override;

    // Sorts the arguments by the specification; true when at least one
    // parameter was found. With optionsBeforeParams the scan stops at the first
    // option after a parameter, and a later Parse continues from there.
    virtual bool Parse(const PString & optionSpec, bool optionsBeforeParams = true);
    virtual bool Parse(const char * optionSpec, bool optionsBeforeParams = true);

    // How often an option occurred.
    virtual int OptionCount(const PString & optionName) const;
    virtual int OptionCount(const char * optionName) const;
    virtual int OptionCount(char optionLetter) const;

    // The text given with an option (repeats joined by line feeds), or the
    // default when the option took no text.
    virtual PString OptionString(const PString & optionName, const char * dflt = nullptr) const;
    virtual PString OptionString(const char * optionName, const char * dflt = nullptr) const;
    virtual PString OptionString(char optionLetter, const char * dflt = nullptr) const;

    // Error reports, written to the process error stream.
    virtual void ReportBadIndex(int idx) const;
    virtual void ReportUnknownOption(const PString & option) const;
    virtual void ReportMissingArgument(const PString & option) const;

    // Splits a command-line text (quotes and backslash escapes) into arguments.
    void SetArgs(const PString & argumentText);
    // Takes the arguments, all of them parameters until the next Parse;
    // returns their number.
    int SetArgs(const PStringArray & arguments);
    int SetArgs(int argc, const char * const * argv);

    // Parameters found by the last Parse (all arguments before any Parse).
    int GetCount() const;
    // A parameter; an index out of range is reported and gives an empty text.
    PString GetParameter(int idx) const;
    PString operator[](int idx) const { return GetParameter(idx); }

  private:
    enum TextKind { NoText, AttachedText, AttachedOrNextText };

    void ParseSpec(const char * optionSpec);
    // Handles one occurrence of the option at position option (PMaxIndex when
    // unknown); offset is where the text after a short option's letter starts
    // (0 for a long option). Returns true when the rest of the argument was
    // used up; advances argIdx when the next argument was taken as the text.
    bool ParseOption(int option, int offset, int & argIdx);
    int FindOptionByName(const PString & optionName) const;
    int FindOptionByLetter(char optionLetter) const;
    PString OptionStringAt(int option, const char * dflt) const;

    PStringArray m_argumentArray;
    PString m_optionLetters;
    PStringArray m_optionNames;
    std::vector<int> m_optionCount;
    PStringArray m_optionString;
    std::vector<TextKind> m_optionKinds;
    std::vector<int> m_parameterIndex;
};

#endif // PBASE_CORE_ARGS_H
