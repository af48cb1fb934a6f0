// Digest authentication (RFC 2617, MD5) of one account towards one realm:
// reads a WWW-Authenticate or Proxy-Authenticate challenge and adds the
// matching Authorization or Proxy-Authorization header to requests.
#pragma once

#include "pbase/core/collections/strdict.h"
#include "pbase/core/cypher.h"
#include "pbase/core/string/pstring.h"

#include <atomic>

class SIP_PDU;

class SIPAuthentication : public PObject
{
  PCLASSINFO(SIPAuthentication, PObject)

  public:
    enum Algorithm { AlgorithmMD5, NumAlgorithms };

    SIPAuthentication(const PString & userName, const PString & password);
    // Account, challenge and nonce count.
    SIPAuthentication & operator=(const SIPAuthentication & other);

    // Reads a challenge; true when it can be answered. The proxy flag
    // chooses the header Authorise writes.
    bool Parse(const PCaselessString & challenge, bool proxy);

    // A user name, a nonce and MD5.
    bool IsValid() const;

    // Forgets account and challenge; the qop state stays.
    void Reset();

    // Adds the credentials header to the request; false when not valid.
    bool Authorise(SIP_PDU & pdu);

    void SetUserName(const PString & name) { username = name; }
    void SetPassword(const PString & text) { password = text; }
    void SetRealm(const PString & name) { realm = name; }
    const PString & GetUserName() const { return username; }
    const PString & GetRealm() const { return realm; }
    const PString & GetNonce() const { return nonce; }
    const PString & GetOpaque() const { return opaque; }
    const PString & GetClientNonce() const { return cnonce; }
    bool IsProxy() const { return isProxy; }
    bool HasQopAuth() const { return qopAuth; }
    bool HasQopAuthInt() const { return qopAuthInt; }

  private:
    bool isProxy;
    PString realm;
    PString username;
    PString password;
    PString nonce;
    Algorithm algorithm;
    PString opaque;
    bool qopAuth;
    bool qopAuthInt;
    PString cnonce;
    std::atomic<int> nonceCount;
};

// The 32 lower-case hexadecimal digits of an MD5 digest, in byte order.
PString DigestToHex(const PMessageDigest5::Code & digest);

// The auth-params of a challenge or credentials value after its scheme word:
// name=token or name="quoted string" (escapes undone), separated by commas.
// A name is matched whole, ignoring case; the first occurrence counts.
class SIPAuthParams
{
  public:
    explicit SIPAuthParams(const PString & paramsText);

    PString Get(const char * name) const;
    bool Has(const char * name) const;

  private:
    PStringToString params;   // keys lower-cased
};
