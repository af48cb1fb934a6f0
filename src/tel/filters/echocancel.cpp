/*
 * Both filters pass the frame payload to PAec: incoming frames go to Receive and sent frames to
 * Send. This happens only when the mode is not NoCancelation and the payload is non-empty.
 * SetParameters stores the parameters before it applies the buffer times.
 */
#include "tel/filters/echocancel.h"

#include "pbase/core/trace.h"

TelEchoCanceler::TelEchoCanceler(TickFunction tick)
  : PAec(tick)
  , receiveHandler(PCREATE_NOTIFIER(ReceivedPacket))
  , sendHandler(PCREATE_NOTIFIER(SentPacket))
{
  PTRACE(3, "Echo Canceler\tHandler created");
}

bool TelEchoCanceler::SetParameters(const Params & params)
{
  param = params;
  return SetBufferTime(param.m_minBufferTime, param.m_maxBufferTime);
}

void TelEchoCanceler::ReceivedPacket(RTP_DataFrame & frame, int)
{
  if (param.m_mode != NoCancelation && frame.GetPayloadSize() != 0)
    Receive(frame.GetPayloadPtr(), frame.GetPayloadSize());
}

void TelEchoCanceler::SentPacket(RTP_DataFrame & frame, int)
{
  if (param.m_mode != NoCancelation && frame.GetPayloadSize() != 0)
    Send(frame.GetPayloadPtr(), frame.GetPayloadSize());
}
