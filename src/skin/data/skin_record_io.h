// The packed binary form of skin records: a reader that walks a record's
// fields out of a stream in the engine's current format version, refusing
// whatever would run past the stream, and a writer of the current format.
#pragma once

#include "skin/data/skin_fields.h"

class CMemoryStream;

class SkinRecordReader : public SkinFields
{
  public:
    // Deeper nesting of children than this is refused.
    static const int MaxDepth = 32;

    SkinRecordReader(CMemoryStream & stream, int depth = 0);

    bool Ok() const { return ok; }

    int Minor() const override { return minor; }
    void Text(const char * key, char * field, size_t size) override;
    void Int(const char * key, int32_t & value) override;
    void UInt(const char * key, uint32_t & value) override;
    void Color(const char * key, COLORREF & value) override;
    void Byte(const char * key, uint8_t & value) override;
    void Bytes(const char * key, uint8_t * field, size_t size) override;
    void Rect(const char * key, RECT & value) override;
    void Part(const char * key, SkinImagePart & value) override;
    void Frame(const char * key, SkinImageFrame & value) override;
    void Font(const char * key, SkinFont & value) override;
    void Style(const char * key, SkinTextStyle & value) override;
    void Blob(const char * key, std::string & value) override;
    void Children(CSkinData & parent) override;
    void Embedded(const char * key, CSkinData & record) override;
    void Properties(std::vector<SkinProperty> & properties) override;
    void Image(const char * key, _XIMAGE_NAMESPACE::CDibImage & image) override;

  private:
    // Reads exactly size bytes into field, or fails the record and leaves
    // the field as it was.
    bool Take(void * field, size_t size);
    // Reads a length or count whose items take at least itemSize bytes each.
    bool TakeCount(uint32_t & count, uint32_t itemSize);
    bool TakeText(char * field, size_t size);
    bool ReadNested(CSkinData & record);

    CMemoryStream & stream;
    int depth;
    int minor;
    bool ok;
};

class SkinRecordWriter : public SkinFields
{
  public:
    explicit SkinRecordWriter(CMemoryStream & stream);

    bool Ok() const { return ok; }

    int Minor() const override { return SkinCurrentMinor; }
    void Text(const char * key, char * field, size_t size) override;
    void Int(const char * key, int32_t & value) override;
    void UInt(const char * key, uint32_t & value) override;
    void Color(const char * key, COLORREF & value) override;
    void Byte(const char * key, uint8_t & value) override;
    void Bytes(const char * key, uint8_t * field, size_t size) override;
    void Rect(const char * key, RECT & value) override;
    void Part(const char * key, SkinImagePart & value) override;
    void Frame(const char * key, SkinImageFrame & value) override;
    void Font(const char * key, SkinFont & value) override;
    void Style(const char * key, SkinTextStyle & value) override;
    void Blob(const char * key, std::string & value) override;
    void Children(CSkinData & parent) override;
    void Embedded(const char * key, CSkinData & record) override;
    void Properties(std::vector<SkinProperty> & properties) override;
    void Image(const char * key, _XIMAGE_NAMESPACE::CDibImage & image) override;

  private:
    void Put(const void * data, size_t size);
    void PutLength(size_t length);

    CMemoryStream & stream;
    bool ok;
};
