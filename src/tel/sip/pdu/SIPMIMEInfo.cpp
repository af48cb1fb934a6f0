#include "tel/sip/pdu/SIPMIMEInfo.h"

#include "pbase/core/trace.h"

namespace {

bool IsSafeValue(const PString & value)
{
  return value.FindOneOf("\r\n") == PMaxIndex;
}

// Leading white space and sign, then decimal digits; 0 when there are none.
long LeadingNumber(const PString & text)
{
  return text.Trim().AsInteger();
}

} // namespace

PString SIPMIMEInfo::GetFullOrCompact(const char * fullName, char compactName) const
{
  const PString * value = GetAt(PCaselessString(fullName));
  if (value != nullptr)
    return *value;
  return GetValueOr(PCaselessString(PString(compactName)));
}

bool SIPMIMEInfo::SetField(const char * fullName, const PString & value, char compactName)
{
  if (!IsSafeValue(value)) {
    PTRACE(2, "SIP\tRefused header value of " << fullName << " holding a line end");
    return false;
  }
  if (compactNames && compactName != '\0')
    return SetAt(PString(compactName), value);
  return SetAt(fullName, value);
}

long SIPMIMEInfo::GetContentLength() const
{
  return LeadingNumber(GetFullOrCompact("Content-Length", 'l'));
}

bool SIPMIMEInfo::HasContentLength() const
{
  return !GetFullOrCompact("Content-Length", 'l').IsEmpty();
}

bool SIPMIMEInfo::SetContentLength(PINDEX length)
{
  return SetField("Content-Length", PString(static_cast<unsigned>(length)), 'l');
}

PStringList SIPMIMEInfo::GetViaList() const
{
  const PString via = GetVia();
  PStringList list;
  if (via.FindOneOf("\r\n") == PMaxIndex)
    list += via;
  else
    list = PStringList(via.Lines());
  return list;
}

bool SIPMIMEInfo::SetViaList(const PStringList & vias)
{
  PString joined;
  for (PINDEX i = 0; i < vias.GetSize(); ++i) {
    if (!IsSafeValue(vias[i]))
      return false;
    if (i > 0)
      joined += '\n';
    joined += vias[i];
  }
  if (compactNames)
    return SetAt("v", joined);
  return SetAt("Via", joined);
}

PStringList SIPMIMEInfo::GetRouteList(const char * name) const
{
  const PString value = GetValueOr(name);
  PStringList list;
  PINDEX position = 0;
  for (;;) {
    const PINDEX lt = value.Find('<', position);
    if (lt == PMaxIndex)
      break;
    const PINDEX gt = value.Find('>', lt);
    if (gt == PMaxIndex || gt - lt < 6)
      break;
    list += value.Mid(lt + 1, gt - lt - 1);
    position = gt;
  }
  return list;
}

bool SIPMIMEInfo::SetRouteList(const char * name, const PStringList & route)
{
  PString value;
  for (PINDEX i = 0; i < route.GetSize(); ++i) {
    if (i > 0)
      value += ',';
    value += "<" + route[i] + ">";
  }
  return SetField(name, value);
}

bool SIPMIMEInfo::SetRecordRoute(const PStringList & route)
{
  return route.IsEmpty() || SetRouteList("Record-Route", route);
}

bool SIPMIMEInfo::SetDate(const PTime & time)
{
  return SetDate(time.AsString(PTime::RFC1123, PTime::GMT));
}

DWORD SIPMIMEInfo::GetExpires(DWORD defaultValue) const
{
  const PString value = GetValueOr("Expires");
  return value.IsEmpty() ? defaultValue : static_cast<DWORD>(LeadingNumber(value));
}

long SIPMIMEInfo::GetMinExpires() const
{
  const PString value = GetValueOr("Min-Expires");
  return value.IsEmpty() ? 2147483647L : LeadingNumber(value);
}

PString SIPMIMEInfo::GetFieldParameter(const PString & name, const PString & field)
{
  const PINDEX position = PCaselessString(field).FindLast(name);
  if (position == PMaxIndex)
    return PString();

  PString rest = field.Mid(position + name.GetLength());
  rest = rest.Left(rest.Find(';'));
  rest = rest.Left(rest.Find(' '));
  rest = rest.Left(rest.Find(','));
  const PINDEX equals = rest.Find('=');
  return equals != PMaxIndex ? rest.Mid(equals + 1) : PString();
}

bool SIPMIMEInfo::HasFieldParameter(const PString & name, const PString & field)
{
  return PCaselessString(field).Find(name) != PMaxIndex;
}

void SIPMIMEInfo::SetFieldParameter(const PString & name, PString & field, const PString & value)
{
  if (!HasFieldParameter(name, field)) {
    field += ";" + name + "=" + value;
    return;
  }

  const PString current = GetFieldParameter(name, field);
  if (current.IsEmpty())
    field.Replace(name, name + "=" + value);
  else
    field.Replace(current, value);
}
