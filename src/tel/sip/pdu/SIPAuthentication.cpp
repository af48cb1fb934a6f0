/*
 * Parses a Digest challenge and writes the matching credentials header onto requests. Parse reads
 * the text after the scheme word through SIPAuthParams and keeps the realm, nonce, opaque value
 * and qop options. When qop is offered, it also makes a client nonce from the platform's random
 * source. Authorise then hashes the account, method, URI and, for auth-int, the body into the
 * response. Parse must succeed before Authorise, and each Authorise under qop uses the next nonce
 * count.
 */
#include "tel/sip/pdu/SIPAuthentication.h"

#include "pbase/core/platform.h"
#include "pbase/core/thread/sync.h"
#include "pbase/core/trace.h"
#include "tel/sip/pdu/SIP_PDU.h"

#include <wincrypt.h>

namespace {

// Indexed by Algorithm, so Authorise writes the name of the algorithm Parse accepted.
const char * const AlgorithmNames[SIPAuthentication::NumAlgorithms] = {"MD5"};

// A name ends at blanks, commas, an equals sign or a quote; '\0' also ends it.
bool IsTokenSeparator(char c)
{
  return c == ' ' || c == '\t' || c == ',' || c == '=' || c == '"' || c == '\0';
}

PMessageDigest5::Code MD5(const PString & text)
{
  PMessageDigest5 digest;
  digest.Process(text);
  PMessageDigest5::Code code;
  digest.Complete(code);
  return code;
}

// The platform's cryptographic source, opened once for the process (opening
// it is slow): a client nonce must not be guessable from earlier ones.
class CryptoRandom
{
  public:
    CryptoRandom()
    {
      // On failure the handle stays 0, and every later Generate returns false.
      if (!CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
        provider = 0;
    }
    ~CryptoRandom()
    {
      if (provider != 0)
        CryptReleaseContext(provider, 0);
    }
    CryptoRandom(const CryptoRandom &) = delete;
    CryptoRandom & operator=(const CryptoRandom &) = delete;

    bool Generate(BYTE * buffer, DWORD length)
    {
      // The one static source is shared by all threads, so calls on its handle are serialised.
      PScopedLock guard(mutex);
      return provider != 0 && CryptGenRandom(provider, length, buffer) != FALSE;
    }

  private:
    HCRYPTPROV provider = 0;
    PCriticalSection mutex;
};

PString MakeClientNonce()
{
  BYTE bytes[16];
  // A function-local static, built on the first call only.
  static CryptoRandom source;
  if (!source.Generate(bytes, sizeof(bytes))) {
    PTRACE(1, "SIP\tNo cryptographic random source for the client nonce");
    // The client nonce then stays empty.
    return PString();
  }
  PMessageDigest5::Code code;
  // The 16 random bytes are placed in a digest code only so that DigestToHex prints them as 32 hex
  // digits.
  memcpy(&code, bytes, sizeof(bytes));
  return DigestToHex(code);
}

} // namespace

PString DigestToHex(const PMessageDigest5::Code & digest)
{
  static const char hex[] = "0123456789abcdef";
  const BYTE * bytes = reinterpret_cast<const BYTE *>(digest.value);
  char text[33];
  for (int i = 0; i < 16; ++i) {
    // High nibble first: byte 0x3a gives "3a".
    text[2 * i] = hex[bytes[i] >> 4];
    text[2 * i + 1] = hex[bytes[i] & 15];
  }
  text[32] = '\0';
  return text;
}

// ------------------------------------------------------------ SIPAuthParams

SIPAuthParams::SIPAuthParams(const PString & text)
{
  // For example, realm="a,b", nonce=xyz gives realm "a,b" and nonce "xyz"; the comma inside quotes
  // does not split.
  const PINDEX length = text.GetLength();
  PINDEX i = 0;
  while (i < length) {
    while (i < length && (text[i] == ' ' || text[i] == '\t' || text[i] == ','))
      ++i;
    const PINDEX nameStart = i;
    while (i < length && !IsTokenSeparator(text[i]))
      ++i;
    const PString name = text.Mid(nameStart, i - nameStart).ToLower();
    while (i < length && (text[i] == ' ' || text[i] == '\t'))
      ++i;
    // A bare word such as "stale" with no '=' is skipped, together with anything up to the next
    // comma.
    if (name.IsEmpty() || text[i] != '=') {
      // Not an auth-param: skip to the next comma outside quotes.
      while (i < length && text[i] != ',') {
        if (text[i] == '"') {
          PString ignored;
          PINDEX end = length;
          // Skipping the whole quoted string keeps a comma inside it from ending the skip.
          SIPUnquoteString(text, i, ignored, &end);
          i = end;
        }
        else
          ++i;
      }
      continue;
    }
    ++i;
    while (i < length && (text[i] == ' ' || text[i] == '\t'))
      ++i;

    PString value;
    if (text[i] == '"') {
      PINDEX end = length;
      if (!SIPUnquoteString(text, i, value, &end))
        value = text.Mid(i + 1);   // unclosed: the rest is all it can be
      i = end;
    }
    else {
      const PINDEX valueStart = i;
      while (i < length && text[i] != ',' && text[i] != ' ' && text[i] != '\t')
        ++i;
      value = text.Mid(valueStart, i - valueStart);
    }
    // The first occurrence is kept: nonce=a, nonce=b gives "a".
    if (!params.Contains(name))
      params.SetAt(name, value);
  }
}

PString SIPAuthParams::Get(const char * name) const
{
  // Names are stored lower-cased, so "Realm" and "realm" find the same value.
  return params.GetValueOr(PString(name).ToLower());
}

bool SIPAuthParams::Has(const char * name) const
{
  return params.Contains(PString(name).ToLower());
}

// ------------------------------------------------------------ SIPAuthentication

SIPAuthentication::SIPAuthentication(const PString & user, const PString & pass)
  : isProxy(false)
  , username(user)
  , password(pass)
  , algorithm(NumAlgorithms)
  , qopAuth(false)
  , qopAuthInt(false)
  , nonceCount(0)
{
}

// Written by hand because std::atomic cannot be copy-assigned; the count is copied through load().
SIPAuthentication & SIPAuthentication::operator=(const SIPAuthentication & other)
{
  if (this == &other)
    return *this;
  isProxy = other.isProxy;
  realm = other.realm;
  username = other.username;
  password = other.password;
  nonce = other.nonce;
  algorithm = other.algorithm;
  opaque = other.opaque;
  qopAuth = other.qopAuth;
  qopAuthInt = other.qopAuthInt;
  cnonce = other.cnonce;
  nonceCount = other.nonceCount.load();
  return *this;
}

bool SIPAuthentication::Parse(const PCaselessString & challenge, bool proxy)
{
  // Everything is cleared first, so a rejected challenge leaves no state from an earlier one. A
  // count of 1 makes the first nc "00000001".
  realm.MakeEmpty();
  nonce.MakeEmpty();
  opaque.MakeEmpty();
  cnonce.MakeEmpty();
  algorithm = NumAlgorithms;
  qopAuth = false;
  qopAuthInt = false;
  nonceCount = 1;

  const PString text = challenge.Trim();
  // The scheme word must stand alone: "Digest realm=..." passes, "Digestx" does not, and a bare
  // "Digest" ends with '\0'.
  if (PCaselessString(text.Left(6)) != "digest" || !(text[6] == ' ' || text[6] == '\t' || text[6] == '\0')) {
    PTRACE(1, "SIP\tUnknown authentication type");
    return false;
  }
  const SIPAuthParams params(text.Mid(6));

  const PCaselessString algorithmName = params.Get("algorithm");
  // A challenge with no algorithm parameter counts as MD5.
  if (!algorithmName.IsEmpty() && algorithmName != "md5") {
    PTRACE(1, "SIP\tUnknown authentication algorithm");
    return false;
  }
  algorithm = AlgorithmMD5;

  realm = params.Get("realm");
  if (realm.IsEmpty()) {
    PTRACE(1, "SIP\tNo realm in authentication");
    return false;
  }
  nonce = params.Get("nonce");
  if (nonce.IsEmpty()) {
    PTRACE(1, "SIP\tNo nonce in authentication");
    return false;
  }
  opaque = params.Get("opaque");
  if (!opaque.IsEmpty())
    PTRACE(1, "SIP\tAuthentication contains opaque data");

  const PString qop = params.Get("qop");
  if (!qop.IsEmpty()) {
    PTRACE(1, "SIP\tAuthentication contains qop " << qop);
    // qop="auth,auth-int" sets both flags; other tokens are ignored.
    const PStringArray options = qop.Split(",", true);
    for (PINDEX i = 0; i < options.GetSize(); ++i) {
      if (options[i] == "auth")
        qopAuth = true;
      else if (options[i] == "auth-int")
        qopAuthInt = true;
    }
    // A fresh client nonce for each challenge, made only when qop is offered.
    cnonce = MakeClientNonce();
  }

  isProxy = proxy;
  return true;
}

bool SIPAuthentication::IsValid() const
{
  return !username.IsEmpty() && !nonce.IsEmpty() && algorithm == AlgorithmMD5;
}

void SIPAuthentication::Reset()
{
  realm.MakeEmpty();
  username.MakeEmpty();
  password.MakeEmpty();
  nonce.MakeEmpty();
  opaque.MakeEmpty();
  algorithm = NumAlgorithms;
}

bool SIPAuthentication::Authorise(SIP_PDU & pdu)
{
  if (!IsValid()) {
    PTRACE(2, "SIP\tNo authentication information present");
    return false;
  }
  PTRACE(2, "SIP\tAdding authentication information");

  // URI parameters are cut: "sip:a@b;transport=tcp" becomes "sip:a@b". With no ';', Find gives
  // PMaxIndex and Left keeps the whole URI.
  PString uri = pdu.GetURI().AsString();
  uri = uri.Left(uri.Find(';'));

  const PString ha1 = DigestToHex(MD5(username + ":" + realm + ":" + password));
  PString a2 = PString(SIP_PDU::GetMethodName(pdu.GetMethod())) + ":" + uri;
  // With auth-int, A2 also carries the hash of the body.
  if (qopAuthInt) {
    // The body that will be sent: an attached description is the body.
    const PString body = pdu.GetSDP() != nullptr ? pdu.GetSDP()->Encode() : pdu.GetEntityBody();
    a2 += ":" + DigestToHex(MD5(body));
  }
  const PString ha2 = DigestToHex(MD5(a2));

  PString header = "Digest username=" + SIPQuoteString(username) + ", realm=" + SIPQuoteString(realm) +
                   ", nonce=" + SIPQuoteString(nonce) + ", uri=" + SIPQuoteString(uri) +
                   ", algorithm=" + AlgorithmNames[algorithm];

  if (qopAuth || qopAuthInt) {
    // fetch_add returns the old count and advances it, so concurrent requests get distinct counts:
    // "00000001", then "00000002".
    const PString nc(PString::Printf, "%08x", static_cast<unsigned>(nonceCount.fetch_add(1)));
    // When both are offered, auth-int is used.
    const char * qop = qopAuthInt ? "auth-int" : "auth";
    const PString response = DigestToHex(MD5(ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":" + qop + ":" + ha2));
    header += ", response=" + SIPQuoteString(response) + ", cnonce=" + SIPQuoteString(cnonce) + ", nc=" + nc +
              ", qop=" + qop;
  }
  else {
    // Without qop, the response hashes only HA1, the nonce and HA2, with no nc or cnonce.
    const PString response = DigestToHex(MD5(ha1 + ":" + nonce + ":" + ha2));
    header += ", response=" + SIPQuoteString(response);
  }
  if (!opaque.IsEmpty())
    header += ", opaque=" + SIPQuoteString(opaque);

  // A value with a line end would break the header block: refuse it.
  if (header.FindOneOf("\r\n") != PMaxIndex) {
    PTRACE(1, "SIP\tRefused credentials holding a line end");
    return false;
  }
  // The proxy flag stored by Parse chooses the header name.
  pdu.GetMIME().SetAt(isProxy ? "Proxy-Authorization" : "Authorization", header);
  return true;
}
