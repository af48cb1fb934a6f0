// The phone's configuration: one process-wide object over the configuration
// store, with a getter and, for the keys a window writes, a setter per key.
//
// The store is the INI file named after the executable beside it whenever
// that file exists, else the registry under
// SOFTWARE\Quorbell\Varnel\CurrentVersion\<section>. A getter returns the
// stored value or its argument when the key is missing; the argument's
// default is the key's documented default, so callers that pass nothing all
// agree on it. Setters always answer true: a write the store refuses is lost.
//
// The account's six credentials (SIP registrar and proxy login and password,
// web login and password) are kept in memory for the life of the process and
// reach the store only while "RememberAccount" is true; passwords are stored
// only in protected form (PasswordProtection.h).
#pragma once

#include "phone/PasswordProtection.h"

#include "pbaseex/utils/singleton.h"

#include "pbase/core/config.h"
#include "pbase/core/thread/sync.h"

#include <memory>

// Accessor makers, used inside the class only.
#define SETTINGS_GET_TEXT(section, key, dflt) \
    PString Get##key(const PString & value = dflt) const { return config->GetString(section, #key, value); }
#define SETTINGS_GET_BOOL(section, key, dflt) \
    bool Get##key(bool value = dflt) const { return config->GetBoolean(section, #key, value); }
#define SETTINGS_GET_INT(section, key, dflt) \
    int Get##key(int value = dflt) const { return int(config->GetInteger(section, #key, value)); }
// For keys whose default the caller holds (the call manager's current value).
#define SETTINGS_GET_INT_FROM_CALLER(section, key) \
    int Get##key(int value) const { return int(config->GetInteger(section, #key, value)); }
#define SETTINGS_SET_TEXT(section, key) \
    bool Set##key(const PString & value) { config->SetString(section, #key, value); return true; }
#define SETTINGS_SET_BOOL(section, key) \
    bool Set##key(bool value) { config->SetBoolean(section, #key, value); return true; }
#define SETTINGS_SET_INT(section, key) \
    bool Set##key(int value) { config->SetInteger(section, #key, value); return true; }
// A web-service address of section "Main", its placeholders filled.
#define SETTINGS_GET_URL(key) \
    PString Get##key(const PString & value = PString()) { return ExpandUrlTemplate(config->GetString(MainSection, #key, value)); }

class Settings : public Singleton<Settings>
{
  public:
    static constexpr char MainSection[] = "Main";
    static constexpr char SipSection[] = "SIP";
    static constexpr char AudioSection[] = "Audio";
    static constexpr char CodecsSection[] = "Codecs";
    static constexpr char TraceSection[] = "Trace";
    static constexpr char WebSection[] = "Web";

    // Host names under the reserved "invalid" domain: a phone that was never
    // configured reaches no real host.
    static constexpr char DefaultSipServerAddress[] = "sip.varnel.invalid";
    static constexpr char DefaultContactUrl[] = "www.varnel.invalid";
    static constexpr char DefaultTunnelHost[] = "tunnel.varnel.invalid";
    static constexpr char DefaultStunServers[] =
        "stun1.varnel.invalid;stun2.varnel.invalid;stun3.varnel.invalid;stun4.varnel.invalid";

    // Opens the store at the application's location. Use Instance(); a
    // second object while one exists throws "Duplicate instances".
    Settings();
    ~Settings() override;

    Settings(const Settings &) = delete;
    Settings & operator=(const Settings &) = delete;

    // Account credentials --------------------------------------------------

    // Whether the credentials are stored; true when never set.
    bool GetRememberAccount() const;
    // Writes the flag, then the six kept credentials when true, or empty
    // texts in their place when false (the process keeps using them).
    bool SetRememberAccount(bool remember);

    // A getter loads the kept value from the store (or the default) while it
    // is empty; after that the store is not read again. A setter keeps the
    // value and writes it, or the empty text when the account is not to be
    // remembered.
    PString GetSipRegistrarLogin(const PString & dflt = PString());
    bool SetSipRegistrarLogin(const PString & login);
    PString GetSipRegistrarPassword(const PString & dflt = PString());
    bool SetSipRegistrarPassword(const PString & password);
    PString GetSipProxyLogin(const PString & dflt = PString());
    bool SetSipProxyLogin(const PString & login);
    PString GetSipProxyPassword(const PString & dflt = PString());
    bool SetSipProxyPassword(const PString & password);
    PString GetWebLogin(const PString & dflt = PString());
    bool SetWebLogin(const PString & login);
    PString GetWebPassword(const PString & dflt = PString());
    bool SetWebPassword(const PString & password);

    // The registrar login; setting it sets the proxy login too.
    PString GetAccount(const PString & dflt = PString());
    bool SetAccount(const PString & login);
    // The registrar password; setting it sets the proxy password too.
    PString GetAccountPassword(const PString & dflt = PString());
    bool SetAccountPassword(const PString & password);

    // The key under which stores of earlier versions enciphered passwords.
    SETTINGS_GET_TEXT(MainSection, PasswordKey, DefaultLegacyPasswordKey)

    // The last nonce of the provider's nonce service; never stored.
    PString GetNonce() const;
    void SetNonce(const PString & nonce);

    // Web-service addresses ------------------------------------------------

    // The template with its placeholders filled from the account, in one
    // pass: "{PROG_DIR}", "{SERVER}", "{PROXY}", "{ACCOUNT}", "{LOGIN}",
    // "{PASSWORD}", "{PASSWORD_MD5}", "{PROXY_ACCOUNT}", "{PROXY_LOGIN}",
    // "{PROXY_PASSWORD}", "{PROXY_PASSWORD_MD5}", "{WEB_ACOUNT}",
    // "{WEB_LOGIN}", "{WEB_PASSWORD}", "{PASSWORD_MD5_NONCE}". Logins and
    // passwords go in percent-encoded, everything else as it is. The result
    // may hold secrets: never trace it.
    PString ExpandUrlTemplate(const PString & urlTemplate);
    // A web-service address of section "Main" as stored, its placeholders
    // unfilled: shows what the template puts into the address.
    PString GetUrlTemplate(const char * key) const { return config->GetString(MainSection, key, PString()); }

    // The registrar and outbound proxy addresses ("SIP"/"SipRegistrarAddress"
    // and "SIP"/"SipProxyAddress"); a missing or empty value gives the
    // built-in address. The argument is not used: the address has one default.
    PString GetSipRegistrarAddress(const PString & unused = PString()) const;
    PString GetSipProxyAddress(const PString & unused = PString()) const;
    // The addresses are not chosen by the user: these change nothing.
    bool SetSipRegistrarAddress(const PString &) { return true; }
    bool SetSipProxyAddress(const PString &) { return true; }
    bool GetUseSipRegistrar(bool = true) const { return true; }
    bool GetUseSipProxy(bool = true) const { return true; }
    bool SetUseSipRegistrar(bool) { return true; }
    bool SetUseSipProxy(bool) { return true; }

    // The balance servers (";"-separated); the registrar address when the
    // expanded text is empty.
    PString GetBalanceServer(const PString & dflt = PString());
    SETTINGS_GET_URL(BalancePage)
    SETTINGS_GET_URL(RateUrl)
    SETTINGS_GET_URL(NonceUrl)
    SETTINGS_GET_URL(InfoUrl)
    SETTINGS_GET_URL(Info2Url)
    SETTINGS_GET_URL(Info3Url)
    SETTINGS_GET_URL(Info4Url)
    SETTINGS_GET_URL(Info5Url)
    SETTINGS_GET_URL(Info6Url)
    SETTINGS_GET_URL(Info7Url)
    SETTINGS_GET_URL(Info8Url)
    SETTINGS_GET_URL(Info9Url)
    SETTINGS_GET_URL(HelpUrl)
    SETTINGS_GET_URL(HistoryUrl)
    SETTINGS_GET_URL(EmbeddedFlashUrl)
    SETTINGS_GET_TEXT(MainSection, BalancePattern, PString())
    SETTINGS_GET_TEXT(MainSection, RatePattern, PString())
    SETTINGS_GET_TEXT(MainSection, NoncePattern, PString())
    // Names of the SIP headers that carry the balance, rate and credit time.
    SETTINGS_GET_TEXT(MainSection, BalanceSipHeader, PString())
    SETTINGS_GET_TEXT(MainSection, RateSipHeader, PString())
    SETTINGS_GET_TEXT(MainSection, CreditTimeSipHeader, PString())

    // Section "Main" -------------------------------------------------------

    SETTINGS_GET_TEXT(MainSection, AppName, "Varnel Phone")
    SETTINGS_GET_TEXT(MainSection, CompanyName, "Ostrik")
    SETTINGS_GET_TEXT(MainSection, ContactDetails, "Visit our web-site for details.")
    SETTINGS_GET_TEXT(MainSection, ContactUrl, DefaultContactUrl)
    SETTINGS_GET_BOOL(MainSection, ShowAppName, true)
    SETTINGS_GET_TEXT(MainSection, PhoneApiWindow, PString())
    SETTINGS_GET_BOOL(MainSection, AutoStart, false)
    SETTINGS_SET_BOOL(MainSection, AutoStart)
    SETTINGS_GET_TEXT(MainSection, InfoButtonTitle, "Info")
    SETTINGS_GET_TEXT(MainSection, Skin, "skin")
    SETTINGS_SET_TEXT(MainSection, Skin)
    SETTINGS_GET_BOOL(MainSection, MinimizeDuringStart, false)
    SETTINGS_SET_BOOL(MainSection, MinimizeDuringStart)
    SETTINGS_GET_TEXT(MainSection, CheckForUpdateUrl, PString())
    SETTINGS_GET_BOOL(MainSection, CheckForUpdate, true)
    SETTINGS_SET_BOOL(MainSection, CheckForUpdate)
    SETTINGS_GET_TEXT(MainSection, CreditTimeFormat, "Credit Time: {CREDIT-TIME}")
    SETTINGS_GET_TEXT(MainSection, CallTimeFormat, "Call time: {CALL-TIME}")
    SETTINGS_GET_TEXT(MainSection, Language, "English")
    SETTINGS_SET_TEXT(MainSection, Language)
    // 2147483647 in both: no position stored.
    SETTINGS_GET_INT(MainSection, WindowTop, 2147483647)
    SETTINGS_SET_INT(MainSection, WindowTop)
    SETTINGS_GET_INT(MainSection, WindowLeft, 2147483647)
    SETTINGS_SET_INT(MainSection, WindowLeft)
    SETTINGS_GET_INT(MainSection, MaxRecentCalls, 15)
    SETTINGS_GET_BOOL(MainSection, MinimizeInsteadClosing, true)
    SETTINGS_SET_BOOL(MainSection, MinimizeInsteadClosing)
    SETTINGS_GET_BOOL(MainSection, WarnAboutMinimize, true)
    SETTINGS_SET_BOOL(MainSection, WarnAboutMinimize)
    SETTINGS_GET_BOOL(MainSection, BalanceBasicAuthorization, false)
    SETTINGS_GET_TEXT(MainSection, BalanceFormat, "Balance: {BALANCE}")
    // Seconds; the main window bounds them.
    SETTINGS_GET_INT(MainSection, BalanceRefreshTimeShort, 30)
    SETTINGS_GET_INT(MainSection, BalanceRefreshTimeShortRepeat, 3)
    SETTINGS_GET_INT(MainSection, BalanceRefreshTimeLong, 3600)
    // Milliseconds.
    SETTINGS_GET_INT(MainSection, NonceRefreshTime, 3600000)
    SETTINGS_GET_INT(MainSection, BalancePrecision, 2)
    SETTINGS_GET_TEXT(MainSection, BalanceThousandDelimiter, " ")
    SETTINGS_GET_TEXT(MainSection, BalanceDecimalPoint, ".")
    SETTINGS_GET_BOOL(MainSection, BalanceShowZero, false)
    SETTINGS_GET_BOOL(MainSection, DisplayRegisteredAccount, true)
    // Seconds.
    SETTINGS_GET_INT(MainSection, CallStateTimeout, 15)
    SETTINGS_GET_BOOL(MainSection, ShowDurationOnDisconnect, false)
    // 0 none, 1 STUN with the "STUNServer" list.
    SETTINGS_GET_INT(MainSection, NatSupport, 0)
    SETTINGS_SET_INT(MainSection, NatSupport)
    SETTINGS_GET_BOOL(MainSection, ShowSipPassword, true)
    SETTINGS_GET_BOOL(MainSection, AutoAnswer, false)
    // Host names separated by ";".
    SETTINGS_GET_TEXT(MainSection, STUNServer, DefaultStunServers)
    SETTINGS_SET_TEXT(MainSection, STUNServer)
    SETTINGS_GET_INT_FROM_CALLER(MainSection, TCPPortBase)
    SETTINGS_GET_INT_FROM_CALLER(MainSection, TCPPortMax)
    SETTINGS_GET_INT_FROM_CALLER(MainSection, UDPPortBase)
    SETTINGS_GET_INT_FROM_CALLER(MainSection, UDPPortMax)
    SETTINGS_GET_INT_FROM_CALLER(MainSection, RtpIpPortBase)
    SETTINGS_GET_INT_FROM_CALLER(MainSection, RtpIpPortMax)
    SETTINGS_GET_INT_FROM_CALLER(MainSection, IpTos)

    // Section "SIP" --------------------------------------------------------

    SETTINGS_GET_BOOL(SipSection, UseTunnel, false)
    SETTINGS_SET_BOOL(SipSection, UseTunnel)
    SETTINGS_GET_TEXT(SipSection, TunnelHost, DefaultTunnelHost)
    SETTINGS_GET_INT(SipSection, TunnelPort, 443)
    SETTINGS_GET_INT(SipSection, SipProxyPort, 0)
    SETTINGS_GET_INT(SipSection, SipRegistrarPort, 0)
    // Milliseconds, except the retry count and the keep-alive kind (0 none,
    // 1 OPTIONS, 2 CR LF).
    SETTINGS_GET_INT(SipSection, RetryTimeoutMin, 3000)
    SETTINGS_GET_INT(SipSection, RetryTimeoutMax, 8000)
    SETTINGS_GET_INT(SipSection, NonInviteTimeout, 16000)
    SETTINGS_GET_INT(SipSection, InviteTimeout, 32000)
    SETTINGS_GET_INT(SipSection, AckTimeout, 16000)
    SETTINGS_GET_INT(SipSection, PduCleanUpTimeout, 5000)
    SETTINGS_GET_INT(SipSection, MaxRetries, 3)
    SETTINGS_GET_INT(SipSection, RegistrarTimeToLive, 360000)
    SETTINGS_GET_INT(SipSection, NotifierTimeToLive, 360000)
    SETTINGS_GET_INT(SipSection, NATBindingTimeout, 60000)
    SETTINGS_GET_INT(SipSection, NATBindingMethod, 1)
    SETTINGS_GET_INT(SipSection, ReregisterPeriod, 5000)
    SETTINGS_GET_TEXT(SipSection, UserAgent, "OstrikSip")
    // A send-user-input mode of the SIP endpoint.
    SETTINGS_GET_INT(SipSection, DTMFInputType, 3)
    SETTINGS_SET_INT(SipSection, DTMFInputType)

    // Section "Audio" ------------------------------------------------------

    // Empty: the system's default device.
    SETTINGS_GET_TEXT(AudioSection, SoundPlayDevice, PString())
    SETTINGS_SET_TEXT(AudioSection, SoundPlayDevice)
    SETTINGS_GET_TEXT(AudioSection, SoundRecordDevice, PString())
    SETTINGS_SET_TEXT(AudioSection, SoundRecordDevice)
    SETTINGS_GET_BOOL(AudioSection, EchoCancelation, true)
    SETTINGS_SET_BOOL(AudioSection, EchoCancelation)
    SETTINGS_GET_INT(AudioSection, MinEchoBuffer, 0)
    SETTINGS_SET_INT(AudioSection, MinEchoBuffer)
    SETTINGS_GET_INT(AudioSection, MaxEchoBuffer, 0)
    SETTINGS_SET_INT(AudioSection, MaxEchoBuffer)
    SETTINGS_GET_INT(AudioSection, SoundBuffersDepth, 3)
    SETTINGS_GET_BOOL(AudioSection, SilenceDetect, false)
    // Milliseconds.
    SETTINGS_GET_INT(AudioSection, MinJitter, 0)
    SETTINGS_GET_INT(AudioSection, MaxJitter, 200)
    // WAV files of the call start (once), the call drop (once) and an
    // incoming call (looped).
    SETTINGS_GET_TEXT(AudioSection, CallStartTone, "callstart.wav")
    SETTINGS_GET_TEXT(AudioSection, CallDropTone, "calldrop.wav")
    SETTINGS_GET_TEXT(AudioSection, CallRingTone, "ringin.wav")
    SETTINGS_GET_BOOL(AudioSection, SimulateRingBackTone, true)

    // Section "Codecs" -----------------------------------------------------

    SETTINGS_GET_BOOL(CodecsSection, UseLowBandwidthCodec, true)
    SETTINGS_SET_BOOL(CodecsSection, UseLowBandwidthCodec)
    // Codec name patterns separated by "|".
    SETTINGS_GET_TEXT(CodecsSection, CodecsOrderLowBandwidth, "G.729*|G.723*|GSM*|iLBC*|G.726-32*|G.711*")
    SETTINGS_GET_TEXT(CodecsSection, CodecsOrderHighBandwidth, "G.711*|G.726-32*|G.723*|G.729*|GSM*|iLBC*")
    SETTINGS_GET_TEXT(CodecsSection, CodecsDisabled, "*")

    // Section "Trace" ------------------------------------------------------

    SETTINGS_GET_BOOL(TraceSection, TraceEnable, true)
    SETTINGS_SET_BOOL(TraceSection, TraceEnable)
    SETTINGS_GET_TEXT(TraceSection, TraceFile, "trace.txt")
    SETTINGS_SET_TEXT(TraceSection, TraceFile)
    SETTINGS_GET_INT(TraceSection, TraceLevel, 6)
    SETTINGS_SET_INT(TraceSection, TraceLevel)
    SETTINGS_GET_BOOL(TraceSection, TraceBlocks, false)
    SETTINGS_SET_BOOL(TraceSection, TraceBlocks)
    SETTINGS_GET_BOOL(TraceSection, TraceDateAndTime, true)
    SETTINGS_SET_BOOL(TraceSection, TraceDateAndTime)
    SETTINGS_GET_BOOL(TraceSection, TraceTimestamp, false)
    SETTINGS_SET_BOOL(TraceSection, TraceTimestamp)
    SETTINGS_GET_BOOL(TraceSection, TraceThreads, true)
    SETTINGS_SET_BOOL(TraceSection, TraceThreads)
    SETTINGS_GET_BOOL(TraceSection, TraceLevelDisplay, true)
    SETTINGS_SET_BOOL(TraceSection, TraceLevelDisplay)
    SETTINGS_GET_BOOL(TraceSection, TraceFileAndLine, true)
    SETTINGS_SET_BOOL(TraceSection, TraceFileAndLine)
    SETTINGS_GET_BOOL(TraceSection, TraceThreadAddresss, true)
    SETTINGS_SET_BOOL(TraceSection, TraceThreadAddresss)
    SETTINGS_GET_BOOL(TraceSection, TraceAppendToFile, false)
    SETTINGS_SET_BOOL(TraceSection, TraceAppendToFile)

  private:
    enum Credential
    {
      RegistrarLogin,
      RegistrarPassword,
      ProxyLogin,
      ProxyPassword,
      WebLogin,
      WebPassword,
      CredentialCount
    };

    PString GetCredential(Credential which, const PString & dflt);
    bool SetCredential(Credential which, const PString & value);
    // Writes the kept value as the store holds it: passwords protected.
    void StoreCredential(Credential which);
    // The address of the key, or the built-in one when it is missing or empty.
    PString GetServerAddress(const char * key) const;

    std::unique_ptr<PConfig> config;
    mutable PCriticalSection credentialsLock;   // the kept texts and the nonce
    PString kept[CredentialCount];
    PString nonce;
};

#undef SETTINGS_GET_TEXT
#undef SETTINGS_GET_BOOL
#undef SETTINGS_GET_INT
#undef SETTINGS_GET_INT_FROM_CALLER
#undef SETTINGS_SET_TEXT
#undef SETTINGS_SET_BOOL
#undef SETTINGS_SET_INT
#undef SETTINGS_GET_URL
