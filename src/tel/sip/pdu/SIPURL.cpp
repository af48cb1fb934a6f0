/*
 * Reads a SIP address from name-addr text ("Bob <sip:bob@host>") or from a bare URL, keeping the
 * display name apart from the URL that PURL parses, and prints it back in the bracketed form. The
 * quote helpers are inverses of each other for the quote and backslash escapes, and they carry the
 * display name in and out of its quoted form. Parse and SetDisplayName both pass the name through
 * WithoutLineBreaks, so a stored display name never holds a CR or LF.
 */
#include "tel/sip/pdu/SIPURL.h"

#include "pbase/core/string/ascii.h"

namespace {

bool IsLineBreak(char c)
{
  return c == '\r' || c == '\n';
}

bool IsBlankOrLineBreak(char c)
{
  return c == ' ' || c == '\t' || IsLineBreak(c);
}

// The text with each line break, and the blanks around it, made one blank:
// a display name goes into a header line, which a break would end. That is
// how a folded header line reads, so a name keeps its words.
PString WithoutLineBreaks(const PString & text)
{
  // Text without a CR or LF comes back unchanged, with nothing copied.
  if (text.FindOneOf("\r\n") == PMaxIndex)
    return text;
  const char * const begin = text;
  const char * const end = begin + text.GetLength();
  PString result;
  const char * run = begin;  // start of the text not yet copied
  for (const char * p = begin; p < end; ++p) {
    if (!IsLineBreak(*p))
      continue;
    const char * blankBegin = p;
    // The backward scan stops at run, so blanks that an earlier break already swallowed are not
    // counted twice; "a \r\n b" becomes "a b".
    while (blankBegin > run && IsBlankOrLineBreak(blankBegin[-1]))
      --blankBegin;
    const char * blankEnd = p;
    while (blankEnd < end && IsBlankOrLineBreak(*blankEnd))
      ++blankEnd;
    result += PString(run, static_cast<PINDEX>(blankBegin - run));
    result += ' ';
    run = blankEnd;
    // The loop's ++p then lands on blankEnd, so the other breaks inside the same blank run are
    // already absorbed into the one blank.
    p = blankEnd - 1;
  }
  result += PString(run, static_cast<PINDEX>(end - run));
  return result;
}

} // namespace

PString SIPQuoteString(const PString & text)
{
  PString quoted = "\"";
  for (const char * c = text; *c != '\0'; ++c) {
    // An input of a"b gives "a\"b", with the outer quotes added around it.
    if (*c == '"' || *c == '\\')
      quoted += '\\';
    quoted += *c;
  }
  quoted += '"';
  return quoted;
}

bool SIPUnquoteString(const PString & text, PINDEX start, PString & content, PINDEX * end)
{
  content.MakeEmpty();
  // Precondition: start must index the opening quote, or the call fails at once with empty
  // content.
  if (text[start] != '"')
    return false;
  const PINDEX length = text.GetLength();
  PINDEX i = start + 1;
  PINDEX run = i;   // start of the plain characters not yet copied
  while (i < length) {
    const char c = text[i];
    if (c == '"') {
      content += text.Mid(run, i - run);
      if (end != nullptr)
        *end = i + 1;
      return true;
    }
    // A backslash that is the last character is no escape; it is taken as plain text, and the
    // string then ends unclosed.
    if (c == '\\' && i + 1 < length) {
      content += text.Mid(run, i - run);
      content += text[i + 1];
      i += 2;
      run = i;
      continue;
    }
    ++i;
  }
  // For an unclosed string the content is empty and *end is left untouched.
  content.MakeEmpty();
  return false;
}

SIPURL::SIPURL(const char * text, const char * defaultScheme)
{
  Parse(text, defaultScheme);
}

SIPURL::SIPURL(const PString & text, const char * defaultScheme)
{
  Parse(text, defaultScheme);
}

SIPURL::SIPURL(const PString & name, const TelTransportAddress & address, WORD port)
{
  // A name that already starts with "sip:" is parsed whole, and the address and port are ignored.
  if (name.CompareN("sip:", 4) == EqualTo) {
    Parse(name);
    return;
  }

  PIPSocket::Address ip;
  WORD addressPort = 0;
  if (!address.GetIpAndPort(ip, addressPort))
    return;

  PString text = "sip:" + name + "@" + ip.AsString();
  text.AppendFormat(":%u;transport=%s", static_cast<unsigned>(port != 0 ? port : addressPort),
                    address.CompareN("tcp", 3) == EqualTo ? "tcp" : "udp");
  Parse(text);
}

bool SIPURL::Parse(const char * cstr, const char * defaultScheme)
{
  if (defaultScheme == nullptr)
    defaultScheme = "sip";

  const PString text = cstr != nullptr ? cstr : "";
  displayName.MakeEmpty();

  // The last '<' and the last '>' frame the URL; with either one missing, or '>' coming before
  // '<', the whole text is read as a bare URL.
  const PINDEX lt = text.FindLast('<');
  const PINDEX gt = text.FindLast('>');
  if (lt == PMaxIndex || gt == PMaxIndex || gt < lt) {
    if (!PURL::Parse(text, defaultScheme))
      return false;
  }
  else {
    if (!PURL::Parse(text.Mid(lt + 1, gt - lt - 1), defaultScheme))
      return false;

    const PString before = text.Left(lt).Trim();
    // A quoted name that is never closed leaves the display name empty, because SIPUnquoteString
    // empties its output on failure.
    if (before[0] == '"')
      SIPUnquoteString(before, 0, displayName);
    else if (lt > 0)
      displayName = before;
    else {
      // "<sip:bob@host;tag=1>" names itself: the bracketed text without
      // its scheme and parameters.
      displayName = text.Mid(lt + 1, gt - lt - 1);
      // "bob@host;tag=1" keeps "bob@host"; without a ';' Find gives PMaxIndex and Left keeps all
      // of it.
      displayName = displayName.Left(displayName.Find(';'));
      const PINDEX scheme = displayName.Find("sip:");
      if (scheme != PMaxIndex)
        displayName.Delete(scheme, 4);
    }
  }

  displayName = WithoutLineBreaks(displayName);

  if (scheme.EqualsIgnoringCase(defaultScheme)) {
    // Parsing rebuilt the text already, unless the scheme's parser kept it
    // as it was.
    if (!textRebuilt)
      Recalculate();
    return !urlString.IsEmpty();
  }
  // The recursive call empties the display name and the URL, so nothing of the refused scheme
  // remains.
  return Parse("", defaultScheme);
}

void SIPURL::SetDisplayName(const PString & name)
{
  displayName = WithoutLineBreaks(name);
}

PString SIPURL::AsQuotedString() const
{
  PString text;
  // With the name Bob this gives "\"Bob\" <sip:bob@host>".
  if (!displayName.IsEmpty())
    text = SIPQuoteString(displayName) + " ";
  return text + "<" + AsString() + ">";
}

PString SIPURL::GetUserHost() const
{
  if (!displayName.IsEmpty())
    return displayName;

  PString text = AsString();
  // "sip:bob@host:5060;transport=udp" gives "bob@host:5060".
  const PINDEX scheme = text.Find("sip:");
  if (scheme != PMaxIndex)
    text.Delete(scheme, 4);
  return text.Left(text.Find(';'));
}

TelTransportAddress SIPURL::GetHostAddress() const
{
  // With transport=tcp, no maddr, host example.com and port 5070 the result is
  // "tcp$example.com:5070"; a port of 0 leaves the host without one.
  PString text = paramVars.GetValueOr("transport", "udp");
  text += '$';
  text += paramVars.Contains("maddr") ? paramVars.GetValueOr("maddr") : PString(hostname);
  if (port != 0)
    text.AppendFormat(":%u", static_cast<unsigned>(port));
  return TelTransportAddress(text);
}

void SIPURL::AdjustForRequestURI()
{
  paramVars.RemoveAt("tag");
  // All query variables go at once. Recalculate rebuilds the URL text so that AsString no longer
  // shows the tag or the query.
  queryVars = PStringToString();
  Recalculate();
}
