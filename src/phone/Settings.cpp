/*
 * Backs the Settings singleton with one configuration store, opened by the constructor. The six
 * credentials go through a table that maps each Credential value to a section, a key and a
 * password flag. GetCredential loads a value into kept on first need, decrypting passwords and
 * rewriting old-form ones. SetCredential and SetRememberAccount write kept values back through
 * StoreCredential only while the account is remembered; credentialsLock guards kept and the nonce.
 * ExpandUrlTemplate gathers the credentials, addresses and a nonce digest into a placeholder table
 * for SubstitutePlaceholders.
 */
#include "phone/Settings.h"

#include "phone/UrlTemplate.h"

#include "pbase/core/thread/process.h"
#include "pbase/core/trace.h"

namespace {

// One store location of a credential. CredentialKeys is indexed by the Credential enum, so its
// rows must keep the enum's order.
struct CredentialKey
{
  const char * section;
  const char * key;
  // Marks values that pass through EncryptPassword on the way into the store and DecryptPassword
  // on the way out.
  bool isPassword;
};

// In the order SetRememberAccount writes them.
const CredentialKey CredentialKeys[] = {
  {Settings::SipSection, "SipRegistrarLogin", false},
  {Settings::SipSection, "SipRegistrarPassword", true},
  {Settings::SipSection, "SipProxyLogin", false},
  {Settings::SipSection, "SipProxyPassword", true},
  {Settings::WebSection, "Login", false},
  {Settings::WebSection, "Password", true},
};

PString ProgramDirectory()
{
  // Empty before the process object exists, so "{PROG_DIR}" then expands to nothing.
  return PProcess::IsInitialised() ? PString(PProcess::Current().GetFile().GetDirectory()) : PString();
}

} // namespace


Settings::Settings()
  : Singleton<Settings>("Settings")
  , config(new PConfig(PConfig::Application, "Varnel", "Quorbell"))
{
}


Settings::~Settings() = default;


bool Settings::GetRememberAccount() const
{
  // A missing key counts as remembered.
  return config->GetBoolean(MainSection, "RememberAccount", true);
}


bool Settings::SetRememberAccount(bool remember)
{
  // The lock is held across the whole loop, so no credential changes between writing the flag and
  // writing the values.
  PScopedLock lock(credentialsLock);
  config->SetBoolean(MainSection, "RememberAccount", remember);
  for (int which = 0; which < CredentialCount; ++which) {
    if (remember)
      StoreCredential(Credential(which));
    else
      config->SetString(CredentialKeys[which].section, CredentialKeys[which].key, PString());
  }
  return true;
}


PString Settings::GetCredential(Credential which, const PString & dflt)
{
  PScopedLock lock(credentialsLock);
  // A reference into kept. An empty value means not yet loaded, so a credential whose value really
  // is empty is read from the store again on every call.
  PString & value = kept[which];
  if (!value.IsEmpty())
    return value;

  const CredentialKey & key = CredentialKeys[which];
  PString stored = config->GetString(key.section, key.key, dflt);
  if (!key.isPassword) {
    value = stored;
    return value;
  }

  // Decrypted with the key from GetPasswordKey, the stored key or its built-in default.
  value = DecryptPassword(stored, GetPasswordKey());
  // A password of an earlier version's store moves to the protected form.
  if (!value.IsEmpty() && IsLegacyPasswordForm(stored) && config->HasKey(key.section, key.key) &&
      GetRememberAccount()) {
    StoreCredential(which);
    PTRACE(3, "Settings\tStored " << key.section << '/' << key.key << " again in protected form");
  }
  return value;
}


bool Settings::SetCredential(Credential which, const PString & value)
{
  PScopedLock lock(credentialsLock);
  // The value is kept for the process even when the account is not remembered; the store then gets
  // the empty text in its place.
  kept[which] = value;
  if (GetRememberAccount())
    StoreCredential(which);
  else
    config->SetString(CredentialKeys[which].section, CredentialKeys[which].key, PString());
  return true;
}


void Settings::StoreCredential(Credential which)
{
  const CredentialKey & key = CredentialKeys[which];
  // The caller holds credentialsLock, since kept is read here.
  config->SetString(key.section, key.key, key.isPassword ? EncryptPassword(kept[which]) : kept[which]);
}


// Each pair maps one public name to its Credential index.
PString Settings::GetSipRegistrarLogin(const PString & dflt) { return GetCredential(RegistrarLogin, dflt); }
bool Settings::SetSipRegistrarLogin(const PString & login) { return SetCredential(RegistrarLogin, login); }
PString Settings::GetSipRegistrarPassword(const PString & dflt) { return GetCredential(RegistrarPassword, dflt); }
bool Settings::SetSipRegistrarPassword(const PString & password) { return SetCredential(RegistrarPassword, password); }
PString Settings::GetSipProxyLogin(const PString & dflt) { return GetCredential(ProxyLogin, dflt); }
bool Settings::SetSipProxyLogin(const PString & login) { return SetCredential(ProxyLogin, login); }
PString Settings::GetSipProxyPassword(const PString & dflt) { return GetCredential(ProxyPassword, dflt); }
bool Settings::SetSipProxyPassword(const PString & password) { return SetCredential(ProxyPassword, password); }
PString Settings::GetWebLogin(const PString & dflt) { return GetCredential(WebLogin, dflt); }
bool Settings::SetWebLogin(const PString & login) { return SetCredential(WebLogin, login); }
PString Settings::GetWebPassword(const PString & dflt) { return GetCredential(WebPassword, dflt); }
bool Settings::SetWebPassword(const PString & password) { return SetCredential(WebPassword, password); }


PString Settings::GetAccount(const PString & dflt)
{
  return GetSipRegistrarLogin(dflt);
}


bool Settings::SetAccount(const PString & login)
{
  // Both setters write the store on their own; their results are always true and are not checked.
  SetSipRegistrarLogin(login);
  SetSipProxyLogin(login);
  return true;
}


PString Settings::GetAccountPassword(const PString & dflt)
{
  return GetSipRegistrarPassword(dflt);
}


bool Settings::SetAccountPassword(const PString & password)
{
  SetSipRegistrarPassword(password);
  SetSipProxyPassword(password);
  return true;
}


PString Settings::GetNonce() const
{
  PScopedLock lock(credentialsLock);
  return nonce;
}


void Settings::SetNonce(const PString & newNonce)
{
  PScopedLock lock(credentialsLock);
  nonce = newNonce;
}


PString Settings::GetServerAddress(const char * key) const
{
  // A missing key, through the default, and an empty stored value both end in the built-in
  // address.
  PString address = config->GetString(SipSection, key, DefaultSipServerAddress);
  return address.IsEmpty() ? PString(DefaultSipServerAddress) : address;
}


PString Settings::GetSipRegistrarAddress(const PString &) const
{
  return GetServerAddress("SipRegistrarAddress");
}


PString Settings::GetSipProxyAddress(const PString &) const
{
  return GetServerAddress("SipProxyAddress");
}


PString Settings::ExpandUrlTemplate(const PString & urlTemplate)
{
  // An empty template returns early, without loading any credential.
  if (urlTemplate.IsEmpty())
    return PString();

  // Every value is taken at every call, as the credential getters may first
  // have to load them from the store.
  const PString login = GetSipRegistrarLogin();
  const PString password = GetSipRegistrarPassword();
  const PString proxyLogin = GetSipProxyLogin();
  const PString proxyPassword = GetSipProxyPassword();
  const PString webLogin = GetWebLogin();
  const PString webPassword = GetWebPassword();
  // The nonce-bound digest ends with a digest of the time, to the second.
  const PString nonceDigest =
      Md5Hex(password + "~q~" + GetNonce()) + Md5Hex(PTime().AsString(PTime::RFC1123, PTime::Local));

  // Each row pairs a placeholder with its value. The count passed on is taken from the array size,
  // so a new row needs no other change. The nonce digest joins two MD5 hex texts, the second from
  // the current time, so two expansions a second apart differ.
  const UrlPlaceholder placeholders[] = {
    {"{PROG_DIR}", ProgramDirectory()},
    {"{SERVER}", GetSipRegistrarAddress()},
    {"{PROXY}", GetSipProxyAddress()},
    {"{ACCOUNT}", PercentEncode(login)},
    {"{LOGIN}", PercentEncode(login)},
    {"{PASSWORD}", PercentEncode(password)},
    {"{PASSWORD_MD5}", Md5Hex(password)},
    {"{PROXY_ACCOUNT}", PercentEncode(proxyLogin)},
    {"{PROXY_LOGIN}", PercentEncode(proxyLogin)},
    {"{PROXY_PASSWORD}", PercentEncode(proxyPassword)},
    {"{PROXY_PASSWORD_MD5}", Md5Hex(proxyPassword)},
    {"{WEB_ACOUNT}", PercentEncode(webLogin)},
    {"{WEB_LOGIN}", PercentEncode(webLogin)},
    {"{WEB_PASSWORD}", PercentEncode(webPassword)},
    {"{PASSWORD_MD5_NONCE}", nonceDigest},
  };
  return SubstitutePlaceholders(urlTemplate, placeholders, sizeof(placeholders) / sizeof(placeholders[0]));
}


PString Settings::GetBalanceServer(const PString & dflt)
{
  // dflt is a template, not a result. It is expanded like a stored value, and an empty expansion
  // falls back to the registrar address.
  PString servers = ExpandUrlTemplate(config->GetString(MainSection, "BalanceServer", dflt));
  return servers.IsEmpty() ? GetSipRegistrarAddress() : servers;
}
