// One loaded skin: its objects, images and sounds by name, its system-colour
// table and its format version; read from a packed skin and written back.
#pragma once

#include "skin/data/skin_data.h"
#include "skin/data/skin_lock.h"
#include "skin/image/dib_image.h"

#include <map>
#include <memory>
#include <string>

class CImageSkinData;
class CSkinSysColorTable;
class CVoiceSkinData;

class CSkinDataMan
{
  public:
    // Why the last load failed.
    enum Error : int32_t
    {
      NoError = 0,
      ErrorFile = 4,        // the file cannot be opened or read whole
      ErrorUnpack = 5,      // the container does not unpack to its stated size
      ErrorHeader = 6,      // shorter than the header
      ErrorFormat = 7,      // not a skin, or a version other than 1.0 to 1.18
      ErrorRecord = 8       // a record runs past the stream, or a count, length or text lies
    };

    typedef std::map<std::string, std::unique_ptr<CSkinData>> ObjectMap;
    typedef std::map<std::string, std::unique_ptr<CImageSkinData>> ImageMap;
    typedef std::map<std::string, std::unique_ptr<CVoiceSkinData>> SoundMap;

    CSkinDataMan();
    ~CSkinDataMan();

    CSkinDataMan(const CSkinDataMan &) = delete;
    CSkinDataMan & operator=(const CSkinDataMan &) = delete;

    void Lock() { lock.lock(); }
    void Unlock() { lock.unlock(); }

    void Clear();
    bool LoadFromStream(CMemoryStream & packed);
    bool LoadFromFile(const char * path);
    // Writes the skin as a packed container of the current format.
    bool SaveToStream(CMemoryStream & packed);
    bool SaveToFile(const char * path);

    CSkinData * FindObject(const char * name);
    CSkinData * FindObjectByKind(uint32_t kind);
    CDibImage * GetImage(const char * name);

    int32_t GetError() const { return error; }
    SkinFormatVersion GetVersion() const { return version; }
    CSkinSysColorTable * GetSysColorTable() const { return colorTable; }
    const SkinFileHeader & GetHeader() const { return header; }

    // The tables, for writers and tools.
    const ObjectMap & GetObjects() const { return objects; }
    const ImageMap & GetImages() const { return images; }
    const SoundMap & GetSounds() const { return sounds; }
    SkinFileHeader & EditHeader() { return header; }
    // Takes a top-level object, image or sound in place of one of its name.
    void AddObject(std::unique_ptr<CSkinData> object);
    void AddImage(std::unique_ptr<CImageSkinData> image);
    void AddSound(std::unique_ptr<CVoiceSkinData> sound);
    // Builds the GDI resources of every object.
    void CreateResources();

  private:
    bool Fail(Error code);
    bool ReadTables(CMemoryStream & stream);

    int32_t error;
    ImageMap images;
    SoundMap sounds;
    SkinFileHeader header;
    ObjectMap objects;
    CSkinSysColorTable * colorTable;
    SkinFormatVersion version;
    CSkinLock lock;
};
