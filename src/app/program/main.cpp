// The phone program: binds the codec engine and the echo canceller, then
// runs the application inside the crash frame. With "--loopback" the
// loopback interface is its only network (a provider on the same machine,
// as in the demonstration).
#include "app/NubicoApp.h"
#include "codec-engine/adapters/adapter_registry.h"
#include "codec-engine/core/cpu_features.h"
#include "codec-engine/echo/canceller/canceller_table.h"
#include "gui/ProgramEntry.h"
#include "headless/LoopbackNetwork.h"
#include "tel/codec/CodecEngine.h"

#include "pbase/audio/aecengine.h"

#include <memory>
#include <string>

namespace {

CNubicoApp application;

const TelCodecEngine codecEngine = { SelectCpuSlot, CodecFindAdapter };

} // namespace

int main()
{
  TelBindCodecEngine(&codecEngine);
  PAecBindEngine(EcEngineBinding());
  std::unique_ptr<LoopbackNetwork> loopback;
  if (std::wstring(GetCommandLineW()).find(L" --loopback") != std::wstring::npos)
    loopback.reset(new LoopbackNetwork);
  return ProtectedAfxWinMain(GetModuleHandleW(nullptr), nullptr, GetCommandLineW(), SW_SHOWNORMAL);
}
