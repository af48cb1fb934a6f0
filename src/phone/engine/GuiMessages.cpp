/*
 * Constructors and trace forms of the messages the engine posts to the main window. Each
 * constructor passes its class name to GuiMessage, and the two completion messages also pass a
 * shorter process name. A message's PrintForm writes only its body; GuiMessage::PrintOn then
 * appends ":" and the object's address. GuiMessage::Process calls TraceMessageWithoutWindow when
 * the message reaches a null target.
 */
#include "phone/engine/GuiMessages.h"

#include "phone/engine/StateTexts.h"

#include "pbase/core/trace.h"

#include <ostream>

void TraceMessageWithoutWindow(const char * processName)
{
  // processName is the class name, or the short name given by the completion messages. For
  // example, a lost InitializeCompletedMessage traces "[InitializeCompleted::Process] CNubico
  // dialog is NULL".
  PTRACE(0, "[" << processName << "::Process] CNubico dialog is NULL");
}


GuiCallStateMessage::GuiCallStateMessage(const PString & callToken, int callState, const PString & remoteParty,
                                         int endReason, int sipStatusCode, const PString & sipStatusText)
  : GuiMessage("GuiCallStateMessage")
  , callToken(callToken)
  , callState(callState)
  , remoteParty(remoteParty)
  , endReason(endReason)
  , sipStatusCode(sipStatusCode)
  , sipStatusText(sipStatusText)
{
}


void GuiCallStateMessage::PrintForm(std::ostream & strm) const
{
  // The call state is printed as text. The remote party is quoted, so an empty one shows as ''.
  // The SIP code and text are separated by a single space, as in "404 Not Found".
  strm << "GuiCallState(" << callToken << ", " << GetCallStateText(callState) << ", '" << remoteParty << "', "
       << endReason << ", " << sipStatusCode << ' ' << sipStatusText << ")";
}


GuiRegistrationStateMessage::GuiRegistrationStateMessage(int state, bool wasRegistered, bool isRegistered,
                                                         int statusCode)
  : GuiMessage("GuiRegistrationStateMessage")
  , state(state)
  , wasRegistered(wasRegistered)
  , isRegistered(isRegistered)
  , statusCode(statusCode)
{
}


void GuiRegistrationStateMessage::PrintForm(std::ostream & strm) const
{
  // The state text is wide, so it is narrowed for this narrow stream. The booleans print as 1 or 0
  // on a stream without boolalpha.
  strm << "GuiRegistrationState(" << NarrowText(GetRegistrationStateText(state)) << ", " << wasRegistered << ", "
       << isRegistered << ", " << statusCode << ")";
}


GuiErrorMessage::GuiErrorMessage(int statusCode)
  : GuiMessage("GuiErrorMessage")
  , statusCode(statusCode)
{
}


void GuiErrorMessage::PrintForm(std::ostream & strm) const
{
  strm << "GuiError(" << statusCode << ")";
}


GuiBalanceMessage::GuiBalanceMessage(double balance, const PString & currency)
  : GuiMessage("GuiBalanceMessage")
  , balance(balance)
  , currency(currency)
{
}


void GuiBalanceMessage::PrintForm(std::ostream & strm) const
{
  // Balance and currency are separated by a space; the balance uses the stream's current number
  // format.
  strm << "GuiBalance(" << balance << ' ' << currency << ")";
}


GuiCreditTimeMessage::GuiCreditTimeMessage(int creditTime, bool valid)
  : GuiMessage("GuiCreditTimeMessage")
  , creditTime(creditTime)
  , valid(valid)
{
}


void GuiCreditTimeMessage::PrintForm(std::ostream & strm) const
{
  // valid prints as 1 or 0, so an invalid credit time still shows its number, as in
  // "GuiCreditTime(0, 0)".
  strm << "GuiCreditTime(" << creditTime << ", " << valid << ")";
}


GuiRateMessage::GuiRateMessage(double rate, bool valid)
  : GuiMessage("GuiRateMessage")
  , rate(rate)
  , valid(valid)
{
}


void GuiRateMessage::PrintForm(std::ostream & strm) const
{
  strm << "GuiRate(" << rate << ", " << valid << ")";
}


GuiSaveRemotePartyNumberMessage::GuiSaveRemotePartyNumberMessage(const PString & number)
  : GuiMessage("GuiSaveRemotePartyNumberMessage")
  , number(number)
{
}


void GuiSaveRemotePartyNumberMessage::PrintForm(std::ostream & strm) const
{
  strm << "GuiSaveRemotePartyNumber(" << number << ")";
}


MakeCallMessage::MakeCallMessage(const PString & number)
  : GuiMessage("MakeCallMessage")
  , number(number)
{
}


void MakeCallMessage::PrintForm(std::ostream & strm) const
{
  strm << "MakeCall(" << number << ")";
}


InitializeCompletedMessage::InitializeCompletedMessage()
  : GuiMessage("InitializeCompletedMessage", "InitializeCompleted")
{
}


void InitializeCompletedMessage::PrintForm(std::ostream & strm) const
{
  strm << "InitializeCompleted";
}


UnInitializeCompletedMessage::UnInitializeCompletedMessage()
  : GuiMessage("UnInitializeCompletedMessage", "UnInitializeCompleted")
{
}


void UnInitializeCompletedMessage::PrintForm(std::ostream & strm) const
{
  strm << "UnInitializeCompleted";
}


GuiNonceMessage::GuiNonceMessage(const PString & nonce)
  : GuiMessage("GuiNonceMessage")
  , nonce(nonce)
{
}


void GuiNonceMessage::PrintForm(std::ostream & strm) const
{
  strm << "GuiNonce(" << nonce << ")";
}


NewVersionAvailableMessage::NewVersionAvailableMessage(const PString & newVersion, const PString & downloadAddress,
                                                       const PString & message)
  : GuiMessage("NewVersionAvailableMessage")
  , newVersion(newVersion)
  , downloadAddress(downloadAddress)
  , message(message)
{
}


void NewVersionAvailableMessage::PrintForm(std::ostream & strm) const
{
  // Only the version is traced; the download address and the message text are left out.
  strm << "NewVersionAvailable(" << newVersion << ")";
}
