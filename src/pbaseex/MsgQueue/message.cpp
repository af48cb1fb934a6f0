/*
 * Prints a message's name and address for trace output.
 */
#include "pbaseex/MsgQueue/message.h"

#include <ostream>

void PMessage::PrintOn(std::ostream & strm) const
{
  strm << "PMessage[" << name << ":" << static_cast<const void *>(this) << "]";
}
