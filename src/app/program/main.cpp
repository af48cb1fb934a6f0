// The phone program: binds the codec engine and the echo canceller, then
// runs the application inside the crash frame.
#include "app/NubicoApp.h"
#include "codec-engine/adapters/adapter_registry.h"
#include "codec-engine/core/cpu_features.h"
#include "codec-engine/echo/canceller/canceller_table.h"
#include "gui/ProgramEntry.h"
#include "tel/codec/CodecEngine.h"

#include "pbase/audio/aecengine.h"

namespace {

CNubicoApp application;

const TelCodecEngine codecEngine = { SelectCpuSlot, CodecFindAdapter };

} // namespace

int main()
{
  TelBindCodecEngine(&codecEngine);
  PAecBindEngine(EcEngineBinding());
  return ProtectedAfxWinMain(GetModuleHandleW(nullptr), nullptr, GetCommandLineW(), SW_SHOWNORMAL);
}
