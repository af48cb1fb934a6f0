// Message digests (MD5, RFC 1321) and the Base64 encoder (RFC 2045 alphabet,
// '=' fill, lines of 76 characters).
#pragma once

#include "pbase/core/string/pstring.h"

#include <cstdint>

// A digest fed with data in pieces and then completed.
class PMessageDigest : public PObject
{
  PCLASSINFO(PMessageDigest, PObject)

  public:
    // Puts the digest into its initial state; needed again after completion
    // before a new digest can be computed.
    virtual void InternalInitialise() = 0;

    virtual void Process(const PBYTEArray & data);
    virtual void Process(const char * cstr);
    virtual void Process(const PString & str);
    virtual void Process(const void * data, PINDEX length);

    // Completes the digest into the array (grown to hold it).
    virtual void CompleteDigest(PBYTEArray & result);

    // Completes the digest and returns its Base64 text.
    virtual PString CompleteAsBase64();

  protected:
    virtual void InternalProcess(const void * data, PINDEX length) = 0;
    virtual void InternalCompleteDigest(PBYTEArray & result) = 0;
};


// The MD5 digest. Completion wipes the state.
class PMessageDigest5 : public PMessageDigest
{
  PCLASSINFO(PMessageDigest5, PMessageDigest)

  public:
    // The 16 digest bytes in MD5 output order.
    struct Code
    {
      uint32_t value[4];
    };

    PMessageDigest5();

    void InternalInitialise() override;

    // Completes the digest and returns the Base64 text of its 16 bytes.
    PString Complete();
    void Complete(Code & result);

  protected:
    void InternalProcess(const void * data, PINDEX length) override;
    void InternalCompleteDigest(PBYTEArray & result) override;

  private:
    void Transform(const BYTE * block);

    BYTE buffer[64];
    uint32_t state[4];
    PUInt64 count;   // message length in bits
};


// Base64 encoder writing straight into its string, grown 256 bytes at a time.
class PBase64 : public PObject
{
  PCLASSINFO(PBase64, PObject)

  public:
    PBase64();

    // Starts a new text; lines end with CR LF, or LF only when useCRLF is false.
    void StartEncoding(bool useCRLF = true);

    // Feeds bytes; up to two bytes wait for a full group of three.
    void ProcessEncoding(const void * data, PINDEX length);

    // Writes the waiting bytes with '=' fill and returns the text.
    PString CompleteEncoding();

    // Resets the decoder state.
    void StartDecoding();

    // The Base64 text of the bytes, in lines of 76 characters ending with CR LF.
    static PString Encode(const void * data, PINDEX length);

  private:
    void OutputBase64(const BYTE * data);
    // The text's storage, at least size bytes long; null when it cannot grow.
    char * ReserveText(PINDEX size);

    PString encodedString;
    PINDEX nextPosition;      // characters written so far
    BYTE saveTriple[3];
    PINDEX saveCount;
    PINDEX groupsInLine;      // four-character groups on the current line
    bool useCRLFs;
    bool perfectDecode;
    PINDEX quadPosition;
    PBYTEArray decodedData;
    PINDEX decodeSize;
};
