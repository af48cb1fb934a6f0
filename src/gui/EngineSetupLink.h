// The setup pages' view of the running phone engine.
#pragma once

#include "gui/PhoneWindow.h"

// Only the reference below names the manager, so a forward declaration is enough here.
class MyTelManager;

// The concrete SetupEngine (the interface comes from PhoneWindow.h): every override forwards to
// the manager it was built with.
class EngineSetupLink : public SetupEngine
{
  public:
    // Stores a reference only, so the manager must outlive this object.
    explicit EngineSetupLink(MyTelManager & engine) : engine(engine) { }

    bool HasSipEndPoint() const override;
    bool HasSoundEndPoint() const override;
    void PostRequest(PMessage * request) override;
    unsigned CountRegistrations() const override;
    void SetProxy(const PString & host, const PString & user, const PString & password) override;
    void OpenTunnel(const PString & host, unsigned port) override;
    void SetSendUserInputMode(int mode) override;
    int GetRegistrationState() const override;
    void SetRegistrationState(int state, int code) override;
    PStringArray GetDeviceNames(bool playing) const override;
    PString GetDefaultDevice(bool playing) const override;
    PString GetCurrentDevice(bool playing) const override;
    void SetDevice(bool playing, const PString & name) override;
    void SetEchoCancelParams(int mode, int minBuffer, int maxBuffer) override;
    void SetCodecOrder() override;
    PString GetTraceFilePath() const override;
    bool ApplyTraceSettings() override;

  private:
    // Not owned. Every call goes through this reference, and nothing replaces it after
    // construction.
    MyTelManager & engine;
};
