// The user's contacts in memory, by group, in the order they were added.
#pragma once

#include "phone/SafeGroups.h"

class CContact : public PSafeObject
{
  PCLASSINFO(CContact, PSafeObject)

  public:
    CContact(const PString & name, const PString & number) : name(name), number(number) { }

    const PString & GetName() const { return name; }
    const PString & GetNumber() const { return number; }

  private:
    PString name;
    PString number;
};

class CContactsGroup : public PSafeObject
{
  PCLASSINFO(CContactsGroup, PSafeObject)

  public:
    CContactsGroup() { contacts.SetDeleteObjects(false); }

    PSafeList<CContact> contacts;
};

class CContactsList : public SafeGroups<CContactsGroup>
{
  PCLASSINFO(CContactsList, SafeGroups<CContactsGroup>)

  public:
    // Takes the contact over (it deletes itself with its last reference) and
    // appends it to the group; false for null or a refused append.
    bool AddContact(const PString & group, CContact * contact);
};
