// What the phone engine tells the main window: value messages posted to the
// window's thread through its PMsgQueueToMFC. Each prints itself for the
// trace and, when processed, hands itself to the window's handler.
#pragma once

#include "pbaseex/MsgQueue/message.h"

class GuiCallStateMessage;
class GuiRegistrationStateMessage;
class GuiErrorMessage;
class GuiBalanceMessage;
class GuiCreditTimeMessage;
class GuiRateMessage;
class GuiSaveRemotePartyNumberMessage;
class MakeCallMessage;
class InitializeCompletedMessage;
class UnInitializeCompletedMessage;
class GuiNonceMessage;
class NewVersionAvailableMessage;

// The receiving side: the main window, or a host standing in for it. Every
// handler runs on the window's thread; the defaults ignore the message.
class GuiMessageHandler
{
  public:
    virtual ~GuiMessageHandler() = default;

    virtual void OnGuiMessage(const GuiCallStateMessage &) { }
    virtual void OnGuiMessage(const GuiRegistrationStateMessage &) { }
    virtual void OnGuiMessage(const GuiErrorMessage &) { }
    virtual void OnGuiMessage(const GuiBalanceMessage &) { }
    virtual void OnGuiMessage(const GuiCreditTimeMessage &) { }
    virtual void OnGuiMessage(const GuiRateMessage &) { }
    virtual void OnGuiMessage(const GuiSaveRemotePartyNumberMessage &) { }
    virtual void OnGuiMessage(const MakeCallMessage &) { }
    virtual void OnGuiMessage(const InitializeCompletedMessage &) { }
    virtual void OnGuiMessage(const UnInitializeCompletedMessage &) { }
    virtual void OnGuiMessage(const GuiNonceMessage &) { }
    virtual void OnGuiMessage(const NewVersionAvailableMessage &) { }
};

// The trace line of a message that arrived with no window to process it.
void TraceMessageWithoutWindow(const char * processName);

// A message whose Process gives it to the target's handler (nothing for a
// target that is none, and only a trace line for a missing one). Printed as
// its own form, ":" and its address. The trace names the message by its
// process name, which is its class name unless given.
template <class Derived>
class GuiMessage : public PMessage
{
  public:
    explicit GuiMessage(const char * name, const char * processName = nullptr)
      : PMessage(name)
      , processName(processName != nullptr ? processName : name)
    {
    }

    void Process(PObject * target) override
    {
      if (target == nullptr)
        TraceMessageWithoutWindow(processName);
      else if (GuiMessageHandler * handler = dynamic_cast<GuiMessageHandler *>(target))
        handler->OnGuiMessage(static_cast<const Derived &>(*this));
    }

    void PrintOn(std::ostream & strm) const override
    {
      static_cast<const Derived &>(*this).PrintForm(strm);
      strm << ":" << static_cast<const void *>(this);
    }

  private:
    const char * processName;
};

class GuiCallStateMessage : public GuiMessage<GuiCallStateMessage>
{
  public:
    GuiCallStateMessage(const PString & callToken, int callState, const PString & remoteParty,
                        int endReason, int sipStatusCode, const PString & sipStatusText);

    // "GuiCallState(<token>, <state text>, '<remote>', <reason>, <code> <text>)".
    void PrintForm(std::ostream & strm) const;

    const PString callToken;
    const int callState;
    const PString remoteParty;
    const int endReason;
    const int sipStatusCode;
    const PString sipStatusText;
};

class GuiRegistrationStateMessage : public GuiMessage<GuiRegistrationStateMessage>
{
  public:
    GuiRegistrationStateMessage(int state, bool wasRegistered, bool isRegistered, int statusCode);

    // "GuiRegistrationState(<state text>, <was>, <is>, <code>)".
    void PrintForm(std::ostream & strm) const;

    const int state;
    const bool wasRegistered;
    const bool isRegistered;
    const int statusCode;
};

class GuiErrorMessage : public GuiMessage<GuiErrorMessage>
{
  public:
    explicit GuiErrorMessage(int statusCode);

    // "GuiError(<code>)".
    void PrintForm(std::ostream & strm) const;

    const int statusCode;
};

class GuiBalanceMessage : public GuiMessage<GuiBalanceMessage>
{
  public:
    GuiBalanceMessage(double balance, const PString & currency);

    // "GuiBalance(<balance> <currency>)".
    void PrintForm(std::ostream & strm) const;

    const double balance;
    const PString currency;
};

class GuiCreditTimeMessage : public GuiMessage<GuiCreditTimeMessage>
{
  public:
    GuiCreditTimeMessage(int creditTime, bool valid);

    // "GuiCreditTime(<time>, <valid>)".
    void PrintForm(std::ostream & strm) const;

    const int creditTime;
    const bool valid;
};

class GuiRateMessage : public GuiMessage<GuiRateMessage>
{
  public:
    GuiRateMessage(double rate, bool valid);

    // "GuiRate(<rate>, <valid>)".
    void PrintForm(std::ostream & strm) const;

    const double rate;
    const bool valid;
};

class GuiSaveRemotePartyNumberMessage : public GuiMessage<GuiSaveRemotePartyNumberMessage>
{
  public:
    explicit GuiSaveRemotePartyNumberMessage(const PString & number);

    // "GuiSaveRemotePartyNumber(<number>)".
    void PrintForm(std::ostream & strm) const;

    const PString number;
};

class MakeCallMessage : public GuiMessage<MakeCallMessage>
{
  public:
    explicit MakeCallMessage(const PString & number);

    // "MakeCall(<number>)".
    void PrintForm(std::ostream & strm) const;

    const PString number;
};

class InitializeCompletedMessage : public GuiMessage<InitializeCompletedMessage>
{
  public:
    InitializeCompletedMessage();

    // "InitializeCompleted".
    void PrintForm(std::ostream & strm) const;
};

class UnInitializeCompletedMessage : public GuiMessage<UnInitializeCompletedMessage>
{
  public:
    UnInitializeCompletedMessage();

    // "UnInitializeCompleted".
    void PrintForm(std::ostream & strm) const;
};

class GuiNonceMessage : public GuiMessage<GuiNonceMessage>
{
  public:
    explicit GuiNonceMessage(const PString & nonce);

    // "GuiNonce(<nonce>)".
    void PrintForm(std::ostream & strm) const;

    const PString nonce;
};

class NewVersionAvailableMessage : public GuiMessage<NewVersionAvailableMessage>
{
  public:
    NewVersionAvailableMessage(const PString & newVersion, const PString & downloadAddress, const PString & message);

    // "NewVersionAvailable(<version>)".
    void PrintForm(std::ostream & strm) const;

    const PString newVersion;
    const PString downloadAddress;
    const PString message;
};
