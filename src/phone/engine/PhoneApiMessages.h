// The requests to the phone engine: value messages posted to the engine's
// request queue and carried out, one at a time in posting order, on its
// request thread with the engine as target. A null target does nothing.
#pragma once

#include "pbaseex/MsgQueue/message.h"

class MyTelManager;

class CallMsg : public PMessage
{
  PCLASSINFO(CallMsg, PMessage)

  public:
    enum Mode
    {
      AnswerCall = 0,
      RejectCall = 1,
      MakeCall = 2,
      HangupCall = 3,
      ClearAllCalls = 4
    };

    // The text: the number to dial (MakeCall), the token of the call meant
    // (empty: the current call), nothing (ClearAllCalls).
    CallMsg(int mode, const PString & text);

    // "MakeCall(<text>):<address>"; "ClearAllCalls"; "Unknown(0x<mode>)".
    void PrintOn(std::ostream & strm) const override;
    void Process(PObject * target) override;

    const int mode;
    const PString text;
};

class SendDTMFMsg : public PMessage
{
  PCLASSINFO(SendDTMFMsg, PMessage)

  public:
    explicit SendDTMFMsg(char digit);

    void PrintOn(std::ostream & strm) const override;
    void Process(PObject * target) override;

    const char digit;
};

class InitializeMsg : public PMessage
{
  PCLASSINFO(InitializeMsg, PMessage)

  public:
    InitializeMsg();
    void Process(PObject * target) override;
};

class UnInitializeMsg : public PMessage
{
  PCLASSINFO(UnInitializeMsg, PMessage)

  public:
    UnInitializeMsg();
    void Process(PObject * target) override;
};

class SIPRegisterMsg : public PMessage
{
  PCLASSINFO(SIPRegisterMsg, PMessage)

  public:
    // The registrars separated by ";"; port 0 uses their texts unchanged.
    SIPRegisterMsg(const PString & registrars, const PString & userName, const PString & authName,
                   const PString & password, const PString & realm, unsigned port);

    // The password is shown as "****" alone: not one of its characters
    // reaches the trace.
    void PrintOn(std::ostream & strm) const override;
    void Process(PObject * target) override;

    const PString registrars;
    const PString userName;
    const PString authName;
    const PString password;
    const PString realm;
    const unsigned port;
};

class SIPUnRegisterMsg : public PMessage
{
  PCLASSINFO(SIPUnRegisterMsg, PMessage)

  public:
    SIPUnRegisterMsg(const PString & registrar, const PString & userName, unsigned port);

    void PrintOn(std::ostream & strm) const override;
    void Process(PObject * target) override;

    const PString registrar;
    const PString userName;
    const unsigned port;
};

class SIPSetStunMsg : public PMessage
{
  PCLASSINFO(SIPSetStunMsg, PMessage)

  public:
    // STUN servers separated by ";".
    explicit SIPSetStunMsg(const PString & servers);

    void PrintOn(std::ostream & strm) const override;
    void Process(PObject * target) override;

    const PString servers;
};

// True when every character is one of "1234567890*#" (an empty text passes).
bool IsDialCharacter(const PString & text);
