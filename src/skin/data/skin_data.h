// The base of every named object of a skin: the common record with its
// children, read and written through one description of its fields, and the
// GDI resources windows paint with.
#pragma once

#include "skin/data/skin_format.h"
#include "skin/data/skin_property.h"

#include <map>
#include <memory>
#include <string>

class CMemoryStream;
class CSkinDataMan;
class SkinFields;
namespace _XIMAGE_NAMESPACE { class CDibImage; }

// The cached picture of one image part.
struct SkinPartResource
{
  int32_t width = 0;
  int32_t height = 0;
  HRGN region = nullptr;
  _XIMAGE_NAMESPACE::CDibImage * image = nullptr;
};

class CSkinData
{
  public:
    // Children by name, in byte-wise order.
    typedef std::map<std::string, std::unique_ptr<CSkinData>> ChildMap;

    explicit CSkinData(uint32_t kind);
    virtual ~CSkinData();

    CSkinData(const CSkinData &) = delete;
    CSkinData & operator=(const CSkinData &) = delete;

    virtual COLORREF GetKeyColor() const;
    virtual void FreeResources();
    virtual void CreateResources();
    // Writes the kind code and the record in the current format.
    virtual bool Save(CMemoryStream & stream) const;
    // Reads the record (the kind code already read) in the engine's current
    // format version. False for a record that runs past the stream, carries
    // a count or length larger than what remains, or a text without its end.
    virtual bool Load(CMemoryStream & stream);
    virtual void SetControlId(uint32_t id);
    virtual void SetBounds(const RECT & bounds);
    virtual const SkinPropertyValue * FindProperty(const char * name) const;

    // Walks the record's fields in file order (the common record first).
    virtual void Describe(SkinFields & fields);
    // Describe for a reader, then the rewrites of old formats.
    void ReadFields(SkinFields & reader);

    uint32_t GetKind() const { return kind; }
    const char * GetName() const { return name; }
    CSkinDataMan * GetOwner() const { return owner; }
    void SetOwner(CSkinDataMan * skin) { owner = skin; }

    const ChildMap & GetChildren() const { return children; }
    CSkinData * FindChildByName(const char * childName) const;
    // Takes the child unless its name is taken (then the child is deleted
    // and false returned).
    bool AddChild(std::unique_ptr<CSkinData> child);

    // Copies a property's bytes into buffer (see the Part for the rules of
    // length); the length copied, or 0.
    uint32_t GetProperty(const char * propertyName, uint32_t type, void * buffer, uint32_t * length) const;

    static void CreatePartResource(CSkinDataMan * skin, const SkinImagePart & part, SkinPartResource & resource);
    static void FreePartResource(SkinPartResource & resource);

    // The common record.
    COLORREF color1;      // background
    COLORREF color2;      // text
    COLORREF color3;
    RECT rect;            // in the owner's coordinates
    uint32_t placement;   // non-zero moves a bound control to rect
    char text2[SkinTextSize];
    uint32_t reserved;
    char name[SkinTextSize];

  protected:
    // Rewrites fields of old formats after a record was read.
    virtual void AfterLoad(int minor) { }

  private:
    ChildMap children;
    uint32_t kind;
    CSkinDataMan * owner;
};

// A new data object of the kind for a place in the file (top level or
// child); null for a kind that place does not accept.
enum class SkinPlace { TopLevel, Child };
std::unique_ptr<CSkinData> SkinCreateData(uint32_t kind, SkinPlace place);
