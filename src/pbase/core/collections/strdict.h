// Dictionaries whose values are strings: each stores its own PString copy of
// every value it is given (sharing the text with the caller's string).
#pragma once

#include "pbase/core/collections/dict.h"
#include "pbase/core/string/pstring.h"

// Every instance answers the class name "PStringDictionary". Keys are
// PString, PCaselessString or POrdinalKey.
template <class K>
class PStringDictionary : public PAbstractDictionary
{
  PCLASSINFO_TEMPLATE(PStringDictionary, PAbstractDictionary)

  public:
    PStringDictionary() { }
    PStringDictionary(const PStringDictionary & dict) : PAbstractDictionary(dict) { }
    PStringDictionary & operator=(const PStringDictionary & dict) { AssignContents(dict); return *this; }

    PObject * Clone() const override { return new PStringDictionary(0, this); }

    // The value taken out for the key, or null when absent. When the
    // dictionary deletes its values (the default) the value has been deleted
    // and the answer only tells whether the key was present (a marker, never
    // to be dereferenced).
    virtual PString * RemoveAt(const K & key) { return static_cast<PString *>(RemoveKey(key)); }

    // The value for the key, or null.
    virtual PString * GetAt(const K & key) const
      { return static_cast<PString *>(PAbstractDictionary::GetAt(key)); }

    // Stores a copy of the string as the value of the entry at the ordinal;
    // false (nothing stored) when there is no such entry.
    virtual bool SetDataAt(PINDEX index, const PString & str)
    {
      PString * value = new PString(str);
      return KeepIfStored(PAbstractDictionary::SetDataAt(index, value), value);
    }

    // Stores a copy of the string as the value for the key.
    virtual bool SetAt(const K & key, const PString & str)
    {
      PString * value = new PString(str);
      return KeepIfStored(PAbstractDictionary::SetAt(key, value), value);
    }

    bool Contains(const K & key) const { return ContainsKey(key); }

    // A copy of the value, or the default text when the key is absent.
    PString GetValueOr(const K & key, const char * deflt = "") const
    {
      const PString * value = GetAt(key);
      return value != nullptr ? *value : PString(deflt);
    }

    // The key at an ordinal; an empty key outside 0 .. count-1.
    const K & GetKeyAt(PINDEX index) const
    {
      const PObject * key = PHashTable::GetKeyAt(index);
      if (key != nullptr)
        return static_cast<const K &>(*key);
      static const K none;
      return none;
    }

    // Calls visit(key, value) for every entry in ordinal order.
    template <class Visit>
    void VisitValues(Visit visit) const
    {
      VisitEntries([&](const PObject & key, const PObject * value) {
        visit(static_cast<const K &>(key), static_cast<const PString &>(*value));
      });
    }

    // A copy of the value at an ordinal; empty outside 0 .. count-1.
    PString GetDataAt(PINDEX index) const
    {
      const PObject * value = PHashTable::GetDataAt(index);
      return value != nullptr ? static_cast<const PString &>(*value) : PString();
    }

  protected:
    PStringDictionary(int dummy, const PStringDictionary * dict) : PAbstractDictionary(dummy, dict) { }

  private:
    // A copy that could not be stored is freed again.
    static bool KeepIfStored(bool stored, PString * value)
    {
      if (!stored)
        delete value;
      return stored;
    }
};


// Text keys to texts. Reads itself from name=value lines.
class PStringToString : public PStringDictionary<PString>
{
  PCLASSINFO(PStringToString, PStringDictionary<PString>)

  public:
    PStringToString() { }
    PStringToString(const PStringToString & dict) : PStringDictionary<PString>(dict) { }
    PStringToString & operator=(const PStringToString & dict) { AssignContents(dict); return *this; }

    PObject * Clone() const override { return new PStringToString(0, this); }

    // One entry per line: the name up to the first '=', the value after it
    // (a line without '=' gives an empty value); neither is trimmed, and a
    // later line replaces an earlier value of the same name.
    void ReadFrom(std::istream & strm) override;

  protected:
    PStringToString(int dummy, const PStringToString * dict) : PStringDictionary<PString>(dummy, dict) { }
};


// Integer keys to texts. Reads itself from number=value lines.
class POrdinalToString : public PStringDictionary<POrdinalKey>
{
  PCLASSINFO(POrdinalToString, PStringDictionary<POrdinalKey>)

  public:
    POrdinalToString() { }
    POrdinalToString(const POrdinalToString & dict) : PStringDictionary<POrdinalKey>(dict) { }
    POrdinalToString & operator=(const POrdinalToString & dict) { AssignContents(dict); return *this; }

    PObject * Clone() const override { return new POrdinalToString(0, this); }

    // As PStringToString reads, the name taken as a decimal number (0 when
    // it does not start with one).
    void ReadFrom(std::istream & strm) override;

  protected:
    POrdinalToString(int dummy, const POrdinalToString * dict) : PStringDictionary<POrdinalKey>(dummy, dict) { }
};
