// SIP addresses: a URL with the display name of a name-addr text
// ("Bob <sip:bob@host>"), printed back in the bracketed header form.
#pragma once

#include "pbase/network/url.h"
#include "tel/transports/TransportAddress.h"

class SIPURL : public PURL
{
  PCLASSINFO(SIPURL, PURL)

  public:
    SIPURL() { }
    SIPURL(const char * text, const char * defaultScheme = nullptr);
    SIPURL(const PString & text, const char * defaultScheme = nullptr);

    // "sip:name@ip:port;transport=udp|tcp" from the address; a name that is
    // a "sip:" URL already is taken as it is. A port of 0 keeps the
    // address's own; an unreadable address leaves the URL empty.
    SIPURL(const PString & name, const TelTransportAddress & address, WORD port);

    // Reads a name-addr or a bare URL; null scheme means "sip". A URL of
    // another scheme is dropped (the URL is what an empty text parses to).
    bool Parse(const char * text, const char * defaultScheme = nullptr) override;

    // The display name as a quoted string (quotes and backslashes escaped)
    // before "<url>", or "<url>" alone.
    PString AsQuotedString() const;

    // The display name, or "user@host:port" without scheme and parameters.
    PString GetUserHost() const;

    // "transport$host:port" (udp when no transport; maddr before the host).
    TelTransportAddress GetHostAddress() const;

    // Drops the "tag" parameter and every query variable.
    void AdjustForRequestURI();

    // A line break of a display name, with the blanks around it, is held
    // (and printed) as one blank.
    const PString & GetDisplayName() const { return displayName; }
    void SetDisplayName(const PString & name);

  private:
    PString displayName;
};

// The text of a quoted string: quotes and backslashes become quoted-pairs.
PString SIPQuoteString(const PString & text);

// Reads the quoted string that starts at text[start] (a double quote): the
// unescaped content, and the position just past the closing quote in *end.
// False when the string is not closed.
bool SIPUnquoteString(const PString & text, PINDEX start, PString & content, PINDEX * end = nullptr);
