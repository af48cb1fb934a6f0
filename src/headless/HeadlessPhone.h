// The phone without its window: a message-only window receives the engine's
// GUI messages and prints each as one line; the host registers, places the
// call of its command line and hangs it up after its length, answers
// incoming calls when asked to, and ends after the engine's shut-down.
#pragma once

#include "headless/HostOptions.h"
#include "phone/engine/GuiMessages.h"

#include "pbaseex/MsgQueue/msgqueuetomfc.h"

#include <atomic>
#include <ostream>

class MyTelManager;

class HeadlessPhone : public PObject, public GuiMessageHandler
{
  PCLASSINFO(HeadlessPhone, PObject)

  public:
    // The window message the engine's messages arrive with.
    static constexpr UINT EngineMessage = WM_APP + 1;

    // Makes the window (on the calling thread, which runs its loop).
    HeadlessPhone(const HostOptions & options, std::ostream & out);
    ~HeadlessPhone() override;

    HeadlessPhone(const HeadlessPhone &) = delete;
    HeadlessPhone & operator=(const HeadlessPhone &) = delete;

    // False when the window could not be made (no display under Wine).
    bool IsOpen() const { return window != nullptr; }
    HWND GetWindow() const { return window; }
    // Where the engine posts its GUI messages.
    PMsgQueueBase & GuiQueue() { return guiQueue; }

    // The engine that carries out the host's requests; then initialises it.
    void Start(MyTelManager & engine);
    // From any thread, once: asks the engine to shut down.
    void RequestShutDown();
    // Runs the window's messages until the engine has shut down.
    int RunMessageLoop();
    bool HasEnded() const { return ended; }

    void OnGuiMessage(const GuiCallStateMessage & message) override;
    void OnGuiMessage(const GuiRegistrationStateMessage & message) override;
    void OnGuiMessage(const GuiErrorMessage & message) override;
    void OnGuiMessage(const GuiBalanceMessage & message) override;
    void OnGuiMessage(const GuiCreditTimeMessage & message) override;
    void OnGuiMessage(const GuiRateMessage & message) override;
    void OnGuiMessage(const InitializeCompletedMessage & message) override;
    void OnGuiMessage(const UnInitializeCompletedMessage & message) override;

  protected:
    // Hands a request to the engine (tests record it instead).
    virtual void PostRequest(PMessage * request);

  private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void OnCallLengthReached();

    const HostOptions options;
    std::ostream & out;
    HWND window;
    PMsgQueueToMFC guiQueue;
    MyTelManager * engine;
    std::atomic<bool> shutDownRequested;
    bool callPlaced;
    bool ended;
};
