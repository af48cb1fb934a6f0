/*
 * SkinRecordReader and SkinRecordWriter implement the field walk of SkinFields for packed binary
 * records: the reader takes each field from a stream, the writer appends it, in the same widths
 * and order. The reader keeps a sticky ok flag; the first short read, lying count or unterminated
 * text clears it, and from then on every Take fails without moving the stream, so scalar and
 * sub-record fields not yet read keep their prior values. Nested records get a reader one level
 * deeper on the same stream and minor version, and its failure is copied back to the parent.
 */
#include "skin/data/skin_record_io.h"

#include "skin/data/memory_stream.h"
#include "skin/data/skin_data.h"
#include "skin/image/dib_image.h"

#include <cstdlib>
#include <cstring>

namespace {

// A name inside a sub-record is used up to its first zero, and at most up
// to the last byte but one: an unterminated one is cut there.
void CutName(char * field, size_t limit)
{
  // Searches limit + 1 bytes: for a 52-byte name with limit 50, bytes 0 to 50 are checked and, if
  // none is zero, byte 50 becomes zero, leaving 50 characters.
  if (memchr(field, 0, limit + 1) == nullptr)
    field[limit] = '\0';
}

// Smallest stored size of one custom property: type, name, comment and the
// two lengths.
const uint32_t MinPropertySize = 4 + 31 + 51 + 4 + 4;

} // namespace

// ok starts false past MaxDepth, so an over-deep record reads nothing and its failure reaches the
// parent through ReadNested.
SkinRecordReader::SkinRecordReader(CMemoryStream & stream, int depth)
  : stream(stream), depth(depth), minor(SkinGetFormatVersion().minor), ok(depth <= MaxDepth)
{
}

bool SkinRecordReader::Take(void * field, size_t size)
{
  if (!ok || stream.GetRemaining() < size) {
    ok = false;
    return false;
  }
  stream.Read(field, uint32_t(size));
  return true;
}

bool SkinRecordReader::TakeCount(uint32_t & count, uint32_t itemSize)
{
  uint32_t value = 0;
  if (!Take(&value, sizeof value))
    return false;
  // Multiplied in 64 bits so a huge count cannot wrap; 1000 properties of at least 94 bytes need
  // 94000 bytes left, or the count is refused before anything is allocated.
  if (uint64_t(value) * itemSize > stream.GetRemaining()) {
    ok = false;
    return false;
  }
  count = value;
  return true;
}

bool SkinRecordReader::TakeText(char * field, size_t size)
{
  char buffer[256];
  // Reading into a local buffer first leaves field unchanged when the text is too long, short or
  // has no zero byte.
  if (size > sizeof buffer || !Take(buffer, size))
    return ok = false;
  if (memchr(buffer, 0, size) == nullptr)
    return ok = false;
  memcpy(field, buffer, size);
  return true;
}

void SkinRecordReader::Text(const char *, char * field, size_t size)
{
  TakeText(field, size);
}

void SkinRecordReader::Int(const char *, int32_t & value)
{
  Take(&value, sizeof value);
}

void SkinRecordReader::UInt(const char *, uint32_t & value)
{
  Take(&value, sizeof value);
}

void SkinRecordReader::Color(const char *, COLORREF & value)
{
  uint32_t color;
  // Exactly four bytes are read whatever the width of COLORREF, and value changes only on success.
  if (Take(&color, sizeof color))
    value = color;
}

void SkinRecordReader::Byte(const char *, uint8_t & value)
{
  Take(&value, sizeof value);
}

void SkinRecordReader::Bytes(const char *, uint8_t * field, size_t size)
{
  if (ok && stream.GetRemaining() >= size)
    stream.Read(field, uint32_t(size));
  else
    ok = false;
}

void SkinRecordReader::Rect(const char *, RECT & value)
{
  int32_t corners[4];
  // Stored as four 32-bit integers, left, top, right, bottom, whatever the width of RECT's
  // members.
  if (Take(corners, sizeof corners)) {
    value.left = corners[0];
    value.top = corners[1];
    value.right = corners[2];
    value.bottom = corners[3];
  }
}

void SkinRecordReader::Part(const char *, SkinImagePart & value)
{
  SkinImagePart part;
  // Reading into a copy leaves value unchanged on a short stream, and the name is cut before the
  // copy is kept.
  if (Take(&part, sizeof part)) {
    CutName(part.name, 50);
    value = part;
  }
}

void SkinRecordReader::Frame(const char *, SkinImageFrame & value)
{
  SkinImageFrame frame;
  if (Take(&frame, sizeof frame)) {
    CutName(frame.name, 50);
    value = frame;
  }
}

void SkinRecordReader::Font(const char *, SkinFont & value)
{
  SkinFont font;
  if (Take(&font, sizeof font)) {
    CutName(font.faceName, 31);
    value = font;
  }
}

void SkinRecordReader::Style(const char *, SkinTextStyle & value)
{
  Take(&value, sizeof value);
}

void SkinRecordReader::Blob(const char *, std::string & value)
{
  uint32_t length = 0;
  if (!TakeCount(length, 1))
    return;
  // TakeCount has checked that length bytes remain, so the text is taken straight from the
  // stream's buffer and then skipped.
  value.assign(reinterpret_cast<const char *>(stream.GetData() + stream.GetPosition()), length);
  stream.Seek(length, CMemoryStream::FromPosition);
}

bool SkinRecordReader::ReadNested(CSkinData & record)
{
  SkinRecordReader nested(stream, depth + 1);
  // The nested reader takes the parent's minor, so embedded records are read in the same format as
  // their parent, and its failure fails the parent.
  nested.minor = minor;
  record.ReadFields(nested);
  return ok = nested.ok;
}

void SkinRecordReader::Children(CSkinData & parent)
{
  uint32_t count = 0;
  if (!TakeCount(count, 4))
    return;
  for (uint32_t i = 0; i < count && ok; ++i) {
    uint32_t kind = 0;
    if (!Take(&kind, sizeof kind))
      return;
    std::unique_ptr<CSkinData> child = SkinCreateData(kind, SkinPlace::Child);
    if (!child)
      continue;
    child->SetOwner(parent.GetOwner());
    // A child is added only when its whole record read; otherwise ok is now false and the loop
    // stops.
    if (ReadNested(*child))
      parent.AddChild(std::move(child));
  }
}

void SkinRecordReader::Embedded(const char *, CSkinData & record)
{
  uint32_t kind = 0;
  if (Take(&kind, sizeof kind))
    ReadNested(record);
}

void SkinRecordReader::Properties(std::vector<SkinProperty> & properties)
{
  properties.clear();
  uint32_t count = 0;
  if (!TakeCount(count, MinPropertySize))
    return;
  for (uint32_t i = 0; i < count && ok; ++i) {
    SkinProperty property;
    uint32_t length = 0;
    if (!Take(&property.type, 4) || !TakeText(property.name, sizeof property.name) ||
        !TakeText(property.comment, sizeof property.comment) || !TakeCount(length, 1))
      return;
    property.data.resize(length);
    Take(property.data.data(), length);
    if (!TakeCount(length, 1))
      return;
    property.text.resize(length);
    // The last byte is forced to zero so the stored text block always ends a string.
    if (length != 0 && Take(property.text.data(), length))
      property.text.back() = '\0';
    if (ok)
      properties.push_back(std::move(property));
  }
}

void SkinRecordReader::Image(const char *, CDibImage & image)
{
  uint32_t length = 0;
  int32_t type = 0;
  if (!Take(&length, sizeof length) || !Take(&type, sizeof type))
    return;
  if (length > stream.GetRemaining()) {
    ok = false;
    return;
  }
  CDibImage decoded{ uint32_t(type) };
  // An image the codecs refuse stays empty; the skin still loads.
  if (length != 0)
    decoded.DecodeFromMemory(stream.GetData() + stream.GetPosition(), length, uint32_t(type));
  stream.Seek(length, CMemoryStream::FromPosition);
  // The type read is set on the target whether or not decoding succeeded, so a later save stores
  // it back.
  image.Transfer(decoded);
  image.SetType(uint32_t(type));
}

SkinRecordWriter::SkinRecordWriter(CMemoryStream & stream)
  : stream(stream), ok(true)
{
}

void SkinRecordWriter::Put(const void * data, size_t size)
{
  // After the first failed append nothing more is written; zero-size puts are skipped, so empty
  // vectors are never passed to Append.
  if (ok && size != 0 && stream.Append(data, uint32_t(size)) != size)
    ok = false;
}

void SkinRecordWriter::PutLength(size_t length)
{
  uint32_t value = uint32_t(length);
  Put(&value, sizeof value);
}

void SkinRecordWriter::Text(const char *, char * field, size_t size) { Put(field, size); }
void SkinRecordWriter::Int(const char *, int32_t & value) { Put(&value, sizeof value); }
void SkinRecordWriter::UInt(const char *, uint32_t & value) { Put(&value, sizeof value); }
void SkinRecordWriter::Byte(const char *, uint8_t & value) { Put(&value, 1); }
void SkinRecordWriter::Bytes(const char *, uint8_t * field, size_t size) { Put(field, size); }
void SkinRecordWriter::Part(const char *, SkinImagePart & value) { Put(&value, sizeof value); }
void SkinRecordWriter::Frame(const char *, SkinImageFrame & value) { Put(&value, sizeof value); }
void SkinRecordWriter::Font(const char *, SkinFont & value) { Put(&value, sizeof value); }
void SkinRecordWriter::Style(const char *, SkinTextStyle & value) { Put(&value, sizeof value); }

void SkinRecordWriter::Color(const char *, COLORREF & value)
{
  uint32_t color = uint32_t(value);
  Put(&color, sizeof color);
}

void SkinRecordWriter::Rect(const char *, RECT & value)
{
  int32_t corners[4] = { int32_t(value.left), int32_t(value.top), int32_t(value.right), int32_t(value.bottom) };
  Put(corners, sizeof corners);
}

void SkinRecordWriter::Blob(const char *, std::string & value)
{
  PutLength(value.size());
  Put(value.data(), value.size());
}

void SkinRecordWriter::Children(CSkinData & parent)
{
  PutLength(parent.GetChildren().size());
  for (const auto & child : parent.GetChildren())
    if (ok && !child.second->Save(stream))
      ok = false;
}

void SkinRecordWriter::Embedded(const char *, CSkinData & record)
{
  uint32_t kind = record.GetKind();
  Put(&kind, sizeof kind);
  // The kind goes before the fields, as the reader's Embedded takes a kind first.
  record.Describe(*this);
}

void SkinRecordWriter::Properties(std::vector<SkinProperty> & properties)
{
  // Written in the order the reader takes them: type, 31-byte name, 51-byte comment, data length
  // and bytes, text length and bytes.
  PutLength(properties.size());
  for (SkinProperty & property : properties) {
    Put(&property.type, 4);
    Put(property.name, sizeof property.name);
    Put(property.comment, sizeof property.comment);
    PutLength(property.data.size());
    Put(property.data.data(), property.data.size());
    PutLength(property.text.size());
    Put(property.text.data(), property.text.size());
  }
}

void SkinRecordWriter::Image(const char *, CDibImage & image)
{
  int32_t type = int32_t(image.GetType());
  void * encoded = nullptr;
  int32_t size = 0;
  if (image.EncodeToMemory(encoded, size, image.GetType())) {
    PutLength(uint32_t(size));
    Put(&type, sizeof type);
    Put(encoded, uint32_t(size));
    free(encoded);
  }
  else {
    // A zero length and the type are written, which the reader loads back as an empty image of
    // that type.
    PutLength(0);
    Put(&type, sizeof type);
  }
}
