// Addresses of the provider's web services as the refresh threads read them
// from the settings: server entries, full addresses, and the parts of them
// that decide whether a request may be sent at all.
#pragma once

#include <string>
#include <vector>

#include "pbase/core/platform.h"
#include <wininet.h>

struct WebAddress
{
  std::string host;
  INTERNET_PORT port = 0;
  bool secure = false;
  // The object path with its query; empty for a bare server entry.
  std::string path;
};

// A ';'-separated server list: leading separators are skipped, a run of
// them counts as one, and the text after the last one is always an entry.
std::vector<std::string> SplitServerList(const std::string & list);

// A balance server entry: host with an optional scheme and ":port". Port 443
// makes the request secure, as "https://" does.
WebAddress ParseServerEntry(const std::string & entry);

// A full address "scheme://host[:port]/path?query". Only the "https" scheme
// makes it secure; an address without a path after the host has no host.
WebAddress ParseUrl(const std::string & url);

// Whether a stored address template carries a password in the clear or as
// an MD5 hash; the nonce-bound digest does not count.
bool HasPasswordPlaceholder(const std::string & urlTemplate);

// The dialled number for "{NUMBER}": percent-encoded when it is made of
// digits, '*', '#' and '+' only; empty otherwise (no request then).
std::string EncodeDialNumber(const std::string & number);

// RFC 4648 Base64 of the low 8 bits of each character.
std::wstring Base64Encode(const std::wstring & text);

// Text of the ANSI code page as wide characters.
std::wstring Widen(const std::string & text);
