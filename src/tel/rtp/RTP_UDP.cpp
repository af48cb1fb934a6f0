/*
 * Implements the UDP transport of an RTP session. Open binds an even data port and the odd control
 * port above it, taking them from a NAT method when one is given and otherwise from plain sockets
 * stepped up two ports at a time. It then sets the type of service and minimum buffer sizes.
 * ReadData loops on a select over both sockets and the report timer, sending control datagrams to
 * ReadControlPDU and data ones to ReadDataPDU; both validate the bytes before calling the
 * session's receive hooks. Writes pass through the session's send hooks, then SendJudged and
 * SendDatagram. Close(true) flags the read shutdown and wakes the select with a one-byte datagram.
 */
#include "tel/rtp/RTP_UDP.h"

#include "pbase/core/trace.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace {

// EnsureBuffer raises any receive or send buffer smaller than this to this size; a failed query
// counts as smaller.
const int MinimumSocketBuffer = 32768;
// Bounds the port search so the pair never wraps: data port 65533 or above ends it, and the last
// pair that can be tried is 65534/65535.
const WORD HighestDataPort = 65533;

const char * Kind(bool isData)
{
  return isData ? "Data" : "Control";
}

// A send or read refused by the remote (an earlier datagram bounced).
bool RemoteRefused(const PChannel & socket, PChannel::ErrorGroup group)
{
  const int number = socket.GetErrorNumber(group);
  // Only numbers carrying the Win32 mark hold a socket error, and the mark is stripped before
  // comparing with the Winsock codes.
  if ((number & PChannel::Win32ErrorMark) == 0)
    return false;
  const int error = number & ~PChannel::Win32ErrorMark;
  return error == WSAECONNRESET || error == WSAECONNREFUSED;
}

// Raises the socket buffer option to the minimum when below it.
void EnsureBuffer(PUDPSocket & socket, int option)
{
  int value = 0;
  if (socket.GetOption(option, value) && value >= MinimumSocketBuffer)
    return;
  if (!socket.SetOption(option, MinimumSocketBuffer))
    PTRACE(1, "RTP_UDP\tSetOption(" << option << ") failed: " << socket.GetErrorText());
}

} // namespace

// Ports stay 0 until Open binds the local pair and signalling or received datagrams supply the
// remote ones.
RTP_UDP::RTP_UDP(unsigned sessionID, bool remoteIsNAT, ServiceClock & clock)
  : RTP_Session(sessionID, nullptr, true, clock),
    m_localDataPort(0),
    m_localControlPort(0),
    m_remoteDataPort(0),
    m_remoteControlPort(0),
    m_shutdownRead(false),
    m_shutdownWrite(false),
    m_appliedQOS(false),
    m_remoteIsNAT(remoteIsNAT),
    m_ipTypeOfService(0)
{
  PTRACE(4, "RTP_UDP\tRTP session created with NAT flag set to " << remoteIsNAT);
}

RTP_UDP::~RTP_UDP()
{
  // Reading is shut down first, which wakes a select blocked in ReadData. The jitter buffer thread
  // reads through this transport, so the wait comes before the sockets are released.
  Close(true);
  Close(false);
  WaitForJitterBufferThread();
  m_dataSocket = nullptr;
  m_controlSocket = nullptr;
}

bool RTP_UDP::OpenThroughNat(PNatMethod & natMethod)
{
  PUDPSocket * data = nullptr;
  PUDPSocket * control = nullptr;
  // A pair from the method is preferred. Failing that, the data socket comes alone and a control
  // socket is added only if the method yields one; Open replaces a lone data socket with a plain
  // pair.
  if (natMethod.CreateSocketPair(data, control)) {
    data->SetAutoDelete();
    control->SetAutoDelete();
    m_dataSocket = data;
    m_controlSocket = control;
    data->GetLocalAddress(m_localAddress, m_localDataPort);
    control->GetLocalAddress(m_localAddress, m_localControlPort);
    PTRACE(1, "RTP\tSTUN Created RTP/RTCP socket pair: " << m_localAddress << ":" << m_localDataPort << "-"
           << m_localControlPort);
    return true;
  }

  PTRACE(1, "RTP\tSTUN could not create RTP/RTCP socket pair; trying to create RTP socket anyway.");
  if (!natMethod.CreateSocket(data)) {
    PTRACE(1, "RTP\tSTUN could not create RTP socket either.");
    return false;
  }
  data->SetAutoDelete();
  m_dataSocket = data;
  data->GetLocalAddress(m_localAddress, m_localDataPort);
  PTRACE(1, "RTP\tSTUN Created RTP socket: " << m_localAddress << ":" << m_localDataPort);

  if (natMethod.CreateSocket(control)) {
    control->SetAutoDelete();
    m_controlSocket = control;
    control->GetLocalAddress(m_localAddress, m_localControlPort);
    PTRACE(1, "RTP\tSTUN Created RTCP socket: " << m_localAddress << ":" << m_localControlPort);
  }
  return true;
}

bool RTP_UDP::BindPlainSockets(WORD portMax, RTP_QOS * qos)
{
  // Both sockets are stored before binding, so a caller that fails can release them by clearing
  // the members. The data socket listens first; if either Listen fails, both sockets are closed
  // and the pair moves up by two, keeping data even and control odd.
  PUDPSocket * data = new PUDPSocket(qos != nullptr ? &qos->dataQoS : nullptr);
  PUDPSocket * control = new PUDPSocket(qos != nullptr ? &qos->ctrlQoS : nullptr);
  data->SetAutoDelete();
  control->SetAutoDelete();
  m_dataSocket = data;
  m_controlSocket = control;

  for (;;) {
    if (data->Listen(m_localAddress, 1, m_localDataPort, PSocket::AddressIsExclusive) &&
        control->Listen(m_localAddress, 1, m_localControlPort, PSocket::AddressIsExclusive))
      return true;

    data->Close();
    control->Close();
    if (m_localDataPort > portMax || m_localDataPort > HighestDataPort)
      return false;
    m_localDataPort += 2;
    m_localControlPort += 2;
  }
}

void RTP_UDP::SetSocketOptions()
{
  // The type of service goes only on the data socket, and a failure is traced rather than failing
  // Open.
  if (!m_dataSocket->SetOption(IP_TOS, m_ipTypeOfService, IPPROTO_IP))
    PTRACE(1, "RTP_UDP\tCould not set TOS field in IP header: " << m_dataSocket->GetErrorText());

  EnsureBuffer(*m_dataSocket, SO_RCVBUF);
  EnsureBuffer(*m_dataSocket, SO_SNDBUF);
  EnsureBuffer(*m_controlSocket, SO_RCVBUF);
  EnsureBuffer(*m_controlSocket, SO_SNDBUF);
}

bool RTP_UDP::Open(const PIPSocket::Address & localAddress, WORD portBase, WORD portMax, BYTE ipTypeOfService,
                   PNatMethod * natMethod, RTP_QOS * qos)
{
  m_localAddress = localAddress;
  // Clearing the low bit makes the data port even. For example, base 5001 gives data 5000 and
  // control 5001.
  m_localDataPort = static_cast<WORD>(portBase & 0xFFFE);
  m_localControlPort = static_cast<WORD>(m_localDataPort + 1);
  m_dataSocket = nullptr;
  m_controlSocket = nullptr;
  m_ipTypeOfService = ipTypeOfService;

  // A method that yields no socket at all fails Open; one that yields only a data socket falls
  // through to the plain pair below.
  if (natMethod != nullptr && !OpenThroughNat(*natMethod))
    return false;

  // Reached without a NAT method or without a control socket from it. OpenThroughNat overwrote the
  // address and ports with the method's, so they are restored before binding.
  if (m_dataSocket == nullptr || m_controlSocket == nullptr) {
    if (natMethod != nullptr) {
      // Only the data socket came from the method: a plain pair replaces it.
      m_localAddress = localAddress;
      m_localDataPort = static_cast<WORD>(portBase & 0xFFFE);
      m_localControlPort = static_cast<WORD>(m_localDataPort + 1);
    }
    if (!BindPlainSockets(portMax, qos)) {
      // Clearing both pointers releases whatever BindPlainSockets created.
      m_dataSocket = nullptr;
      m_controlSocket = nullptr;
      return false;
    }
  }

  SetSocketOptions();

  // Cleared here so a session shut down earlier reads and writes again after a new Open.
  m_shutdownRead = false;
  m_shutdownWrite = false;

  // The host is appended only when the name holds no '@', so repeated Opens add it once.
  if (m_canonicalName.Find('@') == PMaxIndex)
    m_canonicalName += "@" + GetLocalHostName();

  PTRACE(2, "RTP_UDP\tSession " << m_sessionID << " created: " << m_localAddress << ":" << m_localDataPort
         << "-" << m_localControlPort << " ssrc=" << m_syncSourceOut);
  return true;
}

bool RTP_UDP::SetRemoteSocketInfo(const PIPSocket::Address & address, WORD port, bool isDataPort)
{
  // For a NAT remote, ReadDatagram learns the address and ports from arriving datagrams; signalled
  // values are dropped but reported as accepted.
  if (m_remoteIsNAT) {
    PTRACE(3, "RTP_UDP\tIgnoring remote socket info as remote is behind NAT");
    return true;
  }

  PTRACE(3, "RTP_UDP\tSetRemoteSocketInfo: session=" << m_sessionID << " " << (isDataPort ? "data" : "control")
         << " channel, new=" << address << ":" << port << ", local=" << m_localAddress << ":" << m_localDataPort
         << "-" << m_localControlPort << ", remote=" << m_remoteAddress << ":" << m_remoteDataPort << "-"
         << m_remoteControlPort);

  // A target equal to this session's own socket (the address is both the local and the current
  // remote one, and the port is ours) is accepted without change.
  if (address == m_localAddress && address == m_remoteAddress &&
      port == (isDataPort ? m_localDataPort : m_localControlPort))
    return true;

  m_remoteAddress = address;
  // The other port follows the even/odd pairing. Data 6000 gives control 6001. Control 6001 gives
  // data 6000, but only if no data port is known yet.
  if (isDataPort) {
    m_remoteDataPort = port;
    m_remoteControlPort = static_cast<WORD>(port + 1);
  }
  else {
    m_remoteControlPort = port;
    if (m_remoteDataPort == 0)
      m_remoteDataPort = static_cast<WORD>(port - 1);
  }

  // ApplyQOS runs only while the flag is clear, that is, for the first remote learned or after
  // ModifyQOS.
  if (!m_appliedQOS)
    ApplyQOS(m_remoteAddress);

  // The remote address is stored even when the result is false.
  return m_remoteAddress.IsValid() && port != 0;
}

void RTP_UDP::ApplyQOS(const PIPSocket::Address & address)
{
  // The remote ports must be set before this call. A missing socket is skipped, yet the flag still
  // marks the target as applied.
  if (m_controlSocket != nullptr)
    m_controlSocket->SetSendAddress(address, m_remoteControlPort);
  if (m_dataSocket != nullptr)
    m_dataSocket->SetSendAddress(address, m_remoteDataPort);
  m_appliedQOS = true;
}

bool RTP_UDP::ModifyQOS(RTP_QOS * qos)
{
  if (qos == nullptr || m_controlSocket == nullptr)
    return false;
  // The data call is placed before the && so the data socket is modified even when the control one
  // failed. Clearing the flag makes the next remote update or received datagram call ApplyQOS
  // again.
  bool modified = m_controlSocket->ModifyQoSSpec(&qos->ctrlQoS);
  if (m_dataSocket != nullptr)
    modified = m_dataSocket->ModifyQoSSpec(&qos->dataQoS) && modified;
  m_appliedQOS = false;
  return modified;
}

RTP_Session::SendReceiveStatus RTP_UDP::ReadDatagram(PUDPSocket & socket, bool isData, BYTE * buffer,
                                                     PINDEX size, PINDEX & length)
{
  PIPSocket::Address address;
  WORD port = 0;
  if (socket.ReadFrom(buffer, size, address, port)) {
    length = socket.GetLastReadCount();
    // The first sender fills any remote address or port still unknown; values already set are
    // never overwritten here.
    if (!m_remoteAddress.IsValid()) {
      m_remoteAddress = address;
      PTRACE(4, "RTP\tSet remote address from first " << Kind(isData) << " PDU from " << address << ":" << port);
    }
    WORD & remotePort = isData ? m_remoteDataPort : m_remoteControlPort;
    if (remotePort == 0)
      remotePort = port;
    if (m_remoteAddress.IsValid() && !m_appliedQOS)
      ApplyQOS(m_remoteAddress);
    return e_ProcessPacket;
  }

  length = 0;
  // A timeout means no datagram arrived, so it is ignored.
  if (socket.GetErrorCode(PChannel::ReadGroup) == PChannel::ErrTimeout)
    return e_IgnorePacket;
  // The system has dropped the rest of it; the next datagram reads as usual.
  if (socket.GetErrorCode(PChannel::ReadGroup) == PChannel::ErrBufferTooSmall) {
    ++m_oversizedDatagrams;
    PTRACE(2, "RTP_UDP\tSession " << m_sessionID << ", " << Kind(isData) << " datagram larger than "
           << size << " bytes dropped");
    return e_IgnorePacket;
  }
  // An empty datagram reads as a failure without an error.
  if (socket.GetErrorCode(PChannel::ReadGroup) == PChannel::ErrNone)
    return e_ProcessPacket;
  if (RemoteRefused(socket, PChannel::ReadGroup)) {
    PTRACE(2, "RTP_UDP\tSession " << m_sessionID << ", " << Kind(isData) << " port on remote not ready.");
    return e_IgnorePacket;
  }
  // Any other error aborts, which ends the read loop.
  PTRACE(1, "RTP_UDP\t" << Kind(isData) << " read error (" << socket.GetErrorNumber(PChannel::ReadGroup)
         << "): " << socket.GetErrorText(PChannel::ReadGroup));
  return e_AbortTransport;
}

RTP_Session::SendReceiveStatus RTP_UDP::ReadDataPDU(RTP_DataFrame & frame)
{
  PINDEX length = 0;
  // Reads into the frame's whole allocation, which ReadData has grown to hold a full datagram.
  const PINDEX capacity = frame.GetSize();
  const SendReceiveStatus status = ReadDatagram(*m_dataSocket, true, frame.GetPointer(capacity), capacity, length);
  if (status != e_ProcessPacket)
    return status;

  // The fixed minimum is tested first; the second test covers headers lengthened by contributing
  // sources or an extension.
  if (length < RTP_DataFrame::MinHeaderSize || length < frame.GetHeaderSize()) {
    ++m_invalidDataPackets;
    PTRACE(2, "RTP_UDP\tSession " << m_sessionID << ", Received data packet too small: " << length << " bytes");
    return e_IgnorePacket;
  }

  PINDEX payloadSize = length - frame.GetHeaderSize();
  if (frame.GetPadding()) {
    // The last octet counts the padding, itself included.
    const PINDEX padding = frame.GetAt(length - 1);
    // Example: a 172-byte datagram with a 12-byte header has a payload of 160. A last octet of 4
    // leaves 156 bytes, while a count of 0 or above 160 rejects the packet.
    if (padding == 0 || padding > payloadSize) {
      ++m_invalidDataPackets;
      PTRACE(2, "RTP_UDP\tSession " << m_sessionID << ", Received data packet with invalid padding: " << padding
             << " of " << payloadSize << " payload bytes");
      return e_IgnorePacket;
    }
    payloadSize -= padding;
  }
  frame.SetPayloadSize(payloadSize);
  return OnReceiveData(frame);
}

RTP_Session::SendReceiveStatus RTP_UDP::ReadControlPDU()
{
  // A fresh 2048-byte frame for each read; a larger compound is dropped as oversized by
  // ReadDatagram.
  RTP_ControlFrame frame(2048);
  PINDEX length = 0;
  const SendReceiveStatus status = ReadDatagram(*m_controlSocket, false, frame.GetPointer(), frame.GetSize(), length);
  if (status != e_ProcessPacket)
    return status;

  // Shorter than a packet header: the read loop's own wake-up byte among
  // them. Longer ones are judged whole by the receive hook.
  if (length < RTP_ControlFrame::HeaderSize) {
    PTRACE(2, "RTP_UDP\tSession " << m_sessionID << ", Received control packet too small: " << length << " bytes");
    return e_IgnorePacket;
  }
  // Trimmed to the bytes read, so the compound walk stops at the end of the datagram.
  frame.SetSize(length);
  return OnReceiveControl(frame);
}

bool RTP_UDP::ReadData(RTP_DataFrame & frame)
{
  // The frame takes a whole datagram.
  if (frame.GetSize() < 2048 + RTP_DataFrame::MinHeaderSize)
    frame.SetSize(2048 + RTP_DataFrame::MinHeaderSize);

  for (;;) {
    // Copied on each pass so the sockets stay referenced through the select. Cleared members end
    // the read.
    PSafePtr<PUDPSocket> data = m_dataSocket;
    PSafePtr<PUDPSocket> control = m_controlSocket;
    if (data == nullptr || control == nullptr)
      return false;

    // Waits on both sockets for at most the report timer's remaining time. The cases below give
    // the results: 0 means the timer ran out, -1 data, -2 control, -3 both; any other value is an
    // error code.
    const int selection = PSocket::Select(*data, *control, m_reportTimer);

    // Tested before the selection, so the wake-up from Close ends the read. The flag is cleared
    // here, so a later ReadData runs again without Reopen.
    if (m_shutdownRead) {
      PTRACE(3, "RTP_UDP\tSession " << m_sessionID << ", Read shutdown.");
      m_shutdownRead = false;
      return false;
    }

    SendReceiveStatus status;
    switch (selection) {
      case 0:
        PTRACE(5, "RTP_UDP\tSession " << m_sessionID << ", check for sending report.");
        if (!SendReport())
          return false;
        continue;

      case -2:
        if (ReadControlPDU() == e_AbortTransport)
          return false;
        continue;

      // Control is handled first, so reports are processed even when this pass returns a data
      // frame.
      case -3:
        if (ReadControlPDU() == e_AbortTransport)
          return false;
        status = ReadDataPDU(frame);
        break;

      case -1:
        status = ReadDataPDU(frame);
        break;

      case PChannel::ErrInterrupted:
        PTRACE(3, "RTP_UDP\tSession " << m_sessionID << ", Interrupted.");
        return false;

      default:
        PTRACE(1, "RTP_UDP\tSession " << m_sessionID << ", Select error: "
               << PChannel::GetErrorTextStatic(static_cast<PChannel::ErrorCode>(selection), 0));
        return false;
    }

    // Only an accepted data packet ends the loop, and ignored ones go back to the select. A
    // shutdown during processing discards the frame; the wake-up then makes the next select return
    // and the test above ends the read.
    if (status == e_ProcessPacket) {
      if (!m_shutdownRead)
        return true;
    }
    else if (status == e_AbortTransport)
      return false;
  }
}

bool RTP_UDP::SendDatagram(PUDPSocket & socket, bool isData, const void * data, PINDEX length, WORD port)
{
  // A bounded number of resends after the remote refused an earlier
  // datagram: the error may be reported again on every send.
  for (int attempt = 0; attempt <= MaxRefusedResends; ++attempt) {
    if (socket.WriteTo(data, length, m_remoteAddress, port))
      return true;
    if (!RemoteRefused(socket, PChannel::WriteGroup)) {
      PTRACE(1, "RTP_UDP\tSession " << m_sessionID << ", Write error on " << (isData ? "data" : "control")
             << " port (" << socket.GetErrorNumber(PChannel::WriteGroup) << "): "
             << socket.GetErrorText(PChannel::WriteGroup));
      return false;
    }
    // With MaxRefusedResends at 3, a refused datagram is tried four times in all before it is
    // given up.
    PTRACE(2, "RTP_UDP\tSession " << m_sessionID << ", " << (isData ? "data" : "control")
           << " port on remote not ready.");
  }
  return true;  // given up: the datagram is dropped, the media goes on
}

bool RTP_UDP::SendJudged(SendReceiveStatus verdict, PSafePtr<PUDPSocket> socket, bool isData, const void * data,
                         PINDEX length, WORD port)
{
  switch (verdict) {
    case e_IgnorePacket:
      return true;
    case e_AbortTransport:
      return false;
    default:
      break;
  }
  // The socket is tested after the verdict, so an ignored frame succeeds even without a socket.
  if (socket == nullptr)
    return false;
  return SendDatagram(*socket, isData, data, length, port);
}

bool RTP_UDP::WriteData(RTP_DataFrame & frame)
{
  // A write shutdown fails a single write and is then cleared; the next write goes ahead unless
  // Close(false) is called again.
  if (m_shutdownWrite) {
    PTRACE(3, "RTP_UDP\tSession " << m_sessionID << ", Write shutdown.");
    m_shutdownWrite = false;
    return false;
  }

  // Until a remote data port is known, writes succeed without calling OnSendData, so the frame is
  // neither stamped nor counted.
  if (!m_remoteAddress.IsValid() || m_remoteDataPort == 0)
    return true;

  const SendReceiveStatus verdict = OnSendData(frame);
  return SendJudged(verdict, m_dataSocket, true, static_cast<const BYTE *>(frame),
                    frame.GetHeaderSize() + frame.GetPayloadSize(), m_remoteDataPort);
}

bool RTP_UDP::WriteControl(RTP_ControlFrame & frame)
{
  if (!m_remoteAddress.IsValid() || m_remoteControlPort == 0)
    return true;

  // The send hook gets the compound's size and may change the length that goes out.
  PINDEX length = frame.GetCompoundSize();
  const SendReceiveStatus verdict = OnSendControl(frame, length);
  return SendJudged(verdict, m_controlSocket, false, static_cast<const BYTE *>(frame), length, m_remoteControlPort);
}

void RTP_UDP::Close(bool reading)
{
  if (!reading) {
    PTRACE(3, "RTP_UDP\tSession " << m_sessionID << ", Shutting down write.");
    m_shutdownWrite = true;
    return;
  }

  // A second read shutdown does nothing, so only one wake-up byte is ever sent.
  if (m_shutdownRead)
    return;

  PTRACE(3, "RTP_UDP\tSession " << m_sessionID << ", Shutting down read.");
  m_syncSourceIn = 0;
  m_shutdownRead = true;

  PSafePtr<PUDPSocket> data = m_dataSocket;
  PSafePtr<PUDPSocket> control = m_controlSocket;
  if (data == nullptr || control == nullptr)
    return;

  // The wake-up goes to the control socket's own bound address, never to
  // an address a NAT method maps it to.
  PIPSocket::Address address;
  WORD port = 0;
  control->PIPSocket::GetLocalAddress(address, port);
  if (!address.IsValid())
    address = PIPSocket::Address(127, 0, 0, 1);
  static const BYTE wakeUp = 0;
  // Sent from the data socket and its result left unchecked: the flag is already set, so any later
  // datagram or timer expiry also ends the read.
  data->WriteTo(&wakeUp, 1, address, port);
}

void RTP_UDP::Reopen(bool reading)
{
  // Only clears the flag; sockets closed by other means are not reopened here.
  if (reading)
    m_shutdownRead = false;
  else
    m_shutdownWrite = false;
}

PString RTP_UDP::GetLocalHostName()
{
  return PIPSocket::GetHostName();
}
