/*
 * Carries out the engine requests: each Process looks its target up as a MyTelManager and calls
 * the matching engine method, and each PrintOn writes a readable form for the trace. A target of
 * any other type is ignored in the same way as a null one. Every printed form ends with the
 * message's own address, so two requests with equal text stay apart in a trace.
 */
#include "phone/engine/PhoneApiMessages.h"

#include "phone/engine/GuiMessages.h"
#include "phone/engine/MyTelManager.h"

#include <ostream>

namespace {

// dynamic_cast yields null both for a null target and for an object that is not the engine, so
// callers need only one check.
MyTelManager * Engine(PObject * target)
{
  return dynamic_cast<MyTelManager *>(target);
}

// The request's own address after its printed form.
std::ostream & Address(std::ostream & strm, const PMessage & msg)
{
  return strm << ":" << static_cast<const void *>(&msg);
}

} // namespace


CallMsg::CallMsg(int mode, const PString & text)
  : PMessage("CallMsg")
  , mode(mode)
  , text(text)
{
}


void CallMsg::PrintOn(std::ostream & strm) const
{
  // Every form, unknown ones included, gets the address suffix below; a mode of 7 prints as
  // Unknown(0x7) followed by it.
  switch (mode) {
    case AnswerCall: strm << "AnswerCall(" << text << ")"; break;
    case RejectCall: strm << "RejectCall(" << text << ")"; break;
    case MakeCall: strm << "MakeCall(" << text << ")"; break;
    case HangupCall: strm << "HangupCall(" << text << ")"; break;
    case ClearAllCalls: strm << "ClearAllCalls"; break;
    default: strm << psprintf("Unknown(0x%x)", unsigned(mode));
  }
  Address(strm, *this);
}


void CallMsg::Process(PObject * target)
{
  MyTelManager * engine = Engine(target);
  if (engine == nullptr)
    return;

  // Answer and reject differ only in the flag passed to AnswerCall; an unknown mode does nothing.
  switch (mode) {
    case AnswerCall:
      engine->AnswerCall(true, text);
      break;
    case RejectCall:
      engine->AnswerCall(false, text);
      break;
    case MakeCall:
      // The window records the number even when the call is then refused.
      engine->PostToGui(new GuiSaveRemotePartyNumberMessage(text));
      engine->MakeCall(text);
      break;
    case HangupCall:
      engine->HangupCall(text);
      break;
    case ClearAllCalls:
      // The state goes to CallDisconnecting before the calls are cleared as ended by the local
      // user.
      engine->SetCallState(MyTelManager::CallDisconnecting, PString(), MyTelManager::NoEndReason);
      engine->ClearAllCalls(TelConnection::EndedByLocalUser, false);
      break;
    default:
      break;
  }
}


SendDTMFMsg::SendDTMFMsg(char digit)
  : PMessage("SendDTMFMsg")
  , digit(digit)
{
}


void SendDTMFMsg::PrintOn(std::ostream & strm) const
{
  Address(strm << "SendDTMF(" << digit << ")", *this);
}


void SendDTMFMsg::Process(PObject * target)
{
  if (MyTelManager * engine = Engine(target))
    engine->SendUserInput(digit);
}


InitializeMsg::InitializeMsg()
  : PMessage("InitializeMsg")
{
}


void InitializeMsg::Process(PObject * target)
{
  if (MyTelManager * engine = Engine(target))
    engine->Initialize();
}


UnInitializeMsg::UnInitializeMsg()
  : PMessage("UnInitializeMsg")
{
}


void UnInitializeMsg::Process(PObject * target)
{
  if (MyTelManager * engine = Engine(target))
    engine->Uninitialize();
}


SIPRegisterMsg::SIPRegisterMsg(const PString & registrars, const PString & userName, const PString & authName,
                               const PString & password, const PString & realm, unsigned port)
  : PMessage("SIPRegisterMsg")
  , registrars(registrars)
  , userName(userName)
  , authName(authName)
  , password(password)
  , realm(realm)
  , port(port)
{
}


void SIPRegisterMsg::PrintOn(std::ostream & strm) const
{
  // Only the password is masked; the port is left out of the printed form.
  strm << "SipRegister('" << registrars << "', '" << userName << "', '" << authName << "', '****', '" << realm
       << "')";
  Address(strm, *this);
}


void SIPRegisterMsg::Process(PObject * target)
{
  if (MyTelManager * engine = Engine(target))
    engine->Register(registrars, userName, authName, password, realm, port);
}


SIPUnRegisterMsg::SIPUnRegisterMsg(const PString & registrar, const PString & userName, unsigned port)
  : PMessage("SIPUnRegisterMsg")
  , registrar(registrar)
  , userName(userName)
  , port(port)
{
}


void SIPUnRegisterMsg::PrintOn(std::ostream & strm) const
{
  Address(strm << "SipUnregister(" << registrar << ", " << userName << ")", *this);
}


void SIPUnRegisterMsg::Process(PObject * target)
{
  if (MyTelManager * engine = Engine(target))
    engine->Unregister(registrar, userName, port);
}


SIPSetStunMsg::SIPSetStunMsg(const PString & servers)
  : PMessage("SIPSetStunMsg")
  , servers(servers)
{
}


void SIPSetStunMsg::PrintOn(std::ostream & strm) const
{
  Address(strm << "SIPSetStunMsg(" << servers << ")", *this);
}


void SIPSetStunMsg::Process(PObject * target)
{
  if (MyTelManager * engine = Engine(target))
    engine->SetSTUNServer(servers);
}


bool IsDialCharacter(const PString & text)
{
  // FindSpan gives the first position holding a character outside the set, or PMaxIndex when there
  // is none. '12#' gives PMaxIndex, so true, while '12a' gives 2, so false.
  return text.FindSpan("1234567890*#") == PMaxIndex;
}
