// Media formats: one way of carrying media (a codec at a clock rate, linear PCM
// inside the machine, telephone events) with its RTP payload type, RTP
// encoding name and options. Every format is registered once in the
// process-wide registry; format lists refer to registered formats.
#pragma once

#include "pbase/core/collections/safeobject.h"
#include "pbase/core/collections/sortedlist.h"
#include "pbase/core/string/objlist.h"
#include "pbase/core/string/pstring.h"
#include "pbase/core/string/strlists.h"
#include "pbase/core/thread/sync.h"
#include "tel/MediaOption.h"

#include <atomic>

class TelMediaFormat : public PCaselessString
{
  PCLASSINFO(TelMediaFormat, PCaselessString)

  public:
    // Payload types with a meaning of their own.
    enum
    {
      FirstDynamicPayloadType = 96,
      InternalPayloadType = 127,  // never travels in RTP (linear PCM)
      NoPayloadType = 128         // the empty format
    };

    // The empty format: no name, no payload type, no options; not registered.
    TelMediaFormat();

    // Shares the source's options until this copy changes or is assigned to.
    TelMediaFormat(const TelMediaFormat & format);

    // Builds and registers a format, or, when a format of this name (ignoring
    // case) is registered already, copies that one and registers nothing.
    // A dynamic payload type (96 and above) is always granted: a registered
    // format holding it moves to the lowest type at or above it that nobody
    // uses. The registry keeps a reference: build only objects that live
    // until process exit.
    TelMediaFormat(const char * fullName,
                   unsigned defaultSessionID,
                   int rtpPayloadType,
                   const char * encodingName,
                   bool needsJitter,
                   unsigned bandwidth,
                   int frameSize,
                   int frameTime,
                   int clockRate,
                   PInt64 codecVersionTime = 0);

    // A copy of the first registered format with this clock rate (any when 0)
    // and this encoding name (ignoring case) or, below 96, payload type; the
    // empty format when there is none.
    TelMediaFormat(int rtpPayloadType, int clockRate, const char * encodingName);

    // Copies name, options (privately), payload type, encoding name and
    // session id; the codec version time stays.
    TelMediaFormat & operator=(const TelMediaFormat & format);

    PObject * Clone() const override;

    // True for formats that can travel in RTP.
    virtual bool IsTransportable() const;

    // Merges the values of the other format's options into this format's
    // options of the same names, each by its merge type; the first option
    // that refuses ends the merge with false. Options only the other format
    // has are not added.
    virtual bool Merge(const TelMediaFormat & format);

    // For "sip" only formats with an encoding name.
    virtual bool IsValidForProtocol(const PString & protocol) const;

    // Takes ownership of the option. False when it is null, or when an
    // option of its name exists (the given one is then deleted).
    bool AddOption(TelMediaOption * option);

    // The option of that name, or null. The writable form first gives this
    // format options of its own.
    const TelMediaOption * FindOption(const PString & name) const;
    TelMediaOption * FindOption(const PString & name);

    // The option's value, or the default when the format has no option of
    // that name and kind.
    bool GetOptionBoolean(const PString & name, bool defaultValue = false) const;
    int GetOptionInteger(const PString & name, int defaultValue = 0) const;
    PString GetOptionString(const PString & name, const PString & defaultValue = PString()) const;

    int GetClockRate() const { return GetOptionInteger(ClockRateOption(), 0); }
    int GetFrameSize() const { return GetOptionInteger(MaxFrameSizeOption(), 0); }
    int GetFrameTime() const { return GetOptionInteger(FrameTimeOption(), 0); }
    bool NeedsJitterBuffer() const { return GetOptionBoolean(NeedsJitterOption(), false); }

    int GetPayloadType() const { return m_rtpPayloadType; }
    const PString & GetEncodingName() const { return m_rtpEncodingName; }
    unsigned GetDefaultSessionID() const { return m_defaultSessionID; }
    PInt64 GetCodecVersionTime() const { return m_codecVersionTime; }
    PINDEX GetOptionCount() const;

    // A list owning a copy of every registered format, in registration order.
    static PList<TelMediaFormat> GetAllRegisteredMediaFormats();

    // The names of the options every part of the call layer knows.
    static const char * NeedsJitterOption() { return "Needs Jitter"; }
    static const char * MaxBitRateOption() { return "Max Bit Rate"; }
    static const char * MaxFrameSizeOption() { return "Max Frame Size"; }
    static const char * FrameTimeOption() { return "Frame Time"; }
    static const char * ClockRateOption() { return "Clock Rate"; }
    static const char * RxFramesPerPacketOption() { return "Rx Frames Per Packet"; }
    static const char * TxFramesPerPacketOption() { return "Tx Frames Per Packet"; }

  private:
    // Settles the payload type of a format about to be registered.
    void SettlePayloadType();

    std::atomic<int> m_rtpPayloadType;  // a registered format may move while others read it
    PString m_rtpEncodingName;
    unsigned m_defaultSessionID;
    mutable PCriticalSection m_mutex;   // guards the options
    PSortedList<TelMediaOption> m_options;
    PInt64 m_codecVersionTime;
};


// An audio format: a registered format with the two frames-per-packet options.
class TelAudioFormat : public TelMediaFormat
{
  PCLASSINFO(TelAudioFormat, TelMediaFormat)

  public:
    // Session 1, needing a jitter buffer, bandwidth from frame size, frame time
    // and clock rate.
    TelAudioFormat(const char * fullName,
                   int rtpPayloadType,
                   const char * encodingName,
                   int frameSize,
                   int frameTime,
                   int rxFrames,
                   int txFrames,
                   int maxFrames = 256,
                   int clockRate = 8000,
                   PInt64 codecVersionTime = 0);
};


// A list of registered formats: it holds the registered objects themselves,
// never deletes them, and copies of a list share them.
class TelMediaFormatList : public PList<TelMediaFormat>
{
  PCLASSINFO(TelMediaFormatList, PList<TelMediaFormat>)

  public:
    TelMediaFormatList();
    explicit TelMediaFormatList(const TelMediaFormat & format);
    TelMediaFormatList(const TelMediaFormatList & list);
    TelMediaFormatList & operator=(const TelMediaFormatList & list);

    // A list sharing the same registered formats.
    PObject * Clone() const override;

    // A private chain referring to the same registered formats.
    bool MakeUnique() override;

    // Appends the registered format whose name matches the format's, unless
    // the name is empty, already in the list, or not registered.
    void Add(const TelMediaFormat & format);

    // Add of each format of the other list, in order.
    void AddAll(const PList<TelMediaFormat> & formats);

    // Index of the first format at or after start whose name matches the
    // wildcard pattern; PMaxIndex when none does.
    PINDEX FindFormat(const PString & pattern, PINDEX start = 0) const;

    // Index of the first format whose clock rate equals the given one (any
    // when 0) and whose encoding name equals the given one ignoring case
    // (when given) or, below 96, whose payload type equals the given one;
    // PMaxIndex when none does.
    PINDEX FindFormat(int rtpPayloadType, int clockRate = 0, const char * encodingName = "") const;

    // For each mask pattern, takes out every format that matches it unless
    // it matches one of the keep patterns.
    using PList<TelMediaFormat>::Remove;
    void Remove(const PStringArray & mask, const PStringArray & keep);

    // Puts the formats matching the first pattern first, then those matching
    // the second, and so on, each group in its previous order; the others
    // follow in theirs.
    void Reorder(const PStringArray & order);
};


// An input format and an output format: the key of the transcoder factory.
class TelMediaFormatPair : public PSafeObject
{
  PCLASSINFO(TelMediaFormatPair, PSafeObject)

  public:
    TelMediaFormatPair(const TelMediaFormat & inputFormat, const TelMediaFormat & outputFormat);
    TelMediaFormatPair(const TelMediaFormatPair & pair);
    TelMediaFormatPair & operator=(const TelMediaFormatPair & pair);

    // By input format, then output format, both by name ignoring case;
    // anything that is not a pair ranks above one.
    Comparison Compare(const PObject & obj) const override;

    // "input->output"
    void PrintOn(std::ostream & strm) const override;

    const TelMediaFormat & GetInputFormat() const { return m_inputFormat; }
    const TelMediaFormat & GetOutputFormat() const { return m_outputFormat; }

  protected:
    TelMediaFormat m_inputFormat;
    TelMediaFormat m_outputFormat;
};


// The registry of every format built by the registering constructor, in
// registration order, and the lock that guards it; both built on first use.
TelMediaFormatList & GetMediaFormatsList();
PCriticalSection & GetMediaFormatsListMutex();

// True when the name matches the pattern ignoring case; each '*' of the
// pattern stands for any run of characters.
bool MatchWildcards(const PString & name, const PString & pattern);
