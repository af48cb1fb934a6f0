// URL schemes: the objects that parse and print the URLs of one scheme,
// found by scheme name in PURLSchemeFactory.
#pragma once

#include "pbase/core/factory.h"
#include "pbase/network/url.h"

class PURLScheme : public PObject
{
  PCLASSINFO(PURLScheme, PObject)

  public:
    virtual PString GetName() const = 0;

    // Fills the URL from the text that follows the scheme name and ":".
    virtual bool Parse(const PString & text, PURL & url) const = 0;

    virtual PString AsString(PURL::UrlFormat format, const PURL & url) const = 0;
};

// Every worker is a singleton: all URLs of a scheme share one scheme object,
// which nobody deletes.
typedef PFactory<PURLScheme> PURLSchemeFactory;


// A scheme described by its name, syntax flags and default port, which steer
// PURL::LegacyParse and PURL::LegacyAsString.
class PURLLegacyScheme : public PURLScheme
{
  public:
    PURLLegacyScheme(const char * name,
                     bool hasUsername,
                     bool hasPassword,
                     bool hasHostPort,
                     bool userWhenNoAt,
                     bool defaultToLocalHost,
                     bool hasQuery,
                     bool hasParameters,
                     bool hasFragment,
                     bool hasPath,
                     bool relativeImpliesScheme,
                     WORD defaultPort);

    PString GetName() const override { return schemeName; }
    bool Parse(const PString & text, PURL & url) const override;
    PString AsString(PURL::UrlFormat format, const PURL & url) const override;

    // Registers the built-in schemes once (a later call does nothing); runs
    // during static initialisation and before every scheme lookup of PURL,
    // so the schemes are there whenever a URL is parsed.
    static void RegisterBuiltIns();

    // Whether the character ends the host part: "/", "?", ";" and "#" for
    // a scheme with a path, query, parameters and fragment respectively.
    bool EndsHostPart(char c) const
    {
      return (hasPath && c == '/') || (hasQuery && c == '?') || (hasParameters && c == ';') ||
             (hasFragment && c == '#');
    }

    const PString schemeName;
    const bool hasUsername;            // a user name may come before "@"
    const bool hasPassword;            // a ":" before the "@" starts a password
    const bool hasHostPort;            // there is a host part
    const bool userWhenNoAt;           // a host part without "@" is a user name
    const bool defaultToLocalHost;     // an empty host becomes this machine's name
    const bool hasQuery;               // "?" starts query variables
    const bool hasParameters;          // ";" starts parameters
    const bool hasFragment;            // "#" starts a fragment
    const bool hasPath;                // the rest is split at "/" into segments
    const bool relativeImpliesScheme;  // a relative URL prints no "scheme:"
    const WORD defaultPort;            // 0 for schemes without ports
};


// One class per built-in scheme, each fixing its syntax.
#define PURL_LEGACY_SCHEME(name, user, pass, hostPort, userNoAt, localHost, query, params, frag, path, relScheme, port) \
  class PURLLegacyScheme_##name : public PURLLegacyScheme \
  { \
    public: \
      PURLLegacyScheme_##name() \
        : PURLLegacyScheme(#name, user, pass, hostPort, userNoAt, localHost, query, params, frag, path, relScheme, port) { } \
  };

//                 scheme    user   pass   host   no @   local  query  param  frag   path   rel    port
PURL_LEGACY_SCHEME(http,     true,  true,  true,  false, true,  true,  true,  true,  true,  true,  80)
PURL_LEGACY_SCHEME(file,     false, false, true,  false, true,  false, false, false, true,  false, 0)
PURL_LEGACY_SCHEME(https,    false, false, true,  false, true,  true,  true,  true,  true,  true,  443)
PURL_LEGACY_SCHEME(gopher,   false, false, true,  false, true,  false, false, false, true,  false, 70)
PURL_LEGACY_SCHEME(wais,     false, false, true,  false, false, false, false, false, true,  false, 210)
PURL_LEGACY_SCHEME(nntp,     false, false, true,  false, true,  false, false, false, true,  false, 119)
PURL_LEGACY_SCHEME(prospero, false, false, true,  false, true,  false, false, false, true,  false, 1525)
PURL_LEGACY_SCHEME(rtsp,     false, false, true,  false, true,  true,  false, false, true,  false, 554)
PURL_LEGACY_SCHEME(rtspu,    false, false, true,  false, true,  false, false, false, true,  false, 554)
PURL_LEGACY_SCHEME(ftp,      true,  true,  true,  false, true,  false, false, false, true,  false, 21)
PURL_LEGACY_SCHEME(telnet,   true,  true,  true,  false, true,  false, false, false, false, false, 23)
PURL_LEGACY_SCHEME(mailto,   false, false, false, false, true,  true,  false, false, false, false, 0)
PURL_LEGACY_SCHEME(news,     false, false, false, false, true,  false, false, false, false, false, 0)
PURL_LEGACY_SCHEME(h323,     true,  false, true,  true,  false, false, true,  false, false, false, 1720)
PURL_LEGACY_SCHEME(h323s,    true,  false, true,  true,  false, false, true,  false, false, false, 1300)
PURL_LEGACY_SCHEME(sip,      true,  true,  true,  false, false, false, true,  false, false, false, 5060)
PURL_LEGACY_SCHEME(sips,     true,  true,  true,  false, false, false, true,  false, false, false, 5061)
PURL_LEGACY_SCHEME(tel,      false, false, false, true,  false, false, true,  false, false, false, 0)
PURL_LEGACY_SCHEME(fax,      false, false, false, true,  false, false, true,  false, false, false, 0)
PURL_LEGACY_SCHEME(callto,   false, false, false, true,  false, false, true,  false, false, false, 0)

#undef PURL_LEGACY_SCHEME
