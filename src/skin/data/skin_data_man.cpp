/*
 * Holds a loaded skin in three name-keyed tables: top-level objects, images and sounds. It also
 * keeps a pointer to the system colour table, which is one of the objects. LoadFromStream unpacks
 * the data, checks the header, and sets the global format version for the length of the load. It
 * then reads objects, images and sounds in that order and creates resources last. Any failure
 * clears everything and records an error code. SaveToStream writes the same layout at the current
 * version and packs it. Every table access takes one lock, which callers reach again through Clear
 * and AddObject.
 */
#include "skin/data/skin_data_man.h"

#include "skin/data/memory_stream.h"
#include "skin/data/resource_data.h"
#include "skin/data/window_data.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// The smallest common record: name, three colours, second text, value and
// child count.
const uint32_t MinRecordSize = 51 + 12 + 51 + 4 + 4;

// Sets the engine's format version for the length of a load.
class VersionScope
{
  public:
    // Restores the current format version on every return from LoadFromStream, including failures,
    // so later Since checks do not stay on an old minor.
    ~VersionScope() { SkinSetFormatVersion(SkinCurrentMajor, SkinCurrentMinor); }
};

// Rejects a count whose entries, each at its minimum size, would not fit in what remains. For
// example, 1000 entries of 126 bytes need 126000 bytes. Fewer than 4 bytes left also fails.
bool ReadCount(CMemoryStream & stream, uint32_t & count, uint32_t itemSize)
{
  if (stream.GetRemaining() < sizeof count)
    return false;
  stream.Read(&count, sizeof count);
  return uint64_t(count) * itemSize <= stream.GetRemaining();
}

// An entry with the same name replaces the old one, which is destroyed.
template <typename Map, typename Item>
void Store(Map & map, std::unique_ptr<Item> item)
{
  std::string key = item->GetName();
  map[key] = std::move(item);
}

} // namespace

CSkinDataMan::CSkinDataMan()
  : error(NoError), header{}, colorTable(nullptr), version{ SkinCurrentMajor, SkinCurrentMinor }
{
  // Clear also resets the global format version to the current one.
  Clear();
  memcpy(header.signature, SkinFileSignature, sizeof header.signature);
  header.major = SkinCurrentMajor;
  header.minor = SkinCurrentMinor;
}

CSkinDataMan::~CSkinDataMan()
{
  Clear();
}

void CSkinDataMan::Clear()
{
  std::lock_guard<CSkinLock> guard(lock);
  // The colour-table pointer is dropped before the objects it points into are destroyed.
  colorTable = nullptr;
  objects.clear();
  images.clear();
  sounds.clear();
  SkinSetFormatVersion(SkinCurrentMajor, SkinCurrentMinor);
  version = SkinFormatVersion{ SkinCurrentMajor, SkinCurrentMinor };
}

bool CSkinDataMan::Fail(Error code)
{
  // Clearing first means a failed load leaves no partial skin behind.
  Clear();
  error = code;
  return false;
}

bool CSkinDataMan::LoadFromStream(CMemoryStream & packed)
{
  // Fail calls Clear while this lock is held, and ReadTables calls AddObject, so CSkinLock must
  // let the same thread lock again.
  Clear();
  std::lock_guard<CSkinLock> guard(lock);
  VersionScope scope;
  CMemoryStream stream;
  if (!SkinUnpackStream(packed, stream))
    return Fail(ErrorUnpack);
  stream.Rewind();
  if (stream.Read(&header, sizeof header) != sizeof header)
    return Fail(ErrorHeader);
  // The major version must match exactly, and the minor may be older but not newer. An older minor
  // is then set globally, so the readers' Since checks take the old layout.
  if (memcmp(header.signature, SkinFileSignature, SkinFileSignatureLength) != 0 || header.major != SkinCurrentMajor ||
      header.minor > SkinCurrentMinor)
    return Fail(ErrorFormat);
  version = SkinFormatVersion{ header.major, header.minor };
  SkinSetFormatVersion(header.major, header.minor);
  if (!ReadTables(stream))
    return Fail(ErrorRecord);
  // Resources are created only after every table is read, so image parts can find their source
  // images.
  for (auto & object : objects)
    object.second->CreateResources();
  return true;
}

bool CSkinDataMan::ReadTables(CMemoryStream & stream)
{
  // Each top-level object needs at least its 4-byte kind code.
  if (uint64_t(header.objectCount) * 4 > stream.GetRemaining())
    return false;
  for (uint32_t i = 0; i < header.objectCount; ++i) {
    if (stream.GetRemaining() < 4)
      return false;
    uint32_t kind = SkinReadKind(stream);
    std::unique_ptr<CSkinData> object = SkinCreateData(kind, SkinPlace::TopLevel);
    if (!object)
      continue;
    object->SetOwner(this);
    // On a failed record the object is discarded. The caller's Fail then clears everything already
    // stored.
    if (!object->Load(stream))
      return false;
    AddObject(std::move(object));
  }

  uint32_t count = 0;
  if (!ReadCount(stream, count, 4 + MinRecordSize))
    return false;
  for (uint32_t i = 0; i < count; ++i) {
    // The kind code is read and ignored. Every entry in this table is read as an image.
    SkinReadKind(stream);
    auto image = std::make_unique<CImageSkinData>();
    image->SetOwner(this);
    if (!image->Load(stream))
      return false;
    Store(images, std::move(image));
  }

  if (!ReadCount(stream, count, 4 + MinRecordSize))
    return false;
  for (uint32_t i = 0; i < count; ++i) {
    SkinReadKind(stream);
    auto sound = std::make_unique<CVoiceSkinData>();
    sound->SetOwner(this);
    if (!sound->Load(stream))
      return false;
    Store(sounds, std::move(sound));
  }
  return true;
}

void CSkinDataMan::AddObject(std::unique_ptr<CSkinData> object)
{
  std::lock_guard<CSkinLock> guard(lock);
  object->SetOwner(this);
  // The table a replaced object was must not outlive it.
  auto old = objects.find(object->GetName());
  if (old != objects.end() && old->second.get() == colorTable)
    colorTable = nullptr;
  // If several colour tables are added, the last one added becomes the table.
  if (object->GetKind() == SkinKindSysColorTable)
    colorTable = static_cast<CSkinSysColorTable *>(object.get());
  Store(objects, std::move(object));
}

void CSkinDataMan::AddImage(std::unique_ptr<CImageSkinData> image)
{
  std::lock_guard<CSkinLock> guard(lock);
  image->SetOwner(this);
  Store(images, std::move(image));
}

void CSkinDataMan::AddSound(std::unique_ptr<CVoiceSkinData> sound)
{
  std::lock_guard<CSkinLock> guard(lock);
  sound->SetOwner(this);
  Store(sounds, std::move(sound));
}

void CSkinDataMan::CreateResources()
{
  std::lock_guard<CSkinLock> guard(lock);
  for (auto & object : objects)
    object.second->CreateResources();
}

bool CSkinDataMan::LoadFromFile(const char * path)
{
  CMemoryStream stream;
  // A null path or an unreadable file clears the skin and records ErrorFile.
  if (path == nullptr || !stream.LoadFile(path)) {
    Clear();
    error = ErrorFile;
    return false;
  }
  return LoadFromStream(stream);
}

bool CSkinDataMan::SaveToStream(CMemoryStream & packed)
{
  std::lock_guard<CSkinLock> guard(lock);
  // Starts from the stored header so its other fields are kept. The signature, version and object
  // count are refreshed.
  SkinFileHeader written = header;
  memcpy(written.signature, SkinFileSignature, SkinFileSignatureLength);
  written.major = SkinCurrentMajor;
  written.minor = SkinCurrentMinor;
  written.objectCount = uint32_t(objects.size());
  CMemoryStream stream;
  bool ok = stream.Append(&written, sizeof written) == sizeof written;
  // Once ok is false, the short-circuit stops further Save calls. Objects are written in name
  // order.
  for (auto & object : objects)
    ok = ok && object.second->Save(stream);
  uint32_t count = uint32_t(images.size());
  ok = ok && stream.Append(&count, sizeof count) == sizeof count;
  for (auto & image : images)
    ok = ok && image.second->Save(stream);
  count = uint32_t(sounds.size());
  ok = ok && stream.Append(&count, sizeof count) == sizeof count;
  for (auto & sound : sounds)
    ok = ok && sound.second->Save(stream);
  // The tables are written in the same order LoadFromStream reads them, each after its count.
  return ok && SkinPackStream(stream, packed);
}

bool CSkinDataMan::SaveToFile(const char * path)
{
  CMemoryStream packed;
  if (!SaveToStream(packed))
    return false;
  FILE * file = fopen(path, "wb");
  if (file == nullptr)
    return false;
  bool ok = fwrite(packed.GetData(), 1, packed.GetSize(), file) == packed.GetSize();
  // The result of fclose is checked because buffered write errors can surface only when the file
  // is closed.
  return fclose(file) == 0 && ok;
}

// Searches in order: top-level objects by name, their children depth-first, then images, then
// sounds. The first hit wins.
CSkinData * CSkinDataMan::FindObject(const char * name)
{
  if (name == nullptr)
    return nullptr;
  std::lock_guard<CSkinLock> guard(lock);
  auto found = objects.find(name);
  if (found != objects.end())
    return found->second.get();
  for (auto & object : objects)
    if (CSkinData * child = object.second->FindChildByName(name))
      return child;
  auto image = images.find(name);
  if (image != images.end())
    return image->second.get();
  auto sound = sounds.find(name);
  if (sound != sounds.end())
    return sound->second.get();
  return nullptr;
}

CSkinData * CSkinDataMan::FindObjectByKind(uint32_t kind)
{
  // Control-bar lookups resolve to the tool-bar object.
  if (kind == SkinKindControlBar)
    kind = SkinKindToolBar;
  // Looks up the kind's name first. This may return a child, image or sound of that name.
  // Otherwise it falls back to the first object of the kind in name order.
  if (const char * name = SkinKindName(kind))
    if (CSkinData * object = FindObject(name))
      return object;
  std::lock_guard<CSkinLock> guard(lock);
  for (auto & object : objects)
    if (object.second->GetKind() == kind)
      return object.second.get();
  return nullptr;
}

CDibImage * CSkinDataMan::GetImage(const char * name)
{
  if (name == nullptr)
    return nullptr;
  std::lock_guard<CSkinLock> guard(lock);
  auto found = images.find(name);
  // Returns a pointer into the stored image. It stays valid only until that image is replaced or
  // the skin is cleared.
  return found != images.end() ? &found->second->image : nullptr;
}
