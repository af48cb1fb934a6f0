/*
 * Splits a command line into arguments and sorts them into options and parameters by a compact
 * option specification. SetArgs stores the arguments and makes each one a parameter. Parse turns
 * the specification into parallel tables of letters, names and text kinds through ParseSpec. It
 * then scans the arguments, counting each option and collecting its texts through ParseOption.
 * Parameters are kept as indices into the argument array, which GetParameter follows.
 */
#include "pbase/core/args.h"

#include <cctype>
#include <cstring>
#include <iostream>
#include <string>

namespace {

bool IsSpace(char c)
{
  return isspace(static_cast<unsigned char>(c)) != 0;
}

// One argument from p onwards: quoted runs kept as they are, a backslash
// escaping the next character. Leaves p on the white space or NUL after it.
PString NextArgument(const char * & p)
{
  std::string arg;
  while (*p != '\0' && !IsSpace(*p)) {
    // Both quote characters work, and an unclosed quote takes the rest of the text; for example
    // a"b c"\d gives the argument ab cd.
    if (*p == '"' || *p == '\'') {
      char quote = *p++;
      while (*p != '\0' && *p != quote)
        arg += *p++;
      if (*p != '\0')
        ++p;
    }
    else if (*p == '\\') {
      ++p;
      // A backslash at the very end is kept as a literal backslash.
      arg += *p != '\0' ? *p++ : '\\';
    }
    else
      arg += *p++;
  }
  return PString(arg.c_str(), PINDEX(arg.size()));
}

} // namespace

PArgList::PArgList(const char * argumentText, const char * optionSpec, bool optionsBeforeParams)
{
  if (argumentText != nullptr)
    SetArgs(PString(argumentText));
  if (optionSpec != nullptr)
    Parse(optionSpec, optionsBeforeParams);
}

void PArgList::PrintOn(std::ostream & strm) const
{
  for (PINDEX i = 0; i < m_argumentArray.GetSize(); ++i) {
    // The fill character, a space by default, separates the arguments.
    if (i > 0)
      strm << strm.fill();
    strm << m_argumentArray[i];
  }
}

void PArgList::ReadFrom(std::istream & strm)
{
  PString line;
  strm >> line;
  SetArgs(line);
}

void PArgList::SetArgs(const PString & argumentText)
{
  PStringArray arguments;
  const char * p = argumentText;
  for (;;) {
    while (IsSpace(*p))
      ++p;
    if (*p == '\0')
      break;
    arguments.AppendString(NextArgument(p));
  }
  SetArgs(arguments);
}

int PArgList::SetArgs(const PStringArray & arguments)
{
  m_argumentArray = arguments;
  // Clearing the letters keeps the next Parse from resuming after an earlier scan's parameters.
  m_optionLetters.MakeEmpty();
  m_optionNames.SetSize(0);
  m_optionKinds.clear();
  m_parameterIndex.clear();
  for (PINDEX i = 0; i < m_argumentArray.GetSize(); ++i)
    m_parameterIndex.push_back(i);
  return m_argumentArray.GetSize();
}

int PArgList::SetArgs(int argc, const char * const * argv)
{
  PStringArray arguments;
  for (int i = 0; i < argc; ++i)
    arguments.AppendString(argv[i]);
  return SetArgs(arguments);
}

bool PArgList::Parse(const PString & optionSpec, bool optionsBeforeParams)
{
  return Parse(static_cast<const char *>(optionSpec), optionsBeforeParams);
}

bool PArgList::Parse(const char * optionSpec, bool optionsBeforeParams)
{
  if (optionSpec == nullptr)
    return false;

  // A later Parse with options before parameters continues after the last
  // parameter of the earlier one.
  int argIdx = 0;
  // Example: for -a x -b y the first scan takes -a, keeps x at index 1 and stops at -b; the next
  // Parse starts at index 2.
  if (optionsBeforeParams && !m_optionLetters.IsEmpty() && !m_parameterIndex.empty())
    argIdx = m_parameterIndex.back() + 1;

  ParseSpec(optionSpec);

  PINDEX optionCount = m_optionLetters.GetLength();
  m_optionCount.assign(optionCount, 0);
  m_optionString.SetSize(0);
  m_optionString.SetSize(optionCount);
  m_parameterIndex.clear();

  bool optionsAllowed = true;
  for (; argIdx < m_argumentArray.GetSize(); ++argIdx) {
    PString arg = m_argumentArray[argIdx];
    // A lone - is a parameter, and so is everything after --.
    if (!optionsAllowed || arg.GetLength() < 2 || arg[0] != '-') {
      m_parameterIndex.push_back(argIdx);
      continue;
    }

    if (optionsBeforeParams && !m_parameterIndex.empty())
      break;

    if (arg[1] == '-') {
      if (arg.GetLength() == 2)
        optionsAllowed = false;
      else
        ParseOption(FindOptionByName(arg.Mid(2)), 0, argIdx);
    }
    else {
      // Bundled letters such as -vf are looked up one at a time. A letter whose text uses up the
      // rest of the argument ends the loop. Offset pos + 1 is where that text starts, so -ffile
      // gives f the text file.
      for (PINDEX pos = 1; pos < arg.GetLength(); ++pos) {
        if (ParseOption(FindOptionByLetter(arg[pos]), pos + 1, argIdx))
          break;
      }
    }
  }

  return !m_parameterIndex.empty();
}

void PArgList::ParseSpec(const char * optionSpec)
{
  m_optionLetters.MakeEmpty();
  m_optionNames.SetSize(0);
  m_optionKinds.clear();

  const char * p = optionSpec;
  while (*p != '\0') {
    // A "-" here starts an option without a letter and also opens its name.
    char letter = ' ';
    // Any other character is taken as the letter, so ab defines two plain options, a and b.
    if (*p != '-')
      letter = *p++;

    PString name;
    if (*p == '-') {
      const char * nameStart = ++p;
      // The name runs up to a '.', ':' or ';' or the end; the '.' only ends the name and is
      // dropped.
      while (*p != '\0' && strchr(".:;", *p) == nullptr)
        ++p;
      name = PString(nameStart, PINDEX(p - nameStart));
      if (*p == '.')
        ++p;
    }

    TextKind kind = NoText;
    if (*p == ':') {
      kind = AttachedOrNextText;
      ++p;
    }
    else if (*p == ';') {
      kind = AttachedText;
      ++p;
    }

    m_optionLetters += letter;
    m_optionNames.AppendString(name);
    m_optionKinds.push_back(kind);
  }
}

bool PArgList::ParseOption(int option, int offset, int & argIdx)
{
  // Unknown options are reported and return false, so the remaining letters of a bundle are still
  // examined.
  if (option == PMaxIndex) {
    ReportUnknownOption(m_argumentArray[argIdx]);
    return false;
  }

  // Counted even when its text turns out to be missing.
  ++m_optionCount[option];
  TextKind kind = m_optionKinds[option];
  if (kind == NoText)
    return false;

  PString & text = m_optionString[option];
  if (!text.IsEmpty())
    text += '\n';

  if (offset != 0) {
    PString rest = m_argumentArray[argIdx].Mid(offset);
    // An attached-only option takes whatever follows its letter, even nothing. The other kind
    // falls back to the next argument when nothing is attached.
    if (kind == AttachedText || !rest.IsEmpty()) {
      text += rest;
      return true;
    }
  }

  // At the last argument no text is taken, and false is returned.
  if (argIdx + 1 >= m_argumentArray.GetSize())
    return false;
  // Advancing argIdx makes the caller's loop skip the argument used as text.
  text += m_argumentArray[++argIdx];
  return true;
}

int PArgList::FindOptionByName(const PString & optionName) const
{
  if (optionName.IsEmpty())
    return PMaxIndex;
  for (PINDEX i = 0; i < m_optionNames.GetSize(); ++i) {
    if (m_optionNames[i] == optionName)
      return i;
  }
  return PMaxIndex;
}

int PArgList::FindOptionByLetter(char optionLetter) const
{
  // Options with only a long name hold a blank letter.
  if (optionLetter == ' ')
    return PMaxIndex;
  return m_optionLetters.Find(optionLetter);
}

int PArgList::OptionCount(const PString & optionName) const
{
  int option = FindOptionByName(optionName);
  return option != PMaxIndex ? m_optionCount[option] : 0;
}

int PArgList::OptionCount(const char * optionName) const
{
  return OptionCount(PString(optionName));
}

int PArgList::OptionCount(char optionLetter) const
{
  int option = FindOptionByLetter(optionLetter);
  return option != PMaxIndex ? m_optionCount[option] : 0;
}

PString PArgList::OptionStringAt(int option, const char * dflt) const
{
  // The default answers for an unknown option, one never given, or one that takes no text.
  if (option != PMaxIndex && m_optionCount[option] > 0 && m_optionKinds[option] != NoText)
    return m_optionString[option];
  return dflt != nullptr ? PString(dflt) : PString();
}

PString PArgList::OptionString(const PString & optionName, const char * dflt) const
{
  return OptionStringAt(FindOptionByName(optionName), dflt);
}

PString PArgList::OptionString(const char * optionName, const char * dflt) const
{
  return OptionString(PString(optionName), dflt);
}

PString PArgList::OptionString(char optionLetter, const char * dflt) const
{
  return OptionStringAt(FindOptionByLetter(optionLetter), dflt);
}

int PArgList::GetCount() const
{
  return PINDEX(m_parameterIndex.size());
}

PString PArgList::GetParameter(int idx) const
{
  if (idx < 0 || idx >= GetCount()) {
    ReportBadIndex(idx);
    return PString();
  }
  // The index goes through m_parameterIndex, so it counts parameters only, not options or their
  // texts.
  return m_argumentArray[m_parameterIndex[idx]];
}

// The process error stream is standard error.
void PArgList::ReportBadIndex(int idx) const
{
  std::cerr << "attempt to access undefined argument at index " << idx << '\n' << std::flush;
}

void PArgList::ReportUnknownOption(const PString & option) const
{
  std::cerr << "unknown option \"" << option << "\"\n";
}

void PArgList::ReportMissingArgument(const PString & option) const
{
  std::cerr << "option \"" << option << "\" requires argument\n";
}
