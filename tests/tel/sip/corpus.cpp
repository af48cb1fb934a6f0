/*
 * Loads the SIP torture corpus for the tests. LoadCorpus lists the .sip files of the corpus
 * directory with the Win32 find calls, sorts their names and reads each file whole. It splits each
 * file at the first "\n--\n" into "key: value" checks and a message. The message has LF turned
 * into CR LF unless line-ends is lf, and then goes through Unescape, which the tests also apply to
 * check values.
 */
#include "tel/sip/corpus.h"

#include "common/test_paths.h"
#include "pbase/core/platform.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

std::string CorpusDirectory()
{
  // A Unix path is reached through Wine's drive of the root directory.
  const std::string dir = std::string(TEL_SIP_TEST_DATA) + "/corpus";
  // For example /src/data/corpus becomes Z:/src/data/corpus, while a path not starting with a
  // slash is kept as it is; dir[0] always exists because "/corpus" is appended.
  return dir[0] == '/' ? "Z:" + dir : dir;
}

// Binary mode keeps the bytes as stored, so the only line-end change is the one LoadCorpus makes;
// a file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string & path)
{
  std::ifstream file(path.c_str(), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

int HexDigit(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  // Unescape relies on -1 to leave a malformed \x sequence as literal text.
  return -1;
}

} // namespace

std::string Unescape(const std::string & text)
{
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash as the very last character has nothing after it and is copied as is.
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      // The x needs two characters after it, hence i + 3 < size; with fewer, or a non-hex
      // character, the backslash is copied literally and the x follows on the next pass.
      if (next == 'x' && i + 3 < text.size() && HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0) {
        // For example \x4a gives 4 * 16 + 10 = 74; i += 3 plus the loop's ++i moves past all four
        // characters.
        out += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
        i += 3;
        continue;
      }
      // Any other escaped character keeps its backslash, and that character is copied on the next
      // pass.
      if (next == '\\' || next == 'r' || next == 'n') {
        out += next == 'r' ? '\r' : next == 'n' ? '\n' : '\\';
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The first of duplicate keys wins; an absent key and an empty value both give an empty string.
std::string CorpusEntry::Check(const std::string & key) const
{
  for (const auto & check : checks) {
    if (check.first == key)
      return check.second;
  }
  return std::string();
}

std::vector<CorpusEntry> LoadCorpus()
{
  const std::string dir = CorpusDirectory();
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  // When nothing matches, or the directory does not exist, the handle is invalid and the corpus is
  // empty.
  HANDLE find = FindFirstFileA((dir + "\\*.sip").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do
      names.push_back(found.cFileName);
    while (FindNextFileA(find, &found));
    FindClose(find);
  }
  // Sorting fixes the entry order whatever order the directory listing returns.
  std::sort(names.begin(), names.end());

  std::vector<CorpusEntry> corpus;
  for (const std::string & name : names) {
    CorpusEntry entry;
    entry.name = name;
    const std::string text = ReadFile(dir + "\\" + name);
    const size_t separator = text.find("\n--\n");
    // Without a separator, substr(0, npos) takes the whole file as preamble and the message stays
    // empty.
    std::istringstream preamble(text.substr(0, separator));
    std::string line;
    while (std::getline(preamble, line)) {
      const size_t colon = line.find(": ");
      // The colon must be followed by a space, so "key:value" is not a check.
      if (line.empty() || line[0] == '#' || colon == std::string::npos)
        continue;
      entry.checks.emplace_back(line.substr(0, colon), line.substr(colon + 2));
    }
    std::string message = separator == std::string::npos ? std::string() : text.substr(separator + 4);
    // Any value other than lf, or no line-ends check, puts CR before each LF, so "A\nB\n" becomes
    // "A\r\nB\r\n"; this runs before Unescape, so an escaped \n stays a bare LF.
    if (entry.Check("line-ends") != "lf") {
      std::string crlf;
      for (char c : message) {
        if (c == '\n')
          crlf += '\r';
        crlf += c;
      }
      message = crlf;
    }
    entry.message = Unescape(message);
    corpus.push_back(entry);
  }
  return corpus;
}
