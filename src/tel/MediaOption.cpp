/*
 * Implements the name ordering and merge rule shared by every option, and the text option. Merge
 * makes one CompareValue call and, by this option's merge type, may call Assign, so each kind of
 * option supplies only those two. The text option keeps a private copy of its value when built,
 * copied or assigned.
 */
#include "tel/MediaOption.h"

#include <string>

// TelMediaOption

TelMediaOption::TelMediaOption(const char * name, bool readOnly, MergeType merge)
  : m_name(name), m_readOnly(readOnly), m_merge(merge)
{
  m_name.Replace("=", "_", true);
}

Comparison TelMediaOption::Compare(const PObject & obj) const
{
  const TelMediaOption * other = dynamic_cast<const TelMediaOption *>(&obj);
  if (other == nullptr)
    return GreaterThan;
  return m_name.Compare(other->m_name);
}

bool TelMediaOption::Merge(const TelMediaOption & option)
{
  // One comparison decides every branch: MergeMinimum holding 30 that meets 20 gets GreaterThan
  // and takes 20; meeting 40, it keeps 30.
  const Comparison order = CompareValue(option);
  switch (m_merge) {
    case MergeMinimum:
      if (order == GreaterThan)
        Assign(option);
      return true;
    case MergeMaximum:
      if (order == LessThan)
        Assign(option);
      return true;
    case MergeEqual:
      // Another kind of option ranks above this one, so a kind mismatch fails MergeEqual and
      // passes MergeNotEqual.
      return order == EqualTo;
    case MergeNotEqual:
      return order != EqualTo;
    case MergeAlways:
      Assign(option);
      return true;
    // MergeNone, and any other value, changes nothing and succeeds.
    default:
      return true;
  }
}


// TelMediaOptionString

TelMediaOptionString::TelMediaOptionString(const char * name, bool readOnly, const PString & value)
  : TelMediaOption(name, readOnly, MergeNone), m_value(value)
{
  // Every text option owns its text, whether built from a caller's string or copied.
  m_value.MakeUnique();
}

TelMediaOptionString::TelMediaOptionString(const TelMediaOptionString & option)
  : TelMediaOption(option), m_value(option.m_value)
{
  m_value.MakeUnique();
}

PObject * TelMediaOptionString::Clone() const
{
  return new TelMediaOptionString(*this);
}

void TelMediaOptionString::PrintOn(std::ostream & strm) const
{
  strm << m_value.ToLiteral();
}

void TelMediaOptionString::ReadFrom(std::istream & strm)
{
  strm >> std::ws;
  if (strm.peek() != '"') {
    std::string line;
    std::getline(strm, line);
    m_value = line.c_str();
    return;
  }

  // Collects the literal with its quotes, copying the character after each backslash unread, so an
  // escaped quote does not end it; at end of stream the part collected so far is used.
  std::string literal(1, static_cast<char>(strm.get()));
  int c;
  while ((c = strm.get()) != EOF) {
    literal += static_cast<char>(c);
    if (c == '"')
      break;
    if (c == '\\' && (c = strm.get()) != EOF)
      literal += static_cast<char>(c);
  }
  m_value = PString(PString::Literal, literal.c_str());
}

Comparison TelMediaOptionString::CompareValue(const TelMediaOption & option) const
{
  const TelMediaOptionString * other = dynamic_cast<const TelMediaOptionString *>(&option);
  if (other == nullptr)
    return GreaterThan;
  return m_value.Compare(other->m_value);
}

void TelMediaOptionString::Assign(const TelMediaOption & option)
{
  const TelMediaOptionString * other = dynamic_cast<const TelMediaOptionString *>(&option);
  if (other == nullptr)
    return;
  m_value = other->m_value;
  m_value.MakeUnique();
}
