// The torture corpus of SIP messages (tests/tel/sip/corpus): each file
// states what the reader makes of its message, as "key: value" lines before
// a line "--", followed by the message. In the message LF becomes CR LF
// (unless "line-ends: lf"), and \xHH and \\ stand for a byte and a
// backslash; values of the checks use the same escapes and \r, \n.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct CorpusEntry
{
  std::string name;
  std::vector<std::pair<std::string, std::string>> checks;   // in file order
  std::string message;

  // The first value of a check, or empty.
  std::string Check(const std::string & key) const;
};

// Every corpus file, sorted by name.
std::vector<CorpusEntry> LoadCorpus();

// \xHH, \\, \r and \n undone.
std::string Unescape(const std::string & text);
