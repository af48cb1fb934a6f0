// Regular expressions: a compiled POSIX expression with its pattern and
// flags, the last error, and a search for the first match.
//
// Patterns may come from users, so every pattern text is safe to compile
// and search: a pattern longer than MaxPatternLength, or one whose bounded
// repetitions would expand beyond what the library accepts, is refused with
// REG_ESIZE; a search that takes more steps than the library allows gives
// up with REG_ESTEPS instead of running for minutes.
#pragma once

#include "pbase/core/string/pstring.h"

// The POSIX interface and flag values (REG_EXTENDED, REG_ICASE, REG_NOSUB,
// REG_NEWLINE, REG_NOTBOL, REG_NOTEOL) of the regular-expression library.
#include <regex.h>

class PRegularExpression : public PObject
{
  PCLASSINFO(PRegularExpression, PObject)

  public:
    // The library's error codes run from REG_NOMATCH (1) to 16; this one is
    // the class's own.
    enum { NotCompiled = 17 };

    // The longest pattern compiled, in characters.
    static constexpr PINDEX MaxPatternLength = 1000;

    // Compiles the pattern; a failure is traced at level 2 and leaves an
    // object whose searches fail.
    PRegularExpression(const PString & pattern, int flags);
    PRegularExpression(const char * pattern, int flags);
    ~PRegularExpression() override;

    PRegularExpression(const PRegularExpression &) = delete;
    PRegularExpression & operator=(const PRegularExpression &) = delete;

    // Replaces the expression; an empty pattern is REG_BADPAT, one longer
    // than MaxPatternLength REG_ESIZE. True when the new expression
    // compiled.
    bool Compile(const PString & pattern, int flags);
    bool Compile(const char * pattern, int flags);

    const PString & GetPattern() const { return pattern; }
    int GetFlags() const { return flags; }

    // 0, a library error code, or NotCompiled.
    int GetErrorCode() const { return lastError; }

    // The library's text for the last error (at most 255 characters).
    PString GetErrorText() const;

    // Finds the first match in the text: where it starts and how long it is.
    // False when nothing matched (REG_NOMATCH) or on an error, such as
    // REG_ESTEPS for a search that gave up. An error other than REG_NOMATCH
    // sticks until the next Compile.
    bool Execute(const char * text, PINDEX & start, PINDEX & length, int execFlags = 0) const;
    bool Execute(const PString & text, PINDEX & start, int execFlags = 0) const;

  private:
    void FreeExpression();

    PString pattern;
    int flags;
    regex_t * expression;    // owned; null when none
    mutable int lastError;   // searches record their outcome
};
