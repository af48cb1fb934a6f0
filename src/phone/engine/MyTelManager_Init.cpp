// Building the call stack from the settings, taking it apart again, and the
// codec and trace settings.
#include "phone/engine/MyTelManager.h"

#include "phone/Settings.h"
#include "phone/engine/GuiMessages.h"
#include "phone/engine/MyPCSSEndPoint.h"
#include "phone/engine/MySipEndPoint.h"

#include "pbase/core/thread/process.h"
#include "pbase/core/trace.h"

namespace {

// StartSipListener tries the default signal port and the 2000 ports after it, e.g. default P gives
// P through P+2000.
const unsigned ListenerPortRange = 2000;
// Bounds in seconds for the re-registration period, whose setting is in milliseconds: 3000 gives
// 3, raised to 5; 1000000 gives 1000, lowered to 360.
const int MinReregisterPeriod = 5;
const int MaxReregisterPeriod = 360;
// How long Uninitialize waits when stopping the request processor from its own thread.
const PTimeInterval UninitializeStopLimit(500);

// "a,b,c" for the trace.
PString Joined(const PStringArray & list)
{
  // An empty list gives an empty string.
  PString text;
  for (PINDEX i = 0; i < list.GetSize(); ++i)
    text += (i > 0 ? "," : "") + list[i];
  return text;
}

} // namespace


// Builds the stack in a fixed order: media parameters, port ranges, NAT, codecs, then new
// endpoints, listener, tunnel, proxy, registration, re-registration timer and routes. Always
// returns true, even when no SIP listener could be opened.
bool MyTelManager::Initialize()
{
  Settings & settings = *Settings::Instance();

  const bool silenceDetect = settings.GetSilenceDetect();
  SetSilenceDetectParams(TelSilenceDetector::Params(silenceDetect ? TelSilenceDetector::AdaptiveSilenceDetection
                                                                  : TelSilenceDetector::NoSilenceDetection));
  PTRACE(2, "Initialize() SilenceDetectionMode = " << (silenceDetect ? "TelSilenceDetector::AdaptiveSilenceDetection"
                                                                     : "TelSilenceDetector::NoSilenceDetection"));

  const bool echoCancel = settings.GetEchoCancelation();
  const int minEcho = settings.GetMinEchoBuffer();
  const int maxEcho = settings.GetMaxEchoBuffer();
  SetEchoCancelParams(TelEchoCanceler::Params(echoCancel ? TelEchoCanceler::Cancelation : TelEchoCanceler::NoCancelation,
                                              minEcho, maxEcho));
  PTRACE(2, "Initialize() EchoCancelation = " << (echoCancel ? "TelEchoCanceler::Cancelation" : "TelEchoCanceler::NoCancelation")
            << " minBuffer = " << minEcho << ", maxBuffer = " << maxEcho);

  const int minJitter = settings.GetMinJitter();
  const int maxJitter = settings.GetMaxJitter();
  SetAudioJitterDelay(unsigned(minJitter), unsigned(maxJitter));
  PTRACE(2, "Initialize() AudioJitterDelay: Min = " << minJitter << ", Max = " << maxJitter);

  // Each settings getter gets the manager's current value as its default, so a missing setting
  // keeps the range as it is.
  SetTCPPorts(unsigned(settings.GetTCPPortBase(GetTCPPortBase())), unsigned(settings.GetTCPPortMax(GetTCPPortMax())));
  PTRACE(2, "Initialize() TCPPortsRange: Base = " << GetTCPPortBase() << ", Max = " << GetTCPPortMax());
  SetUDPPorts(unsigned(settings.GetUDPPortBase(GetUDPPortBase())), unsigned(settings.GetUDPPortMax(GetUDPPortMax())));
  PTRACE(2, "Initialize() UDPPortsRange: Base = " << GetUDPPortBase() << ", Max = " << GetUDPPortMax());
  SetRtpIpPorts(unsigned(settings.GetRtpIpPortBase(GetRtpIpPortBase())),
                unsigned(settings.GetRtpIpPortMax(GetRtpIpPortMax())));
  PTRACE(2, "Initialize() RtpIpPortsRange: Base = " << GetRtpIpPortBase() << ", Max = " << GetRtpIpPortMax());

  SetRtpIpTypeofService(BYTE(settings.GetIpTos(GetRtpIpTypeofService())));
  PTRACE(2, "Initialize() RtpIpTypeofService = " << unsigned(GetRtpIpTypeofService()));

  // Only value 1 sets a STUN server; 0 and any other value clear it.
  switch (settings.GetNatSupport()) {
    case 0:
      PTRACE(2, "Initialize() NATSupport = None ");
      SetSTUNServer(PString());
      break;
    case 1:
      PTRACE(2, "Initialize() NATSupport = Stun ");
      SetSTUNServer(settings.GetSTUNServer());
      break;
    default:
      PTRACE(2, "Initialize() UseNATSupport = Default ");
      SetSTUNServer(PString());
  }

  SetCodecOrder();

  // Old endpoints are released first, so a repeated Initialize replaces them.
  ReleaseEndPoints();
  MyPCSSEndPoint * pcss = new MyPCSSEndPoint(*this);
  {
    PScopedLock lock(endpointsLock);
    pcssEndPoint = pcss;
  }
  SetSoundChannelPlayDevice(settings.GetSoundPlayDevice());
  SetSoundChannelRecordDevice(settings.GetSoundRecordDevice());
  pcss->SetSoundChannelBufferDepth(unsigned(settings.GetSoundBuffersDepth()));

  MySipEndPoint * sip = new MySipEndPoint(*this, clock);
  {
    // Stored under the registration lock and then the endpoints lock, the same order
    // ReleaseEndPoints takes them in.
    PScopedLock lock(registrationLock);
    PScopedLock endpoints(endpointsLock);
    sipEndPoint = sip;
  }
  ApplySipSettings(*sip);
  StartSipListener(*sip);

  if (settings.GetUseTunnel())
    sip->OpenTunnel(settings.GetTunnelHost(), WORD(settings.GetTunnelPort()));

  const PString registrar = settings.GetSipRegistrarAddress(PString());
  // The proxy is set only for exactly one registrar entry; an empty setting or several
  // ';'-separated registrars get none.
  if (registrar.Split(";", false).GetSize() == 1) {
    PString proxy = settings.GetSipProxyAddress(PString());
    const int proxyPort = settings.GetSipProxyPort();
    if (proxyPort != SIPEndPoint::DefaultSignalPort && proxy.Find(':') == PMaxIndex)
      proxy += ":" + PString(proxyPort);
    sip->SetProxy(proxy, settings.GetSipProxyLogin(), settings.GetSipProxyPassword());
  }

  const PString login = settings.GetSipRegistrarLogin();
  // The login serves as both user name and authentication name; the realm is left empty.
  Register(registrar, login, login, settings.GetSipRegistrarPassword(), PString(),
           unsigned(settings.GetSipRegistrarPort()));

  // Stored before the timer starts, so GetReregisterPeriod matches the running timer.
  reregisterPeriod = std::min(MaxReregisterPeriod, std::max(MinReregisterPeriod, settings.GetReregisterPeriod() / 1000));
  StartReregisterTimer(reregisterPeriod);

  // The table is emptied first so repeated calls do not add duplicate routes; local "pc:" calls go
  // to SIP and SIP calls to the local leg, each keeping the destination address.
  SetRouteTable(PStringArray());
  AddRouteEntry("pc:.*   = sip:<da>");
  AddRouteEntry("sip:.*  = pc:<da>");

  PostToGui(new InitializeCompletedMessage);
  return true;
}


void MyTelManager::ApplySipSettings(MySipEndPoint & sip)
{
  Settings & settings = *Settings::Instance();
  sip.SetRetryTimeoutMin(settings.GetRetryTimeoutMin());
  sip.SetRetryTimeoutMax(settings.GetRetryTimeoutMax());
  sip.SetNonInviteTimeout(settings.GetNonInviteTimeout());
  sip.SetInviteTimeout(settings.GetInviteTimeout());
  sip.SetAckTimeout(settings.GetAckTimeout());
  sip.SetPduCleanUpTimeout(settings.GetPduCleanUpTimeout());
  sip.SetMaxRetries(unsigned(settings.GetMaxRetries()));
  sip.SetRegistrarTimeToLive(settings.GetRegistrarTimeToLive());
  sip.SetNotifierTimeToLive(settings.GetNotifierTimeToLive());
  sip.SetNATBindingTimeout(settings.GetNATBindingTimeout());
  sip.SetNATBindingMethod(settings.GetNATBindingMethod());
  sip.SetUserAgent(settings.GetUserAgent());
  // The DTMF setting is taken as the stack's user-input mode number unchanged.
  sip.SetSendUserInputMode(TelConnection::SendUserInputModes(settings.GetDTMFInputType()));
}


void MyTelManager::StartSipListener(MySipEndPoint & sip)
{
  const unsigned first = sip.GetDefaultSignalPort();
  for (unsigned port = first; port <= first + ListenerPortRange; ++port) {
    // UDP on every interface; the first port that opens ends the search.
    if (sip.StartListener(TelTransportAddress(psprintf("udp$*:%u", port))))
      return;
  }
  // Shown only after every port in the range failed; Initialize carries on without a listener.
  ShowListenerError("Could not open SIP listener interface!\nMaybe, other SIP client is running up on this "
                    "machine.\nIf so, close it first.");
}


void MyTelManager::ShowListenerError(const PString & text)
{
  // The message box is modal and blocks the calling thread, the request thread during Initialize,
  // until dismissed.
  MessageBoxA(nullptr, text, PProcess::Current().GetName(), MB_OK | MB_ICONERROR);
}


void MyTelManager::ReleaseEndPoints()
{
  PSafePtr<MyPCSSEndPoint> pcss = GetPCSSEndPoint();
  if (pcss != nullptr) {
    // The PCSS endpoint is detached before its field is cleared, so GetPCSSEndPoint still returns
    // it during detaching.
    DetachEndPoint(pcss);
    PScopedLock lock(endpointsLock);
    pcssEndPoint = nullptr;
  }

  // Taken out under the registration lock, so that no registration hook
  // sees it half removed; shut down outside it, as its threads may be
  // waiting for that lock in a hook.
  PSafePtr<MySipEndPoint> sip;
  {
    PScopedLock lock(registrationLock);
    PScopedLock endpoints(endpointsLock);
    sip = sipEndPoint;
    sipEndPoint = nullptr;
  }
  if (sip != nullptr)
    DetachEndPoint(sip);
}


void MyTelManager::Uninitialize()
{
  PTRACE(3, "Uninitialize Tel started");
  // The timer is stopped first, so no re-registration starts while calls are cleared and the
  // account unregistered.
  StopReregisterTimer();
  ClearAllCalls(TelConnection::EndedByLocalUser, true);
  // Empty registrar and user name are passed for the shut-down unregistration.
  Unregister(PString(), PString(), SIPEndPoint::DefaultSignalPort);
  ReleaseEndPoints();
  // The window is reset to idle once the endpoints are gone.
  SetCallState(CallIdle, PString(), NoEndReason);
  PostToGui(new GuiErrorMessage(200));
  // On the request thread: marks the processor stopped, the thread ends
  // after this request and what is still queued is never carried out.
  requestProcessor->Stop(UninitializeStopLimit);
  PTRACE(3, "Uninitialize Tel completed");
  // Posted after Stop, since this request keeps running to its end.
  PostToGui(new UnInitializeCompletedMessage);
}


void MyTelManager::SetCodecOrder()
{
  Settings & settings = *Settings::Instance();
  // The low-bandwidth setting chooses which '|'-separated order list is used.
  const PString order = settings.GetUseLowBandwidthCodec() ? settings.GetCodecsOrderLowBandwidth()
                                                           : settings.GetCodecsOrderHighBandwidth();
  const PStringArray orderList = order.Split("|", false);
  const PStringArray disabled = settings.GetCodecsDisabled().Split("|", false);
  SetMediaFormatOrder(orderList);
  SetMediaFormatMask(disabled);
  PTRACE(3, "Codecs disabled: " << Joined(disabled));
  PTRACE(3, "Codec order: " << Joined(orderList));
}


PString MyTelManager::GetTraceFilePath() const
{
  return traceFile != nullptr ? PString(traceFile->GetFilePath()) : PString();
}


bool MyTelManager::ApplyTraceSettings()
{
  Settings & settings = *Settings::Instance();
  const bool enabled = settings.GetTraceEnable();
  // Level and option bits are applied even when tracing to a file is disabled.
  PTrace::SetLevel(unsigned(settings.GetTraceLevel()));

  // Each enabled option sets its PTrace bit and each disabled one clears it, so earlier bits never
  // linger.
  const struct
  {
    bool on;
    unsigned bit;
  } options[] = {
    { settings.GetTraceBlocks(), 1 },       { settings.GetTraceDateAndTime(), 2 },
    { settings.GetTraceTimestamp(), 4 },    { settings.GetTraceThreads(), 8 },
    { settings.GetTraceThreadAddresss(), 64 }, { settings.GetTraceLevelDisplay(), 16 },
    { settings.GetTraceFileAndLine(), 32 }, { settings.GetTraceAppendToFile(), 128 },
  };
  for (const auto & option : options) {
    if (option.on)
      PTrace::SetOptions(option.bit);
    else
      PTrace::ClearOptions(option.bit);
  }

  const PString fileName = settings.GetTraceFile();
  if (traceFile != nullptr) {
    // Unchanged settings keep the open file rather than reopening it.
    if (enabled && traceFile->GetFilePath() == fileName)
      return true;
    PTrace::SetStream(nullptr);   // closes and deletes the file
    traceFile = nullptr;
  }
  // With tracing disabled or no file name, the old file stays closed and no new one opens.
  if (!enabled || fileName.IsEmpty())
    return true;

  const bool append = settings.GetTraceAppendToFile();
  PTextFile * file = new PTextFile;
  // Appending opens without truncation and then moves to the end; otherwise the file is emptied.
  if (!file->Open(fileName, PFile::WriteOnly, append ? PFile::OptCreate : PFile::OptCreate | PFile::OptTruncate)) {
    delete file;
    // A file that cannot be opened is dropped and true is still returned: the function never
    // reports failure.
    return true;
  }
  if (append)
    file->SetPosition(0, PFile::End);
  traceFile = file;
  PTrace::SetStream(file);
  PProcess & process = PProcess::Current();
  // The first line written to a new trace file is the process and operating-system header, at
  // level 0.
  PTRACE(0, process.GetName() << " Version " << process.GetVersion(true) << " by " << process.GetManufacturer()
            << " on " << PProcess::GetOSClass() << ' ' << PProcess::GetOSName() << " (" << PProcess::GetOSVersion()
            << "-" << PProcess::GetOSHardware() << ")");
  return true;
}
