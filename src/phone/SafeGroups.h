// Named groups of safe objects behind one read/write lock: the shape shared
// by the call history and the contacts list. Groups are created on first use
// and live while a safe pointer refers to them.
#pragma once

#include "pbase/core/collections/safecoll.h"
#include "pbase/core/string/pstring.h"
#include "pbase/core/thread/sync.h"

template <class Group>
class SafeGroups : public PSafeObject
{
  PCLASSINFO_TEMPLATE(SafeGroups, PSafeObject)

  public:
    SafeGroups() : groups(97) { groups.SetDeleteObjects(false); }

    // The group of that name (names compare with case), or a null pointer.
    PSafePtr<Group> FindGroup(const PString & name) const
    {
      PReadLock lock(groupsLock);
      return groups.FindWithLock(name, ModeReference);
    }

    // Removes every group; each goes, with its members, once no safe pointer
    // refers to it any more. Always true.
    bool RemoveAll()
    {
      PWriteLock lock(groupsLock);
      groups.RemoveAll(false);
      return true;
    }

  protected:
    // Appends the member to the named group, made when missing; the member
    // deletes itself with its last reference. False for null.
    template <class Member, class Append>
    bool AddToGroup(const PString & name, Member * member, Append append)
    {
      if (member == nullptr)
        return false;
      member->SetAutoDelete();
      PWriteLock lock(groupsLock);
      PSafePtr<Group> group = FindGroup(name);
      if (group == nullptr) {
        Group * created = new Group;
        created->SetAutoDelete();
        group = created;
        groups.SetAt(name, created);
      }
      return append(*group, member);
    }

  private:
    mutable PReadWriteMutex groupsLock;
    PSafeDictionary<PString, Group> groups;
};
