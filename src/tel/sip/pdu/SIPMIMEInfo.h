// The header fields of one SIP message: a caseless dictionary with one
// getter and setter per header the SIP layer uses. Getters also find the
// compact one-letter names of received messages; setters refuse values that
// would break the header block (CR, LF).
#pragma once

#include "pbase/core/ptime.h"
#include "pbase/network/mime.h"
#include "tel/sip/pdu/SIPURL.h"

// Tells which characters of a header value stand outside double-quoted
// strings (with their backslash escapes) and angle brackets, where
// separators count. A quote inside brackets and a bracket inside quotes are
// plain characters. A quote or "<" that is never closed hides nothing: from
// it on the value reads as plain text, so that a parameter appended to a
// broken value is still found there.
class SIPValueNesting
{
  public:
    // Over the text, which must outlive the scan.
    SIPValueNesting(const char * text, PINDEX length);
    explicit SIPValueNesting(const PString & value) : SIPValueNesting(value, value.GetLength()) { }

    // Whether the character at the index stands outside; indexes are asked
    // in increasing order.
    bool IsOutside(PINDEX index);

  private:
    void Restart();
    void Step(char c);
    bool IsOutsideNow() const { return !quoted && angles == 0; }

    const char * text;
    PINDEX length;
    PINDEX plainFrom;   // where an unclosed quote or bracket begins
    PINDEX position;    // the next character to step over
    bool quoted;
    bool escaped;
    int angles;
};


class SIPMIMEInfo : public PMIMEInfo
{
  PCLASSINFO(SIPMIMEInfo, PMIMEInfo)

  public:
    // With compactForm the setters that have a compact name write it.
    explicit SIPMIMEInfo(bool compactForm = false) : compactNames(compactForm) { }
    SIPMIMEInfo(const SIPMIMEInfo & info) : PMIMEInfo(info), compactNames(info.compactNames) { }
    SIPMIMEInfo & operator=(const SIPMIMEInfo & info)
      { PMIMEInfo::operator=(info); compactNames = info.compactNames; return *this; }

    bool IsCompactForm() const { return compactNames; }

    // The value under the full name (even when empty), else under the
    // compact letter, else empty.
    PString GetFullOrCompact(const char * fullName, char compactName) const;

    // Stores the value under the name (the compact letter when the flag is
    // set and a letter is given). False, storing nothing, for a value that
    // holds CR or LF.
    bool SetField(const char * fullName, const PString & value, char compactName = '\0');

    long GetContentLength() const;
    bool HasContentLength() const;
    bool SetContentLength(PINDEX length);

    PString GetContentType() const { return GetFullOrCompact("Content-Type", 'c'); }
    bool SetContentType(const PString & value) { return SetField("Content-Type", value, 'c'); }

    PString GetFrom() const { return GetFullOrCompact("From", 'f'); }
    bool SetFrom(const PString & value) { return SetField("From", value, 'f'); }

    PString GetCallID() const { return GetFullOrCompact("Call-ID", 'i'); }
    bool SetCallID(const PString & value) { return SetField("Call-ID", value, 'i'); }

    PString GetContact() const { return GetFullOrCompact("Contact", 'm'); }
    bool SetContact(const PString & value) { return SetField("Contact", value, 'm'); }
    bool SetContact(const SIPURL & url) { return SetContact(url.AsQuotedString()); }

    PString GetTo() const { return GetFullOrCompact("To", 't'); }
    bool SetTo(const PString & value) { return SetField("To", value, 't'); }

    PString GetVia() const { return GetFullOrCompact("Via", 'v'); }
    bool SetVia(const PString & value) { return SetField("Via", value, 'v'); }
    // One element per Via line (a message without Via gives one empty
    // element); comma-separated values on one line stay one element.
    PStringList GetViaList() const;
    // Elements joined by LF: printed as one "Via" line each.
    bool SetViaList(const PStringList & vias);
    // The Via lines joined by LF, as GetVia gives them; false for a CR.
    bool SetViaLines(const PString & lines);
    // The first Via line, and the value with that line replaced: what a
    // request's handling needs without splitting the whole list.
    PString GetTopVia() const;
    bool SetTopVia(const PString & top);

    PString GetReferTo() const { return GetFullOrCompact("Refer-To", 'r'); }
    bool SetReferTo(const PString & value) { return SetField("Refer-To", value, 'r'); }
    bool SetReferredBy(const PString & value) { return SetField("Referred-By", value, 'b'); }

    PString GetCSeq() const { return GetValueOr("CSeq"); }
    DWORD GetCSeqNumber() const { return GetCSeq().AsUnsigned(); }
    bool SetCSeq(const PString & value) { return SetField("CSeq", value); }

    // The bracketed entries, left to right; the scan stops at an entry
    // shorter than five characters or a "<" without ">".
    PStringList GetRoute() const { return GetRouteList("Route"); }
    bool SetRoute(const PStringList & route) { return SetRouteList("Route", route); }
    PStringList GetRecordRoute() const { return GetRouteList("Record-Route"); }
    // Nothing is written for an empty list.
    bool SetRecordRoute(const PStringList & route);

    bool SetAccept(const PString & value) { return SetField("Accept", value); }
    bool SetAllow(const PString & value) { return SetField("Allow", value); }
    bool SetDate(const PString & value) { return SetField("Date", value); }
    bool SetDate(const PTime & time);
    bool SetDate() { return SetDate(PTime()); }

    DWORD GetExpires(DWORD defaultValue) const;
    bool SetExpires(DWORD seconds) { return SetField("Expires", PString(static_cast<unsigned>(seconds))); }
    bool SetMaxForwards(DWORD hops) { return SetField("Max-Forwards", PString(static_cast<unsigned>(hops))); }
    // 2147483647 when absent or empty.
    long GetMinExpires() const;

    PString GetEvent() const { return GetFullOrCompact("Event", 'o'); }
    bool SetEvent(const PString & value) { return SetField("Event", value, 'o'); }

    PString GetSubscriptionState() const { return GetValueOr("Subscription-State"); }
    bool SetSubscriptionState(const PString & value) { return SetField("Subscription-State", value); }

    PString GetUserAgent() const { return GetValueOr("User-Agent"); }
    bool SetUserAgent(const PString & value) { return SetField("User-Agent", value); }

    // Parameters (";name=value") of a header value, outside angle brackets
    // and quotes. A parameter's name is the whole token between ";" and "="
    // (or the next ";"), compared ignoring case; of several, the last counts.
    // The value runs to ";", blank or "," outside quotes and angle brackets
    // (a quoted string is read whole, quotes included); empty without "=".
    static PString GetFieldParameter(const PString & name, const PString & field);
    static bool HasFieldParameter(const PString & name, const PString & field);
    // Sets an existing parameter's value in place, or appends ";name=value";
    // the value set is the one read back.
    static void SetFieldParameter(const PString & name, PString & field, const PString & value);

    // A header that must occur once, when the message repeats it (its
    // values are then joined by LF).
    const char * FindRepeatedSingleHeader() const;

    // The full name of a compact one-letter name (either case), or null.
    static const char * GetFullName(char compactName);

    // The key for a header name spelled so. The names this layer reads and
    // writes have keys made once, which this copies: storing or finding
    // them makes no new text.
    static PCaselessString MakeKey(const char * name, PINDEX length);
    static PCaselessString MakeKey(const char * name);

  private:
    PStringList GetRouteList(const char * name) const;
    bool SetRouteList(const char * name, const PStringList & route);

    bool compactNames;
};
