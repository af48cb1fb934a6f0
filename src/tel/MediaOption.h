// Named, typed options of a media format (clock rate, frame size, frames per
// packet ...), with the rule by which two formats' values of one option merge.
#pragma once

#include "pbase/core/object.h"
#include "pbase/core/string/pstring.h"

#include <istream>
#include <limits>
#include <ostream>

class TelMediaOption : public PObject
{
  PCLASSINFO(TelMediaOption, PObject)

  public:
    // What merging another option's value into this one does.
    enum MergeType
    {
      MergeNone = 0,      // nothing
      MergeMinimum = 1,   // keeps the smaller value
      MergeMaximum = 2,   // keeps the larger value
      MergeEqual = 3,     // nothing; fails when the values differ
      MergeNotEqual = 4,  // nothing; fails when the values are equal
      MergeAlways = 5     // takes the other's value
    };

    // Orders by name, case-sensitively; anything that is not an option ranks
    // above one.
    Comparison Compare(const PObject & obj) const override;

    // Orders the values of two options of one kind; an option of another
    // kind ranks above this one.
    virtual Comparison CompareValue(const TelMediaOption & option) const = 0;

    // Takes the other's value when it is of the same kind.
    virtual void Assign(const TelMediaOption & option) = 0;

    // Merges the other's value into this one by this option's merge type;
    // false when the type's condition does not hold.
    bool Merge(const TelMediaOption & option);

    const PString & GetName() const { return m_name; }
    bool IsReadOnly() const { return m_readOnly; }
    MergeType GetMerge() const { return m_merge; }

  protected:
    // Every '=' of the name becomes '_', so a name never splits a
    // "name=value" text.
    TelMediaOption(const char * name, bool readOnly, MergeType merge);

  private:
    PString m_name;
    bool m_readOnly;
    MergeType m_merge;
};


// An option holding a number (int) or a flag (bool) within inclusive bounds.
template <typename T>
class TelMediaOptionValue : public TelMediaOption
{
  PCLASSINFO_TEMPLATE(TelMediaOptionValue, TelMediaOption)

  public:
    TelMediaOptionValue(const char * name, bool readOnly, MergeType merge = MergeNone, T value = T(),
                        T minimum = std::numeric_limits<T>::min(), T maximum = std::numeric_limits<T>::max())
      : TelMediaOption(name, readOnly, merge), m_value(value), m_minimum(minimum), m_maximum(maximum)
    { }

    PObject * Clone() const override { return new TelMediaOptionValue(*this); }

    void PrintOn(std::ostream & strm) const override { strm << m_value; }

    // A value outside the bounds sets the stream's fail state and is not taken.
    void ReadFrom(std::istream & strm) override
    {
      T value;
      strm >> value;
      if (strm.fail())
        return;
      if (value < m_minimum || value > m_maximum)
        strm.setstate(std::ios::failbit);
      else
        m_value = value;
    }

    Comparison CompareValue(const TelMediaOption & option) const override
    {
      const TelMediaOptionValue * other = dynamic_cast<const TelMediaOptionValue *>(&option);
      if (other == nullptr)
        return GreaterThan;
      if (m_value < other->m_value)
        return LessThan;
      return m_value > other->m_value ? GreaterThan : EqualTo;
    }

    void Assign(const TelMediaOption & option) override
    {
      const TelMediaOptionValue * other = dynamic_cast<const TelMediaOptionValue *>(&option);
      if (other != nullptr)
        m_value = other->m_value;
    }

    T GetValue() const { return m_value; }
    T GetMinimum() const { return m_minimum; }
    T GetMaximum() const { return m_maximum; }

  private:
    T m_value;
    T m_minimum;
    T m_maximum;
};

typedef TelMediaOptionValue<int> TelMediaOptionInteger;
typedef TelMediaOptionValue<bool> TelMediaOptionBoolean;


// An option holding a text; every copy has a private text.
class TelMediaOptionString : public TelMediaOption
{
  PCLASSINFO(TelMediaOptionString, TelMediaOption)

  public:
    TelMediaOptionString(const char * name, bool readOnly, const PString & value = PString());
    TelMediaOptionString(const TelMediaOptionString & option);

    PObject * Clone() const override;

    // The value as a double-quoted C literal.
    void PrintOn(std::ostream & strm) const override;

    // A double-quoted C literal (a backslash escapes the character after it),
    // or else the rest of the line as it stands.
    void ReadFrom(std::istream & strm) override;

    Comparison CompareValue(const TelMediaOption & option) const override;
    void Assign(const TelMediaOption & option) override;

    const PString & GetValue() const { return m_value; }

  private:
    PString m_value;
};
