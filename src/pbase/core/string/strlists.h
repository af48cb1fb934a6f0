// Arrays and lists of strings.
#pragma once

#include "pbase/core/string/objlist.h"

class PStringList;

class PStringArray : public PArray<PString>
{
  PCLASSINFO(PStringArray, PArray<PString>)

  public:
    explicit PStringArray(PINDEX initialSize = 0) : PArray<PString>(initialSize) { }

    // One entry per text, in order; PMaxIndex counts up to the first null
    // text. With caseless the entries compare and search ignoring case.
    PStringArray(PINDEX count, char const * const * strarr, bool caseless = false);

    // One entry sharing the string's text.
    explicit PStringArray(const PString & str);

    // One entry per list entry, in order, each sharing its text.
    explicit PStringArray(const PStringList & list);

    PStringArray(const PStringArray & array) : PArray<PString>(array) { }
    PStringArray & operator=(const PStringArray & array) { AssignContents(array); return *this; }

    // Appends one entry per line until the stream ends; the read that meets
    // the end appends one more (possibly empty) entry.
    void ReadFrom(std::istream & strm) override;

    // Entries are clones of this array's (strings sharing their texts).
    PObject * Clone() const override;

    // The entry's text; empty at or past the end, or for a null entry.
    PString operator[](PINDEX index) const;

    // The entry for writing: the array grows to hold the index and a null
    // entry becomes a new empty string. A negative index (or an index the
    // array cannot grow to) gives a scratch string that is not in the array.
    PString & operator[](PINDEX index);

  protected:
    PStringArray(int dummy, const PStringArray * array) : PArray<PString>(dummy, array) { }
};


class PStringList : public PList<PString>
{
  PCLASSINFO(PStringList, PList<PString>)

  public:
    PStringList() { }

    // Clones of the array's entries, in index order.
    explicit PStringList(const PStringArray & array);

    PStringList(const PStringList & list) : PList<PString>(list) { }
    PStringList & operator=(const PStringList & list) { AssignContents(list); return *this; }

    // Appends a clone of the string.
    PStringList & operator+=(const PString & str);

    // As for PStringArray: one entry per line, plus the read that meets the end.
    void ReadFrom(std::istream & strm) override;

    PObject * Clone() const override;

  protected:
    PStringList(int dummy, const PStringList * list) : PList<PString>(dummy, list) { }
};
