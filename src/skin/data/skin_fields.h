// One description of a record's fields, walked by every reader and writer of
// skin objects: the packed binary records, and the text form of the skin
// packer. A record describes its fields in the order of the current format;
// fields that only some versions carry ask Since or Before first.
#pragma once

#include "skin/data/skin_format.h"
#include "skin/data/skin_property.h"

#include <string>
#include <vector>

class CSkinData;
namespace _XIMAGE_NAMESPACE { class CDibImage; }

class SkinFields
{
  public:
    virtual ~SkinFields() = default;

    // True when the record being walked has the fields of format 1.minor:
    // always for writers (they write the current format), by the version for
    // readers.
    bool Since(int minor) const { return Minor() >= minor; }
    // Fields of old formats only, which only readers meet.
    bool Before(int minor) const { return !Since(minor); }
    bool Between(int first, int beyond) const { return Since(first) && Before(beyond); }
    // The minor format version of the record walked (major is always 1).
    virtual int Minor() const = 0;

    // A zero-ended text in a fixed field.
    virtual void Text(const char * key, char * field, size_t size) = 0;
    virtual void Int(const char * key, int32_t & value) = 0;
    virtual void UInt(const char * key, uint32_t & value) = 0;
    virtual void Color(const char * key, COLORREF & value) = 0;
    virtual void Byte(const char * key, uint8_t & value) = 0;
    // Opaque bytes kept and written back.
    virtual void Bytes(const char * key, uint8_t * field, size_t size) = 0;
    virtual void Rect(const char * key, RECT & value) = 0;
    virtual void Part(const char * key, SkinImagePart & value) = 0;
    virtual void Frame(const char * key, SkinImageFrame & value) = 0;
    virtual void Font(const char * key, SkinFont & value) = 0;
    virtual void Style(const char * key, SkinTextStyle & value) = 0;
    // A 32-bit length and that many bytes.
    virtual void Blob(const char * key, std::string & value) = 0;
    // The child count and the children of an object.
    virtual void Children(CSkinData & parent) = 0;
    // A whole record of a known kind embedded in another.
    virtual void Embedded(const char * key, CSkinData & record) = 0;
    // A custom object's property count and properties.
    virtual void Properties(std::vector<SkinProperty> & properties) = 0;
    // An encoded image: its length, its type code and its bytes.
    virtual void Image(const char * key, _XIMAGE_NAMESPACE::CDibImage & image) = 0;

    // Arrays of sub-records, keyed "key0", "key1", ...
    template <typename T, size_t N>
    void Array(const char * key, T (&values)[N]);

  private:
    void Element(const char * key, SkinImagePart & value) { Part(key, value); }
    void Element(const char * key, SkinImageFrame & value) { Frame(key, value); }
    void Element(const char * key, SkinTextStyle & value) { Style(key, value); }
    void Element(const char * key, RECT & value) { Rect(key, value); }
    void Element(const char * key, COLORREF & value) { Color(key, value); }
};

template <typename T, size_t N>
void SkinFields::Array(const char * key, T (&values)[N])
{
  for (size_t i = 0; i < N; ++i) {
    std::string element = key + std::to_string(i);
    Element(element.c_str(), values[i]);
  }
}
