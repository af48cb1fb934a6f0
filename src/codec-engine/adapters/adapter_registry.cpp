/*
 * Finds a codec adapter by the name its GetInfo reports, asking each table with a null handle so
 * that only its defaults are read. CodecFindAdapter searches the engine's built-in list through
 * the general search.
 */
#include "codec-engine/adapters/adapter_registry.h"

#include "codec-engine/adapters/g723_adapter.h"
#include "codec-engine/adapters/g726_adapter.h"
#include "codec-engine/adapters/g729_adapter.h"

#include <string.h>

namespace {

// The adapters built into the engine; null ends the list.
const CodecFunctionTable * const engineAdapters[] = { &G726CodecTable, &G723CodecTable, &G729ACodecTable, &G729ICodecTable,
                                                         nullptr };

} // namespace

const CodecFunctionTable * CodecFindAdapterIn(const CodecFunctionTable * const * tables,
                                              int32_t count, const char * name)
{
  if (tables == nullptr || name == nullptr)
    return nullptr;
  // Null tables, tables without GetInfo, and tables whose GetInfo fails or gives no name are
  // skipped; the first match wins.
  for (int32_t i = 0; i < count; ++i) {
    const CodecFunctionTable * table = tables[i];
    CodecInfo info = {};
    if (table != nullptr && table->GetInfo != nullptr &&
        table->GetInfo(nullptr, &info) == CodecNoError &&
        info.name != nullptr && strcmp(info.name, name) == 0)
      return table;
  }
  return nullptr;
}

const CodecFunctionTable * CodecFindAdapter(const char * name)
{
  // The count leaves out the trailing null.
  const int32_t count = static_cast<int32_t>(sizeof(engineAdapters) / sizeof(engineAdapters[0])) - 1;
  return CodecFindAdapterIn(engineAdapters, count, name);
}
