/*
 * Gives the table-driven scheme objects their constructor, and a parse and print that hand
 * straight back to PURL::LegacyParse and PURL::LegacyAsString with the scheme itself as the syntax
 * table. Also registers the twenty built-in schemes with PURLSchemeFactory through one aggregate
 * of workers. That aggregate is a function-local static built on the first call of
 * RegisterBuiltIns. A namespace-scope object makes that call during static initialisation, and
 * PURL makes it before lookups, so the schemes exist whichever static object is built first.
 */
#include "pbase/network/urlschemes.h"

// Each flag is copied unchanged into a const member; all behaviour of a scheme comes from how
// LegacyParse and LegacyAsString read these flags and the default port.
PURLLegacyScheme::PURLLegacyScheme(const char * name,
                                   bool hasUsername_,
                                   bool hasPassword_,
                                   bool hasHostPort_,
                                   bool userWhenNoAt_,
                                   bool defaultToLocalHost_,
                                   bool hasQuery_,
                                   bool hasParameters_,
                                   bool hasFragment_,
                                   bool hasPath_,
                                   bool relativeImpliesScheme_,
                                   WORD defaultPort_)
  : schemeName(name)
  , hasUsername(hasUsername_)
  , hasPassword(hasPassword_)
  , hasHostPort(hasHostPort_)
  , userWhenNoAt(userWhenNoAt_)
  , defaultToLocalHost(defaultToLocalHost_)
  , hasQuery(hasQuery_)
  , hasParameters(hasParameters_)
  , hasFragment(hasFragment_)
  , hasPath(hasPath_)
  , relativeImpliesScheme(relativeImpliesScheme_)
  , defaultPort(defaultPort_)
{
}

bool PURLLegacyScheme::Parse(const PString & text, PURL & url) const
{
  // The scheme passes itself, so the parser reads this scheme's flags while filling the URL's
  // parts.
  return url.LegacyParse(text, *this);
}

PString PURLLegacyScheme::AsString(PURL::UrlFormat format, const PURL & url) const
{
  return url.LegacyAsString(format, *this);
}

namespace {

// Fixes the factory worker's second argument to true for every built-in scheme, so no registration
// below can differ in it.
template <class Scheme>
struct SchemeWorker : PURLSchemeFactory::Worker<Scheme>
{
  explicit SchemeWorker(const char * name) : PURLSchemeFactory::Worker<Scheme>(name, true) { }
};

// Members are built, and so registered, in this order; the first
// registration of a name wins.
struct BuiltInSchemeWorkers
{
  // http is built, and so registered, first of all the schemes here.
  SchemeWorker<PURLLegacyScheme_http> http{"http"};
  SchemeWorker<PURLLegacyScheme_file> file{"file"};
  SchemeWorker<PURLLegacyScheme_https> https{"https"};
  SchemeWorker<PURLLegacyScheme_gopher> gopher{"gopher"};
  SchemeWorker<PURLLegacyScheme_wais> wais{"wais"};
  SchemeWorker<PURLLegacyScheme_nntp> nntp{"nntp"};
  SchemeWorker<PURLLegacyScheme_prospero> prospero{"prospero"};
  SchemeWorker<PURLLegacyScheme_rtsp> rtsp{"rtsp"};
  SchemeWorker<PURLLegacyScheme_rtspu> rtspu{"rtspu"};
  SchemeWorker<PURLLegacyScheme_ftp> ftp{"ftp"};
  SchemeWorker<PURLLegacyScheme_telnet> telnet{"telnet"};
  SchemeWorker<PURLLegacyScheme_mailto> mailto{"mailto"};
  SchemeWorker<PURLLegacyScheme_news> news{"news"};
  SchemeWorker<PURLLegacyScheme_h323> h323{"h323"};
  SchemeWorker<PURLLegacyScheme_h323s> h323s{"h323s"};
  SchemeWorker<PURLLegacyScheme_sip> sip{"sip"};
  SchemeWorker<PURLLegacyScheme_sips> sips{"sips"};
  SchemeWorker<PURLLegacyScheme_tel> tel{"tel"};
  SchemeWorker<PURLLegacyScheme_fax> fax{"fax"};
  SchemeWorker<PURLLegacyScheme_callto> callto{"callto"};
};

// Registers the schemes while the program's static objects are built.
const struct StartupRegistration
{
  // Runs during static initialisation; a later call from PURL then finds the workers already built
  // and does nothing.
  StartupRegistration() { PURLLegacyScheme::RegisterBuiltIns(); }
} startupRegistration;

} // namespace

// A function-local static, so the workers exist after the first call whichever caller comes first,
// this file's static object or a lookup made during another file's static initialisation.
void PURLLegacyScheme::RegisterBuiltIns()
{
  // Built on first call (thread-safe) and destroyed at process exit, when
  // each worker takes itself out of the factory.
  static BuiltInSchemeWorkers workers;
}
