/*
 * Converts a loaded skin to and from a folder that holds one text file plus a file for each
 * encoded image. Writing walks every object, image and sound. Each record describes itself through
 * SkinTextWriter, a SkinFields visitor that prints one keyed line per field and, for each child or
 * embedded record, a nested block closed by "end". Reading parses the text into a tree of Blocks
 * of tokenized Lines. It then drives each record's ReadFields with SkinTextReader, which finds
 * fields by key, reads their values with a Cursor and checks that every line and block was
 * consumed. Only the first error is kept, prefixed with its line number where one is known.
 */
#include "skin/tools/skin_text.h"

#include "skin/data/memory_stream.h"
#include "skin/data/resource_data.h"
#include "skin/data/skin_data_man.h"
#include "skin/data/skin_fields.h"
#include "skin/image/dib_image.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <strings.h>
#include <vector>

const char SkinTextFileName[] = "skin.txt";

namespace {

// ---------------------------------------------------------------- values

std::string Hex(const uint8_t * bytes, size_t size)
{
  // Two lowercase digits per byte, high nibble first: the bytes 0x0A, 0xFF give 0aff.
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

bool FromHex(const std::string & text, std::vector<uint8_t> & bytes)
{
  // An odd length or any non-hex character fails. bytes is cleared first, so after a failure it
  // may hold a partial result.
  if (text.size() % 2 != 0)
    return false;
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    if (!isxdigit(static_cast<unsigned char>(text[i])) || !isxdigit(static_cast<unsigned char>(text[i + 1])))
      return false;
    bytes.push_back(uint8_t(strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
  }
  return true;
}

std::string Quote(const char * bytes, size_t size)
{
  // Printable ASCII stays as it is. Quote, backslash, control and high bytes become \x and two hex
  // digits, e.g. a tab becomes \x09; Tokenize reads these back.
  std::string text = "\"";
  for (size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      text += char(c);
    }
    else {
      char escape[5];
      snprintf(escape, sizeof escape, "\\x%02x", c);
      text += escape;
    }
  }
  return text + "\"";
}

// A fixed text field: the text, and the bytes after its end when any of
// them is not zero (files may carry leftovers there).
std::string TextField(const char * field, size_t size)
{
  // The text ends at the first zero or at size, and the tail runs from after that zero to the last
  // nonzero byte. With size 8 and the bytes a, b, 0, 0, x, 0, 0, 0, end stops at 5 and the output
  // is "ab" +0078.
  size_t length = strnlen(field, size);
  std::string text = Quote(field, length);
  size_t end = size;
  while (end > length + 1 && field[end - 1] == '\0')
    --end;
  if (end > length + 1)
    text += " +" + Hex(reinterpret_cast<const uint8_t *>(field) + length + 1, end - length - 1);
  return text;
}

std::string Number(int64_t value)
{
  return std::to_string(value);
}

std::string ColorText(uint32_t value)
{
  char text[16];
  snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

std::string RgbText(uint8_t red, uint8_t green, uint8_t blue)
{
  char text[16];
  snprintf(text, sizeof text, "#%02X%02X%02X", red, green, blue);
  return text;
}

std::string RectText(const RECT & rect)
{
  return Number(rect.left) + " " + Number(rect.top) + " " + Number(rect.right) + " " + Number(rect.bottom);
}

std::string BytesText(const uint8_t * bytes, size_t size)
{
  // A field of all zeros prints as the single word 0, which Cursor::Bytes expands back to size
  // zeros.
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != 0)
      return Hex(bytes, size);
  return "0";
}

// ---------------------------------------------------------------- parsing

struct Token
{
  // A quoted token may be empty; an unquoted one never is.
  bool quoted;
  std::string text;
};

struct Line
{
  // The source line, counted from 1, for error messages.
  int number = 0;
  // The first token, which is then removed from tokens.
  std::string key;
  std::vector<Token> tokens;
};

struct Block
{
  Line header;                 // keyword and arguments
  std::vector<Line> lines;
  // Nested blocks in file order.
  std::vector<std::unique_ptr<Block>> blocks;
};

bool Tokenize(const std::string & text, std::vector<Token> & tokens, std::string & error)
{
  // An unquoted token runs to the next whitespace, so a quote inside a word stays literal. A
  // quoted token ends at the next unescaped quote and may hold spaces.
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (isspace(c)) {
      ++i;
      continue;
    }
    if (c != '"') {
      size_t start = i;
      while (i < text.size() && !isspace(static_cast<unsigned char>(text[i])))
        ++i;
      tokens.push_back(Token{ false, text.substr(start, i - start) });
      continue;
    }
    std::string value;
    for (++i;; ++i) {
      if (i >= text.size()) {
        error = "unterminated quoted text";
        return false;
      }
      if (text[i] == '"')
        break;
      if (text[i] != '\\') {
        value += text[i];
        continue;
      }
      // The only escapes are \\, \" and \x with exactly two hex digits; \x41 yields A. Anything
      // else fails the line.
      if (i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
        value += text[++i];
        continue;
      }
      std::vector<uint8_t> byte;
      // The size test makes sure both hex digits exist before they are read.
      if (i + 3 >= text.size() || text[i + 1] != 'x' || !FromHex(text.substr(i + 2, 2), byte)) {
        error = "bad escape in quoted text";
        return false;
      }
      value += char(byte[0]);
      // Skips the x and the first digit; the loop's ++i then passes the second.
      i += 3;
    }
    // Steps past the closing quote.
    ++i;
    tokens.push_back(Token{ true, value });
  }
  return true;
}

bool Parse(std::istream & input, Block & root, std::string & error)
{
  // The stack of blocks being filled, with the root always at the bottom.
  std::vector<Block *> open = { &root };
  std::string text;
  int number = 0;
  while (std::getline(input, text)) {
    ++number;
    Line line;
    line.number = number;
    std::string problem;
    if (!Tokenize(text, line.tokens, problem)) {
      error = "line " + Number(number) + ": " + problem;
      return false;
    }
    // Blank lines are skipped, and so is any line whose first token, quoted or not, starts with #.
    if (line.tokens.empty() || line.tokens[0].text[0] == '#')
      continue;
    line.key = line.tokens[0].text;
    line.tokens.erase(line.tokens.begin());
    // "end" closes the innermost block; at the top level it is an error.
    if (line.key == "end") {
      if (open.size() == 1) {
        error = "line " + Number(number) + ": \"end\" without a block";
        return false;
      }
      open.pop_back();
      continue;
    }
    // Objects, images and sounds open blocks at the top; children and the
    // menu bar inside objects.
    static const std::set<std::string> topKeys = { "object", "image", "sound" };
    static const std::set<std::string> innerKeys = { "child", "menuBar" };
    // Which keys open a block depends only on depth: object, image and sound at the top, child and
    // menuBar deeper down. Any other key becomes a plain line of the current block, so a child at
    // the top is a plain line.
    if ((open.size() == 1 ? topKeys : innerKeys).count(line.key) != 0) {
      auto block = std::make_unique<Block>();
      // The header keeps its line number and its arguments, the kind and the name.
      block->header = line;
      Block * inner = block.get();
      open.back()->blocks.push_back(std::move(block));
      open.push_back(inner);
      continue;
    }
    open.back()->lines.push_back(line);
  }
  // When input ends with blocks still open, the innermost one is reported.
  if (open.size() != 1) {
    error = "a block opened on line " + Number(open.back()->header.number) + " has no \"end\"";
    return false;
  }
  return true;
}

// Reads the values of one line in order.
class Cursor
{
  public:
    // Keeps a reference to the line, which must outlive the cursor.
    Cursor(const Line & line) : line(line), index(0), ok(true) { }

    // Success needs every read to succeed and every token to be consumed, so an extra trailing
    // value fails the line.
    bool Ok() const { return ok && index == line.tokens.size(); }
    bool More() const { return index < line.tokens.size(); }

    // strtoll with base 0 takes decimal, 0x hex and leading-0 octal: 0x10 gives 16 and 010 gives
    // 8. Trailing characters or a value outside low to high mark failure, but the value is still
    // returned.
    int64_t Integer(int64_t low, int64_t high)
    {
      const Token * token = Next(false);
      if (token == nullptr)
        return 0;
      char * end = nullptr;
      long long value = strtoll(token->text.c_str(), &end, 0);
      if (*end != '\0' || value < low || value > high)
        ok = false;
      return value;
    }

    // Reads #RRGGBB, returning red and storing green and blue: #FF8000 returns 255 with green 128
    // and blue 0.
    uint8_t Rgb(uint8_t & green, uint8_t & blue)
    {
      const Token * token = Next(false);
      std::vector<uint8_t> bytes;
      if (token == nullptr || token->text.size() != 7 || token->text[0] != '#' || !FromHex(token->text.substr(1), bytes)) {
        ok = false;
        return 0;
      }
      green = bytes[1];
      blue = bytes[2];
      return bytes[0];
    }

    // Reads a quoted text and an optional unquoted +hex tail as TextField writes them. The text
    // must hold no zero byte and, with its terminator and tail, must fit in size; size 8 allows ab
    // plus at most 5 tail bytes.
    void Text(char * field, size_t size)
    {
      const Token * token = Next(true);
      if (token == nullptr)
        return;
      std::vector<uint8_t> tail;
      if (More() && !line.tokens[index].quoted && line.tokens[index].text[0] == '+') {
        if (!FromHex(line.tokens[index].text.substr(1), tail))
          ok = false;
        ++index;
      }
      size_t length = token->text.size();
      if (memchr(token->text.data(), 0, length) != nullptr || length + 1 + tail.size() > size) {
        ok = false;
        return;
      }
      // The field is zeroed first, so every byte past the text and the tail is zero.
      memset(field, 0, size);
      memcpy(field, token->text.data(), length);
      if (!tail.empty())
        memcpy(field + length + 1, tail.data(), tail.size());
    }

    std::string Quoted()
    {
      const Token * token = Next(true);
      return token != nullptr ? token->text : std::string();
    }

    std::string Word()
    {
      const Token * token = Next(false);
      return token != nullptr ? token->text : std::string();
    }

    // Accepts either the word 0, meaning all zeros, or exactly size bytes in hex. The field is
    // written only while the cursor has not failed.
    void Bytes(uint8_t * field, size_t size)
    {
      std::string text = Word();
      std::vector<uint8_t> bytes;
      if (text == "0")
        bytes.assign(size, 0);
      else if (!FromHex(text, bytes) || bytes.size() != size)
        ok = false;
      if (ok)
        memcpy(field, bytes.data(), size);
    }

    void Fail() { ok = false; }

  private:
    // When the tokens are used up or the next token's quoting differs from what is asked, the read
    // fails without advancing, leaving the same token for the next read.
    const Token * Next(bool quoted)
    {
      if (index >= line.tokens.size() || line.tokens[index].quoted != quoted) {
        ok = false;
        return nullptr;
      }
      return &line.tokens[index++];
    }

    const Line & line;
    size_t index;
    bool ok;
};

uint32_t KindOf(const std::string & text)
{
  // These two names are checked before the numbered kinds 1 through SkinKindSysColorTable are
  // tried by their SkinKindName; an unknown name gives 0.
  if (text == "ResizeableShapeWnd")
    return SkinKindResizeableShapeWnd;
  if (text == "Custom")
    return SkinKindCustom;
  for (uint32_t kind = 1; kind <= SkinKindSysColorTable; ++kind)
    if (text == SkinKindName(kind))
      return kind;
  return 0;
}

std::string KindText(uint32_t kind)
{
  if (kind == SkinKindResizeableShapeWnd)
    return "ResizeableShapeWnd";
  if (kind == SkinKindCustom)
    return "Custom";
  const char * name = SkinKindName(kind);
  // A kind without a name is written as its decimal number.
  return name != nullptr ? name : Number(kind);
}

// ---------------------------------------------------------------- writing

class SkinTextWriter : public SkinFields
{
  public:
    // depth sets the indent at two spaces per level. files is shared by every writer of one save,
    // so image file names stay unique across all records.
    SkinTextWriter(std::ostream & out, const std::string & folder, std::set<std::string> & files, int depth)
      : out(out), folder(folder), files(files), depth(depth), ok(true) { }

    bool Ok() const { return ok; }
    const std::string & Error() const { return error; }

    int Minor() const override { return SkinCurrentMinor; }
    void Text(const char * key, char * field, size_t size) override
    {
      // The name is skipped because WriteBlock already puts it on the block's header line.
      if (strcmp(key, "name") != 0)
        Put(key, TextField(field, size));
    }
    void Int(const char * key, int32_t & value) override { Put(key, Number(value)); }
    void UInt(const char * key, uint32_t & value) override { Put(key, Number(value)); }
    void Color(const char * key, COLORREF & value) override { Put(key, ColorText(uint32_t(value))); }
    void Byte(const char * key, uint8_t & value) override { Put(key, Number(value)); }
    void Bytes(const char * key, uint8_t * field, size_t size) override { Put(key, BytesText(field, size)); }
    void Rect(const char * key, RECT & value) override { Put(key, RectText(value)); }
    void Part(const char * key, SkinImagePart & value) override
    {
      Put(key, TextField(value.name, sizeof value.name) + " " + RectText(value.source) + " " + Number(value.mode));
    }
    void Frame(const char * key, SkinImageFrame & value) override
    {
      Put(key, TextField(value.name, sizeof value.name) + " " + RectText(value.source) + " " +
               RectText(value.margins) + " " + Number(value.edgeMode));
    }
    void Font(const char * key, SkinFont & font) override
    {
      Put(key, TextField(font.faceName, sizeof font.faceName) + " " + Number(font.height) + " " +
               Number(font.width) + " " + Number(font.escapement) + " " + Number(font.orientation) + " " +
               Number(font.weight) + " " + Number(font.italic) + " " + Number(font.underline) + " " +
               Number(font.strikeOut) + " " + Number(font.charSet) + " " + Number(font.outPrecision) + " " +
               Number(font.clipPrecision) + " " + Number(font.quality) + " " + Number(font.pitchAndFamily) + " " +
               ColorText(uint32_t(font.color)));
    }
    void Style(const char * key, SkinTextStyle & style) override
    {
      std::string text = Number(style.shadowX) + " " + Number(style.shadowY) + " " +
                         RgbText(style.red, style.green, style.blue) + " " +
                         RgbText(style.shadowRed, style.shadowGreen, style.shadowBlue) + " " + ColorText(style.flags);
      // The last four values are written only when they differ from 255, 0, 0, 0, the defaults the
      // reader sets when they are absent.
      if (style.opaque != 255 || style.reserved[0] != 0 || style.reserved[1] != 0 || style.reserved2 != 0)
        text += " " + Number(style.opaque) + " " + Number(style.reserved[0]) + " " + Number(style.reserved[1]) +
                " " + Number(style.reserved2);
      Put(key, text);
    }
    void Blob(const char * key, std::string & value) override { Put(key, Quote(value.data(), value.size())); }
    void Children(CSkinData & parent) override
    {
      // Each child becomes a nested child block headed by its kind and name, in the order
      // GetChildren gives.
      for (const auto & child : parent.GetChildren())
        WriteBlock("child " + KindText(child.second->GetKind()), *child.second);
    }
    void Embedded(const char * key, CSkinData & record) override
    {
      WriteBlock(std::string(key) + " " + KindText(record.GetKind()), record);
    }
    void Properties(std::vector<SkinProperty> & properties) override
    {
      for (SkinProperty & property : properties) {
        // A property line is the name, type and comment, then data as hex or -, then the text
        // minus its last byte, quoted, or -. The reader appends a terminating zero again.
        std::string text = TextField(property.name, sizeof property.name) + " " + Number(property.type) + " " +
                           TextField(property.comment, sizeof property.comment) + " ";
        text += property.data.empty() ? "-" : Hex(property.data.data(), property.data.size());
        text += " ";
        text += property.text.empty() ? "-" : Quote(property.text.data(), property.text.size() - 1);
        Put("property", text);
      }
    }
    void Image(const char * key, CDibImage & image) override
    {
      std::string file = "-";
      void * encoded = nullptr;
      int32_t size = 0;
      // An image that encodes is written to its own file in the folder, and the line names that
      // file; otherwise the file is -. A failed write is recorded, but the line is still written.
      if (image.EncodeToMemory(encoded, size, image.GetType())) {
        file = FileNameFor(image.GetType());
        FILE * handle = fopen((folder + "/" + file).c_str(), "wb");
        bool written = handle != nullptr && fwrite(encoded, 1, size_t(size), handle) == size_t(size);
        if (handle == nullptr || fclose(handle) != 0 || !written)
          Fail("cannot write " + file);
        free(encoded);
      }
      Put(key, Number(image.GetType()) + " " + file);
    }

    // The header line carries the record's name. The fields go through a nested writer one level
    // deeper, whose imageName is this record's name, so any image it writes is named after the
    // record. A failure inside is passed up, and the first error is kept.
    void WriteBlock(const std::string & header, CSkinData & record)
    {
      Indent();
      out << header << " " << TextField(record.name, sizeof record.name) << "\n";
      SkinTextWriter inner(out, folder, files, depth + 1);
      inner.imageName = record.name;
      record.Describe(inner);
      if (!inner.ok)
        Fail(inner.error);
      Indent();
      out << "end\n";
    }

  private:
    void Indent() { out << std::string(size_t(depth) * 2, ' '); }
    void Put(const char * key, const std::string & value)
    {
      Indent();
      out << key << " " << value << "\n";
    }
    void Fail(const std::string & text)
    {
      // Only the first error is kept; later failures only keep ok false.
      if (ok)
        error = text;
      ok = false;
    }
    // A file name from the image's name: safe characters only, the type's
    // extension, unique in the folder.
    std::string FileNameFor(uint32_t type)
    {
      // TGA images get .tga, and every other type is written as .bmp.
      const char * extension = type == CDibImage::TypeTGA ? ".tga" : ".bmp";
      std::string base;
      for (const char * c = imageName.c_str(); *c != '\0'; ++c)
        base += isalnum(static_cast<unsigned char>(*c)) || *c == '-' || *c == '_' || *c == '.' ? *c : '_';
      if (base.empty())
        base = "image";
      // The extension is not doubled when the name already ends with it, compared without case, so
      // Logo.BMP stays as it is. A clash gets a counter prefix: a second logo.bmp becomes
      // 2_logo.bmp, a third 3_logo.bmp.
      if (base.size() < 4 || strcasecmp(base.c_str() + base.size() - 4, extension) != 0)
        base += extension;
      std::string name = base;
      for (int i = 2; files.count(name) != 0; ++i)
        name = Number(i) + "_" + base;
      files.insert(name);
      return name;
    }

    std::ostream & out;
    const std::string & folder;
    std::set<std::string> & files;
    // Set by WriteBlock on the inner writer. The top writer leaves it empty, which would give the
    // base name image.
    std::string imageName;
    int depth;
    bool ok;
    std::string error;
};

// ---------------------------------------------------------------- reading

class SkinTextReader : public SkinFields
{
  public:
    // Indexes the block's lines by key, and any key except property may appear only once. Property
    // lines stay in order for Properties.
    SkinTextReader(const Block & block, const std::string & folder, CSkinDataMan & skin)
      : block(block), folder(folder), skin(skin), ok(true)
    {
      for (const Line & line : block.lines)
        if (line.key != "property" && !lines.emplace(line.key, &line).second)
          Fail(line, "\"" + line.key + "\" given twice");
    }

    bool Ok() const { return ok; }
    const std::string & Error() const { return error; }

    // Every line and block must have been used by the record.
    void CheckUsed()
    {
      // Run after ReadFields. Read marks each key it is asked for, and Children and Embedded mark
      // the blocks they take, so anything left over belongs to no field of the record.
      for (const Line & line : block.lines)
        if (line.key != "property" && used.count(line.key) == 0)
          Fail(line, "no field \"" + line.key + "\" here");
      for (const auto & inner : block.blocks)
        if (usedBlocks.count(inner.get()) == 0)
          Fail(inner->header, "no \"" + inner->header.key + "\" record here");
    }

    int Minor() const override { return SkinCurrentMinor; }
    void Text(const char * key, char * field, size_t size) override
    {
      // The name comes from the block header through ReadRecord, not from a field line.
      if (strcmp(key, "name") == 0)
        return;
      Read(key, [&](Cursor & cursor) { cursor.Text(field, size); });
    }
    void Int(const char * key, int32_t & value) override
    {
      Read(key, [&](Cursor & cursor) { value = int32_t(cursor.Integer(INT32_MIN, INT32_MAX)); });
    }
    void UInt(const char * key, uint32_t & value) override
    {
      // Negative values are accepted too and kept as their 32-bit pattern: -1 gives 0xFFFFFFFF.
      Read(key, [&](Cursor & cursor) { value = uint32_t(cursor.Integer(INT32_MIN, UINT32_MAX)); });
    }
    void Color(const char * key, COLORREF & value) override
    {
      Read(key, [&](Cursor & cursor) { value = COLORREF(cursor.Integer(0, UINT32_MAX)); });
    }
    void Byte(const char * key, uint8_t & value) override
    {
      Read(key, [&](Cursor & cursor) { value = uint8_t(cursor.Integer(0, 255)); });
    }
    void Bytes(const char * key, uint8_t * field, size_t size) override
    {
      Read(key, [&](Cursor & cursor) { cursor.Bytes(field, size); });
    }
    void Rect(const char * key, RECT & value) override
    {
      Read(key, [&](Cursor & cursor) { ReadRect(cursor, value); });
    }
    void Part(const char * key, SkinImagePart & value) override
    {
      Read(key, [&](Cursor & cursor) {
        cursor.Text(value.name, sizeof value.name);
        ReadRect(cursor, value.source);
        value.mode = int32_t(cursor.Integer(INT32_MIN, INT32_MAX));
      });
    }
    void Frame(const char * key, SkinImageFrame & value) override
    {
      Read(key, [&](Cursor & cursor) {
        cursor.Text(value.name, sizeof value.name);
        ReadRect(cursor, value.source);
        ReadRect(cursor, value.margins);
        value.edgeMode = int32_t(cursor.Integer(INT32_MIN, INT32_MAX));
      });
    }
    void Font(const char * key, SkinFont & font) override
    {
      Read(key, [&](Cursor & cursor) {
        cursor.Text(font.faceName, sizeof font.faceName);
        int32_t * words[] = { &font.height, &font.width, &font.escapement, &font.orientation, &font.weight };
        for (int32_t * word : words)
          *word = int32_t(cursor.Integer(INT32_MIN, INT32_MAX));
        uint8_t * bytes[] = { &font.italic, &font.underline, &font.strikeOut, &font.charSet, &font.outPrecision,
                              &font.clipPrecision, &font.quality, &font.pitchAndFamily };
        for (uint8_t * byte : bytes)
          *byte = uint8_t(cursor.Integer(0, 255));
        font.color = COLORREF(cursor.Integer(0, UINT32_MAX));
      });
    }
    void Style(const char * key, SkinTextStyle & style) override
    {
      Read(key, [&](Cursor & cursor) {
        style.shadowX = int8_t(cursor.Integer(-128, 127));
        style.shadowY = int8_t(cursor.Integer(-128, 127));
        style.red = cursor.Rgb(style.green, style.blue);
        style.shadowRed = cursor.Rgb(style.shadowGreen, style.shadowBlue);
        style.flags = uint32_t(cursor.Integer(0, UINT32_MAX));
        // The four trailing values are optional; without them the defaults 255, 0, 0, 0 are set,
        // matching what the writer leaves out.
        style.opaque = 255;
        style.reserved[0] = style.reserved[1] = style.reserved2 = 0;
        if (cursor.More()) {
          style.opaque = uint8_t(cursor.Integer(0, 255));
          style.reserved[0] = uint8_t(cursor.Integer(0, 255));
          style.reserved[1] = uint8_t(cursor.Integer(0, 255));
          style.reserved2 = uint8_t(cursor.Integer(0, 255));
        }
      });
    }
    void Blob(const char * key, std::string & value) override
    {
      Read(key, [&](Cursor & cursor) { value = cursor.Quoted(); });
    }
    void Children(CSkinData & parent) override
    {
      // Only blocks keyed child are taken here. Each is marked used before it is read, so a
      // failing child is not reported again by CheckUsed.
      for (const auto & inner : block.blocks) {
        if (inner->header.key != "child")
          continue;
        usedBlocks.insert(inner.get());
        Cursor cursor(inner->header);
        // The cursor reads the kind word here, and ReadRecord continues on the same cursor with
        // the name.
        uint32_t kind = KindOf(cursor.Word());
        std::unique_ptr<CSkinData> child = SkinCreateData(kind, SkinPlace::Child);
        if (!child) {
          Fail(inner->header, "a kind that cannot be a child");
          continue;
        }
        // The child gets the parent's owner before its fields are read.
        child->SetOwner(parent.GetOwner());
        if (!ReadRecord(*inner, cursor, *child))
          continue;
        std::string childName = child->name;
        // AddChild refusing the record is reported as a duplicate name.
        if (!parent.AddChild(std::move(child)))
          Fail(inner->header, "a second child named \"" + childName + "\"");
      }
    }
    void Embedded(const char * key, CSkinData & record) override
    {
      // Every block with the matching key is read into the same record in order, so a repeated
      // block reads over the earlier one. Its kind must equal the record's kind.
      for (const auto & inner : block.blocks) {
        if (inner->header.key != key)
          continue;
        usedBlocks.insert(inner.get());
        Cursor cursor(inner->header);
        if (KindOf(cursor.Word()) != record.GetKind())
          Fail(inner->header, "a record of another kind");
        else
          ReadRecord(*inner, cursor, record);
      }
    }
    void Properties(std::vector<SkinProperty> & properties) override
    {
      // Every property line is read in order. A line that fails is reported, but its property is
      // still appended.
      properties.clear();
      for (const Line & line : block.lines) {
        if (line.key != "property")
          continue;
        Cursor cursor(line);
        SkinProperty property;
        cursor.Text(property.name, sizeof property.name);
        property.type = uint32_t(cursor.Integer(0, UINT32_MAX));
        cursor.Text(property.comment, sizeof property.comment);
        std::string data = cursor.Word();
        if (data != "-" && !FromHex(data, property.data))
          cursor.Fail();
        // The text is read as quoted when the line's last token is quoted; otherwise the next word
        // must be -.
        if (cursor.More() && line.tokens.back().quoted) {
          std::string text = cursor.Quoted();
          property.text.assign(text.begin(), text.end());
          property.text.push_back('\0');
        }
        else if (cursor.Word() != "-") {
          cursor.Fail();
        }
        if (!cursor.Ok())
          Fail(line, "a property is \"name\" type \"comment\" hex-data|- \"text\"|-");
        properties.push_back(std::move(property));
      }
    }
    void Image(const char * key, CDibImage & image) override
    {
      Read(key, [&](Cursor & cursor) {
        // The type must lie in 0 to INT32_MAX. With file - the image takes a fresh image of that
        // type; otherwise the file is loaded from the folder and decoded, and errors name the file
        // on the key's line.
        uint32_t type = uint32_t(cursor.Integer(0, INT32_MAX));
        std::string file = cursor.Word();
        CDibImage decoded(type);
        if (file != "-") {
          CMemoryStream bytes;
          if (!bytes.LoadFile((folder + "/" + file).c_str())) {
            Fail(*lines[key], "cannot read " + file);
            return;
          }
          if (!decoded.DecodeFromMemory(bytes.GetData(), bytes.GetSize(), type)) {
            Fail(*lines[key], file + ": " + decoded.GetLastError());
            return;
          }
        }
        // The decoded image moves into the record only after every check has passed.
        image.Transfer(decoded);
        image.SetType(type);
      });
    }

    // The record of a block whose header holds the kind (already read by
    // the cursor) and the name.
    bool ReadRecord(const Block & inner, Cursor & cursor, CSkinData & record)
    {
      // The cursor's next token must be the quoted name, and nothing may follow it. A nested
      // reader over the block then reads the fields and checks that everything was used, and its
      // first error becomes this reader's error.
      cursor.Text(record.name, sizeof record.name);
      if (!cursor.Ok()) {
        Fail(inner.header, "a record begins with its kind and \"name\"");
        return false;
      }
      SkinTextReader reader(inner, folder, skin);
      record.ReadFields(reader);
      reader.CheckUsed();
      if (!reader.ok) {
        Fail(reader.error);
        return false;
      }
      return true;
    }

    void Fail(const Line & line, const std::string & text)
    {
      Fail("line " + Number(line.number) + ": " + text);
    }
    void Fail(const std::string & text)
    {
      if (ok)
        error = text;
      ok = false;
    }

  private:
    // Marks the key used even when no line has it. An absent line leaves the field as it was, so
    // the record keeps its defaults. A body that fails or leaves tokens unread reports a bad value
    // with the line's number.
    template <typename Body>
    void Read(const char * key, Body body)
    {
      used.insert(key);
      auto found = lines.find(key);
      if (found == lines.end())
        return;
      Cursor cursor(*found->second);
      body(cursor);
      if (!cursor.Ok())
        Fail(*found->second, "bad value for \"" + std::string(key) + "\"");
    }
    static void ReadRect(Cursor & cursor, RECT & rect)
    {
      rect.left = int32_t(cursor.Integer(INT32_MIN, INT32_MAX));
      rect.top = int32_t(cursor.Integer(INT32_MIN, INT32_MAX));
      rect.right = int32_t(cursor.Integer(INT32_MIN, INT32_MAX));
      rect.bottom = int32_t(cursor.Integer(INT32_MIN, INT32_MAX));
    }

    const Block & block;
    const std::string & folder;
    CSkinDataMan & skin;
    std::map<std::string, const Line *> lines;
    std::set<std::string> used;
    std::set<const Block *> usedBlocks;
    bool ok;
    std::string error;
};

} // namespace

// The whole text is built in memory, and skin.txt is written only when no record failed. Image
// files are written during the walk and stay in the folder either way. The header comes first,
// then objects, images and sounds.
bool SkinWriteText(CSkinDataMan & skin, const std::string & folder, std::string & error)
{
  std::ostringstream out;
  SkinFileHeader & header = skin.EditHeader();
  out << "# A skin in text form: objects with their fields and children, images and sounds.\n";
  out << "author " << TextField(header.author, sizeof header.author) << "\n";
  out << "reserved " << BytesText(header.reserved, sizeof header.reserved) << "\n";
  std::set<std::string> files;
  SkinTextWriter writer(out, folder, files, 0);
  for (const auto & object : skin.GetObjects())
    writer.WriteBlock("object " + KindText(object.second->GetKind()), *object.second);
  for (const auto & image : skin.GetImages())
    writer.WriteBlock("image", *image.second);
  for (const auto & sound : skin.GetSounds())
    writer.WriteBlock("sound", *sound.second);
  if (!writer.Ok()) {
    error = writer.Error();
    return false;
  }
  // Binary mode keeps \n line ends on every platform.
  std::ofstream file(folder + "/" + SkinTextFileName, std::ios::binary);
  file << out.str();
  // Closing before the check lets a failed flush show in the stream's state.
  file.close();
  if (!file) {
    error = "cannot write " + folder + "/" + SkinTextFileName;
    return false;
  }
  return true;
}

bool SkinReadText(CSkinDataMan & skin, const std::string & folder, std::string & error)
{
  std::ifstream file(folder + "/" + SkinTextFileName, std::ios::binary);
  if (!file) {
    error = "cannot read " + folder + "/" + SkinTextFileName;
    return false;
  }
  Block root;
  if (!Parse(file, root, error))
    return false;
  SkinFileHeader & header = skin.EditHeader();
  // Plain lines at the top level may only be author and reserved.
  for (const Line & line : root.lines) {
    Cursor cursor(line);
    if (line.key == "author")
      cursor.Text(header.author, sizeof header.author);
    else if (line.key == "reserved")
      cursor.Bytes(header.reserved, sizeof header.reserved);
    else
      cursor.Fail();
    if (!cursor.Ok()) {
      error = "line " + Number(line.number) + ": expected author \"text\" or reserved hex-bytes";
      return false;
    }
  }
  // Building top over the root also fails a repeated author or reserved line, through its
  // constructor's duplicate check.
  SkinTextReader top(root, folder, skin);
  for (const auto & block : root.blocks) {
    Cursor cursor(block->header);
    std::unique_ptr<CSkinData> record;
    if (block->header.key == "object") {
      uint32_t kind = KindOf(cursor.Word());
      // When SkinCreateData gives no record for the kind at the top level, reading stops at that
      // block.
      record = SkinCreateData(kind, SkinPlace::TopLevel);
    }
    else if (block->header.key == "image") {
      record = std::make_unique<CImageSkinData>();
    }
    else if (block->header.key == "sound") {
      record = std::make_unique<CVoiceSkinData>();
    }
    if (!record) {
      top.Fail(block->header, "not an object kind of the top level");
      break;
    }
    record->SetOwner(&skin);
    // Reading stops at the first failing block. Records read before it have already been added to
    // the skin.
    if (!top.ReadRecord(*block, cursor, *record))
      break;
    // Image and sound records were created as those exact types, so the downcasts match.
    if (block->header.key == "image")
      skin.AddImage(std::unique_ptr<CImageSkinData>(static_cast<CImageSkinData *>(record.release())));
    else if (block->header.key == "sound")
      skin.AddSound(std::unique_ptr<CVoiceSkinData>(static_cast<CVoiceSkinData *>(record.release())));
    else
      skin.AddObject(std::move(record));
  }
  if (!top.Ok()) {
    error = top.Error();
    return false;
  }
  // Resources are built only after every block has been read without error.
  skin.CreateResources();
  return true;
}
