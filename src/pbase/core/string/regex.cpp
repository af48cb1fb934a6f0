/*
 * Wraps one POSIX regex_t. Compile frees any earlier expression, stores the pattern and flags,
 * checks the length and then calls regcomp. Execute runs regexec for a single match and keeps its
 * outcome in lastError. Compile always overwrites lastError, so a stuck search error lasts only
 * until the next Compile.
 */
#include "pbase/core/string/regex.h"

#include "pbase/core/trace.h"

PRegularExpression::PRegularExpression(const char * pattern_, int flags_)
  : PRegularExpression(PString(pattern_), flags_)
{
}

// expression must be null before Compile runs, because Compile frees through FreeExpression, which
// tests it for null.
PRegularExpression::PRegularExpression(const PString & pattern_, int flags_)
  : flags(0)
  , expression(nullptr)
  , lastError(0)
{
  if (!Compile(pattern_, flags_))
    PTRACE(2, "regular expression compile failed : " << GetErrorText());
}

PRegularExpression::~PRegularExpression()
{
  FreeExpression();
}

bool PRegularExpression::Compile(const char * pattern_, int flags_)
{
  return Compile(PString(pattern_), flags_);
}

bool PRegularExpression::Compile(const PString & pattern_, int flags_)
{
  pattern = pattern_;
  // Pattern and flags are kept even when compiling fails, so GetPattern still shows the refused
  // pattern.
  flags = flags_;
  FreeExpression();

  if (pattern.IsEmpty()) {
    lastError = REG_BADPAT;
    return false;
  }

  // Compiling costs time and memory that grow faster than the pattern.
  if (pattern.GetLength() > MaxPatternLength) {
    lastError = REG_ESIZE;
    return false;
  }

  expression = new regex_t;
  lastError = regcomp(expression, pattern, flags);
  if (lastError != 0) {
    // A failed compile leaves nothing to free in the expression.
    delete expression;
    expression = nullptr;
  }
  return lastError == 0;
}

void PRegularExpression::FreeExpression()
{
  if (expression == nullptr)
    return;
  regfree(expression);
  delete expression;
  expression = nullptr;
}

PString PRegularExpression::GetErrorText() const
{
  char text[256];
  regerror(lastError, expression, text, sizeof(text));
  return text;
}

bool PRegularExpression::Execute(const char * text, PINDEX & start, PINDEX & length, int execFlags) const
{
  if (expression == nullptr) {
    lastError = NotCompiled;
    return false;
  }

  // Only a search error can stand here, since a failed Compile leaves no expression. REG_NOMATCH
  // alone lets searches go on.
  if (lastError != 0 && lastError != REG_NOMATCH)
    return false;

  regmatch_t match;
  lastError = regexec(expression, text != nullptr ? text : "", 1, &match, execFlags);
  if (lastError != 0)
    return false;

  start = match.rm_so;
  // rm_eo is one past the match, so "bc" found in "abcd" gives start 1 and length 2.
  length = match.rm_eo - match.rm_so;
  return true;
}

bool PRegularExpression::Execute(const PString & text, PINDEX & start, int execFlags) const
{
  PINDEX length;
  return Execute(static_cast<const char *>(text), start, length, execFlags);
}
