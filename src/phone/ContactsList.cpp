/*
 * Adds a contact to its named group and reports whether the append succeeded.
 */
#include "phone/ContactsList.h"

bool CContactsList::AddContact(const PString & group, CContact * contact)
{
  return AddToGroup(group, contact, [](CContactsGroup & target, CContact * added) {
    return target.contacts.Append(added) != PMaxIndex;
  });
}
