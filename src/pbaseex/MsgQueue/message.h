// A request or notification crossing threads: an object that knows how to
// carry itself out on a target the carrier supplies.
#ifndef PBASEEX_MSGQUEUE_MESSAGE_H
#define PBASEEX_MSGQUEUE_MESSAGE_H

#include "pbase/core/string/pstring.h"

class PMessage : public PObject
{
  PCLASSINFO(PMessage, PObject)

  public:
    explicit PMessage(const PString & name) : name(name) { }

    // Carries the message out on the target, which each message kind casts
    // to the class it expects. Runs on the consumer's thread, which deletes
    // the message afterwards.
    virtual void Process(PObject * target) = 0;

    // "PMessage[<name>:<address>]".
    void PrintOn(std::ostream & strm) const override;

    const PString & GetName() const { return name; }

  private:
    PString name;
};

#endif // PBASEEX_MSGQUEUE_MESSAGE_H
