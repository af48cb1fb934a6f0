/*
 * Finds the handler for a message by walking message maps from a class's own table through its
 * bases. Each table ends with an End entry, and each map's base function returns the next map,
 * ending at CCmdTarget's null. OnCmdMsg uses this lookup to run a command handler for a command
 * code and identifier.
 */
#include "winframe/message_map.h"

namespace winframe {

const MessageMapEntry * FindEntry(const MessageMap * map, EntryKind kind, UINT message, UINT id)
{
  // The chain ends at a map with no base function or one that returns null.
  for (; map != nullptr; map = map->base != nullptr ? map->base() : nullptr) {
    for (const MessageMapEntry * entry = map->entries; entry->kind != EntryKind::End; ++entry) {
      if (entry->kind != kind)
        continue;
      switch (kind) {
        case EntryKind::Registered:
          // Message 0 never matches, so a registered variable that still holds 0 cannot catch
          // anything.
          if (*entry->registered == message && message != 0)
            return entry;
          break;
        case EntryKind::Command:
        case EntryKind::Notify:
          if (entry->message == message && id >= entry->firstId && id <= entry->lastId)
            return entry;
          break;
        default:
          if (entry->message == message)
            return entry;
      }
    }
  }
  return nullptr;
}

} // namespace winframe

bool CCmdTarget::OnCmdMsg(UINT id, UINT code)
{
  const winframe::MessageMapEntry * entry =
    winframe::FindEntry(GetMessageMap(), winframe::EntryKind::Command, code, id);
  if (entry == nullptr)
    return false;
  // The identifier goes in as wParam, where range handlers read it.
  entry->handler(*this, id, 0);
  return true;
}
