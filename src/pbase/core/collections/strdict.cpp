#include "pbase/core/collections/strdict.h"

#include <istream>

namespace {

// Reads name=value lines until the stream ends, handing each pair to store.
// A line without '=' is a name with an empty value. The empty read that
// meets the end of the stream after a final line end is not an entry.
template <class Store>
void ReadNameValueLines(std::istream & strm, Store store)
{
  while (strm.good()) {
    PString line;  // a fresh string per line: the stored values share their texts
    line.ReadFrom(strm);
    if (line.IsEmpty() && !strm.good())
      break;
    const PINDEX equals = line.Find('=');
    if (equals == PMaxIndex)
      store(line, PString());
    else
      store(line.Left(equals), line.Mid(equals + 1));
  }
}

}

void PStringToString::ReadFrom(std::istream & strm)
{
  ReadNameValueLines(strm, [this](const PString & name, const PString & value) { SetAt(name, value); });
}

void POrdinalToString::ReadFrom(std::istream & strm)
{
  ReadNameValueLines(strm, [this](const PString & name, const PString & value) {
    SetAt(POrdinalKey(static_cast<PINDEX>(name.AsInteger())), value);
  });
}
