/*
 * Keeps one process-wide registry of media formats, created on first use and guarded by its own
 * mutex. Constructing a format with a full name either copies an already registered format of the
 * same (caseless) name or sets up its options, settles a dynamic payload type against the registry
 * and appends itself. Each format guards its option list with its own mutex and shares that list
 * between copies until it is changed. Format lists hold registry objects without deleting them,
 * and are filtered and ordered by '*' wildcard patterns. A pair orders by its input format, then
 * by its output format.
 */
#include "tel/MediaFormat.h"

#include <climits>
#include <ostream>

// The registry

TelMediaFormatList & GetMediaFormatsList()
{
  // A function-local static is built on the first call. Formats registered from static objects
  // therefore find an existing registry whatever the order of their initialisation.
  static TelMediaFormatList registry;
  return registry;
}

PCriticalSection & GetMediaFormatsListMutex()
{
  static PCriticalSection mutex;
  return mutex;
}


// Name patterns

bool MatchWildcards(const PString & name, const PString & pattern)
{
  const PStringArray pieces = pattern.Split("*", true);
  // A pattern without '*' must equal the name, ignoring case.
  if (pieces.GetSize() <= 1)
    return name.EqualsIgnoringCase(pattern);

  const PCaselessString caselessName(name);
  const PINDEX last = pieces.GetSize() - 1;
  PINDEX position = 0;
  // Pieces are searched left to right, each after the end of the previous one. A non-empty first
  // piece must sit at the very start, and a non-empty last piece must end exactly at the name's
  // end. An empty piece matches at the current position.
  for (PINDEX i = 0; i <= last; ++i) {
    const PString piece = pieces[i];
    PINDEX found = position;
    if (!piece.IsEmpty()) {
      found = caselessName.Find(piece, position);
      if (found == PMaxIndex)
        return false;
      if (i == 0 && found != 0)
        return false;
    }
    position = found + piece.GetLength();
    if (i == last && !piece.IsEmpty() && position != name.GetLength())
      return false;
  }
  return true;
}


// TelMediaFormat

TelMediaFormat::TelMediaFormat()
  : m_rtpPayloadType(NoPayloadType), m_defaultSessionID(0), m_codecVersionTime(0)
{
}

TelMediaFormat::TelMediaFormat(const TelMediaFormat & format)
  : PCaselessString(format)
  , m_rtpPayloadType(format.m_rtpPayloadType.load())
  , m_rtpEncodingName(format.m_rtpEncodingName)
  , m_defaultSessionID(format.m_defaultSessionID)
  , m_codecVersionTime(format.m_codecVersionTime)
{
  // The source's options are copied under its lock. Its payload type is read as an atomic value.
  PScopedLock lock(format.m_mutex);
  m_options = format.m_options;
}

TelMediaFormat::TelMediaFormat(const char * fullName,
                               unsigned defaultSessionID,
                               int rtpPayloadType,
                               const char * encodingName,
                               bool needsJitter,
                               unsigned bandwidth,
                               int frameSize,
                               int frameTime,
                               int clockRate,
                               PInt64 codecVersionTime)
  : PCaselessString(fullName)
  , m_rtpPayloadType(NoPayloadType)
  , m_defaultSessionID(0)
  , m_codecVersionTime(codecVersionTime)
{
  // The lock is held for the whole registration, so that checking names, settling the payload type
  // and appending cannot interleave with another registration.
  PScopedLock lock(GetMediaFormatsListMutex());
  TelMediaFormatList & registry = GetMediaFormatsList();

  for (const TelMediaFormat & registered : registry) {
    // Names compare without case. A second registration of the same name becomes a copy of the
    // first and is not added to the registry.
    if (registered == *this) {
      *this = registered;
      return;
    }
  }

  m_rtpPayloadType = rtpPayloadType;
  m_rtpEncodingName = encodingName;
  m_defaultSessionID = defaultSessionID;

  if (needsJitter)
    AddOption(new TelMediaOptionBoolean(NeedsJitterOption(), true, TelMediaOption::MergeMinimum, true));
  // The maximum bit rate is always added. It accepts values from 100 up to INT_MAX and merges to
  // the smaller value.
  AddOption(new TelMediaOptionInteger(MaxBitRateOption(), true, TelMediaOption::MergeMinimum,
                                      static_cast<int>(bandwidth), 100, INT_MAX));
  // The frame size is added only when positive, and the frame time and clock rate only when
  // non-zero.
  if (frameSize > 0)
    AddOption(new TelMediaOptionInteger(MaxFrameSizeOption(), true, TelMediaOption::MergeNone, frameSize));
  if (frameTime != 0)
    AddOption(new TelMediaOptionInteger(FrameTimeOption(), true, TelMediaOption::MergeNone, frameTime));
  if (clockRate != 0)
    AddOption(new TelMediaOptionInteger(ClockRateOption(), true, TelMediaOption::MergeAlways, clockRate));

  // Only dynamic numbers are settled, and the internal payload type is left as given.
  if (rtpPayloadType >= FirstDynamicPayloadType && rtpPayloadType != InternalPayloadType)
    SettlePayloadType();

  // The registry keeps this object itself, which is the object later matches copy from.
  registry.Append(this);
}

void TelMediaFormat::SettlePayloadType()
{
  // Runs with the registry mutex held. It searches for the lowest number at or above the wanted
  // one that no registered format uses, rescanning from the start after each bump. For example, if
  // 96 is wanted and 96 and 97 are taken, next becomes 98. The format holding 96 moves to 98, and
  // this one keeps 96.
  const int wanted = m_rtpPayloadType;
  int next = wanted;
  TelMediaFormat * conflicting = nullptr;

  const TelMediaFormatList & registry = GetMediaFormatsList();
  bool restart;
  do {
    restart = false;
    for (TelMediaFormat & registered : registry) {
      if (registered.m_rtpPayloadType == next) {
        ++next;
        restart = true;
        break;
      }
      if (registered.m_rtpPayloadType == wanted)
        conflicting = &registered;
    }
  } while (restart);

  // When the wanted number was free, next still equals it and this format simply keeps it.
  if (conflicting != nullptr)
    conflicting->m_rtpPayloadType = next;
  else
    m_rtpPayloadType = next;
}

TelMediaFormat::TelMediaFormat(int rtpPayloadType, int clockRate, const char * encodingName)
  : m_rtpPayloadType(NoPayloadType), m_defaultSessionID(0), m_codecVersionTime(0)
{
  // Looks up a registered format by payload type, clock rate and encoding name. Without a match,
  // the format stays empty with no payload type.
  PScopedLock lock(GetMediaFormatsListMutex());
  const TelMediaFormatList & registry = GetMediaFormatsList();
  const PINDEX index = registry.FindFormat(rtpPayloadType, clockRate, encodingName);
  if (index != PMaxIndex)
    *this = registry[index];
}

TelMediaFormat & TelMediaFormat::operator=(const TelMediaFormat & format)
{
  // Returning on self-assignment avoids taking the same mutex twice below.
  if (&format == this)
    return *this;

  PScopedLock lock(m_mutex);
  PScopedLock sourceLock(format.m_mutex);
  PCaselessString::operator=(format);
  m_options = format.m_options;
  // The options are separated from the source, so later changes to either format do not reach the
  // other.
  m_options.MakeUnique();
  m_rtpPayloadType = format.m_rtpPayloadType.load();
  m_rtpEncodingName = format.m_rtpEncodingName;
  m_defaultSessionID = format.m_defaultSessionID;
  return *this;
}

PObject * TelMediaFormat::Clone() const
{
  return new TelMediaFormat(*this);
}

bool TelMediaFormat::IsTransportable() const
{
  // Payload types below NoPayloadType are the ones that can go on the wire.
  return m_rtpPayloadType < NoPayloadType;
}

bool TelMediaFormat::IsValidForProtocol(const PString & protocol) const
{
  // For "sip" (any case), the format needs an encoding name, and every other protocol accepts it.
  if (protocol.EqualsIgnoringCase("sip"))
    return !m_rtpEncodingName.IsEmpty();
  return true;
}

bool TelMediaFormat::Merge(const TelMediaFormat & format)
{
  PScopedLock lock(m_mutex);
  PScopedLock sourceLock(format.m_mutex);

  m_options.MakeUnique();
  // Each own option merges with the source option of the same name, and options the source lacks
  // are left as they are. The first failing merge returns false, and the options before it stay
  // merged.
  for (PINDEX i = 0; i < m_options.GetSize(); ++i) {
    TelMediaOption & option = m_options[i];
    const TelMediaOption * other = format.FindOption(option.GetName());
    if (other != nullptr && !option.Merge(*other))
      return false;
  }
  return true;
}

bool TelMediaFormat::AddOption(TelMediaOption * option)
{
  if (option == nullptr)
    return false;

  PScopedLock lock(m_mutex);
  // The list takes ownership of the option. One whose name is already present is deleted here and
  // false is returned.
  if (m_options.FindValueIndex(*option) != PMaxIndex) {
    delete option;
    return false;
  }
  // The list is made unique before appending, so formats sharing it are not changed.
  m_options.MakeUnique();
  m_options.Append(option);
  return true;
}

const TelMediaOption * TelMediaFormat::FindOption(const PString & name) const
{
  // Options order by name alone, so any kind serves as the search key.
  const TelMediaOptionBoolean key(name, false);
  PScopedLock lock(m_mutex);
  const PINDEX index = m_options.FindValueIndex(key);
  return index != PMaxIndex ? &m_options[index] : nullptr;
}

TelMediaOption * TelMediaFormat::FindOption(const PString & name)
{
  PScopedLock lock(m_mutex);
  // The list is made unique first, so an option changed through the returned pointer belongs to
  // this format alone.
  m_options.MakeUnique();
  return const_cast<TelMediaOption *>(static_cast<const TelMediaFormat *>(this)->FindOption(name));
}

namespace {

// The value of an option of the given kind, or the default.
template <class Option, typename Value>
Value OptionValue(const TelMediaOption * option, const Value & defaultValue)
{
  const Option * typed = dynamic_cast<const Option *>(option);
  // An option of another kind counts as missing. An integer option read as a boolean gives the
  // default.
  return typed != nullptr ? typed->GetValue() : defaultValue;
}

} // namespace

bool TelMediaFormat::GetOptionBoolean(const PString & name, bool defaultValue) const
{
  PScopedLock lock(m_mutex);
  // The mutex is taken again inside FindOption.
  return OptionValue<TelMediaOptionBoolean>(FindOption(name), defaultValue);
}

int TelMediaFormat::GetOptionInteger(const PString & name, int defaultValue) const
{
  PScopedLock lock(m_mutex);
  return OptionValue<TelMediaOptionInteger>(FindOption(name), defaultValue);
}

PString TelMediaFormat::GetOptionString(const PString & name, const PString & defaultValue) const
{
  PScopedLock lock(m_mutex);
  return OptionValue<TelMediaOptionString>(FindOption(name), defaultValue);
}

PINDEX TelMediaFormat::GetOptionCount() const
{
  PScopedLock lock(m_mutex);
  return m_options.GetSize();
}

PList<TelMediaFormat> TelMediaFormat::GetAllRegisteredMediaFormats()
{
  // The result holds clones, so callers own them separately from the registry's objects.
  PList<TelMediaFormat> copies;
  PScopedLock lock(GetMediaFormatsListMutex());
  for (const TelMediaFormat & format : GetMediaFormatsList())
    copies.Append(format.Clone());
  return copies;
}


// TelAudioFormat

namespace {

unsigned AudioBandwidth(int frameSize, int frameTime, int clockRate)
{
  if (frameTime == 0)
    return 0;
  // Computed as bytes per frame times 8 bits times the clock rate over the frame time. For
  // example, 33 bytes, 160 and 8000 give 33*8*8000/160 = 13200. A zero frame time yields 0 instead
  // of a division.
  return static_cast<unsigned>(frameSize) * 8u * static_cast<unsigned>(clockRate) / static_cast<unsigned>(frameTime);
}

} // namespace

TelAudioFormat::TelAudioFormat(const char * fullName,
                               int rtpPayloadType,
                               const char * encodingName,
                               int frameSize,
                               int frameTime,
                               int rxFrames,
                               int txFrames,
                               int maxFrames,
                               int clockRate,
                               PInt64 codecVersionTime)
  : TelMediaFormat(fullName, 1, rtpPayloadType, encodingName, true,
                   AudioBandwidth(frameSize, frameTime, clockRate),
                   frameSize, frameTime, clockRate, codecVersionTime)
{
  // Frames per packet, in both directions, range from 1 to maxFrames and merge to the smaller
  // value.
  AddOption(new TelMediaOptionInteger(RxFramesPerPacketOption(), false, TelMediaOption::MergeMinimum,
                                      rxFrames, 1, maxFrames));
  AddOption(new TelMediaOptionInteger(TxFramesPerPacketOption(), false, TelMediaOption::MergeMinimum,
                                      txFrames, 1, maxFrames));
}


// TelMediaFormatList

TelMediaFormatList::TelMediaFormatList()
{
  // The list does not delete its formats, because its entries are registry objects.
  DisallowDeleteObjects();
}

TelMediaFormatList::TelMediaFormatList(const TelMediaFormat & format)
{
  DisallowDeleteObjects();
  Add(format);
}

TelMediaFormatList::TelMediaFormatList(const TelMediaFormatList & list)
  : PList<TelMediaFormat>(list)
{
}

TelMediaFormatList & TelMediaFormatList::operator=(const TelMediaFormatList & list)
{
  AssignContents(list);
  return *this;
}

PObject * TelMediaFormatList::Clone() const
{
  return new TelMediaFormatList(*this);
}

bool TelMediaFormatList::MakeUnique()
{
  const PListElement * element = GetHeadElement();
  // The head is read before the base call, because that call may give this list its own storage.
  // When the base returns false, the old elements are relinked into new list info holding the same
  // format pointers, so no formats are copied.
  if (PCollection::MakeUnique())
    return true;
  info = new PListInfo;
  reference->size = 0;
  for (; element != nullptr; element = element->next)
    LinkBefore(nullptr, element->data);
  return false;
}

void TelMediaFormatList::Add(const TelMediaFormat & format)
{
  // Empty names and formats already in this list are skipped. A format is added only when found in
  // the registry, and the registered object is added rather than the argument.
  if (format.IsEmpty() || FindFormat(format) != PMaxIndex)
    return;

  PScopedLock lock(GetMediaFormatsListMutex());
  const TelMediaFormatList & registry = GetMediaFormatsList();
  const PINDEX index = registry.FindFormat(format);
  if (index != PMaxIndex)
    Append(registry.GetElementAt(index));
}

void TelMediaFormatList::AddAll(const PList<TelMediaFormat> & formats)
{
  for (const TelMediaFormat & format : formats)
    Add(format);
}

PINDEX TelMediaFormatList::FindFormat(const PString & pattern, PINDEX start) const
{
  PINDEX index = 0;
  for (const TelMediaFormat & format : *this) {
    // Indices count from the list's head, and entries before start are passed over without
    // testing.
    if (index >= start && MatchWildcards(format, pattern))
      return index;
    ++index;
  }
  return PMaxIndex;
}

PINDEX TelMediaFormatList::FindFormat(int rtpPayloadType, int clockRate, const char * encodingName) const
{
  const bool byName = encodingName != nullptr && *encodingName != '\0';
  PINDEX index = 0;
  for (const TelMediaFormat & format : *this) {
    // A clock rate of 0 matches any format. A match by encoding name wins in list order. Payload
    // numbers alone match only for static types below FirstDynamicPayloadType.
    if (clockRate == 0 || format.GetClockRate() == clockRate) {
      if (byName && format.GetEncodingName().EqualsIgnoringCase(encodingName))
        return index;
      if (rtpPayloadType < TelMediaFormat::FirstDynamicPayloadType && format.GetPayloadType() == rtpPayloadType)
        return index;
    }
    ++index;
  }
  return PMaxIndex;
}

void TelMediaFormatList::Remove(const PStringArray & mask, const PStringArray & keep)
{
  // Each mask is applied over the whole list in turn. A match stays when any keep pattern also
  // matches it, and the next element is saved before unlinking.
  for (PINDEX m = 0; m < mask.GetSize(); ++m) {
    PListElement * element = GetHeadElement();
    while (element != nullptr) {
      PListElement * next = element->next;
      const TelMediaFormat & format = *static_cast<const TelMediaFormat *>(element->data);
      if (MatchWildcards(format, mask[m])) {
        bool kept = false;
        for (PINDEX k = 0; k < keep.GetSize() && !kept; ++k)
          kept = MatchWildcards(format, keep[k]);
        if (!kept)
          Unlink(element);
      }
      element = next;
    }
  }
}

void TelMediaFormatList::Reorder(const PStringArray & order)
{
  // For example, with G.711u, GSM, G.711A, iLBC and the order "G.711*", the list becomes G.711u,
  // G.711A, GSM, iLBC. The search for the next pattern then starts after the two formats already
  // placed.
  PINDEX front = 0;
  for (PINDEX p = 0; p < order.GetSize(); ++p) {
    // Moving each match to the end of the front part keeps every group, and
    // the formats after it, in their previous order.
    PListElement * element = FindElementAt(front);
    while (element != nullptr) {
      PListElement * next = element->next;
      if (MatchWildcards(*static_cast<const TelMediaFormat *>(element->data), order[p])) {
        TelMediaFormat * format = static_cast<TelMediaFormat *>(element->data);
        Unlink(element);
        InsertAt(front++, format);
      }
      element = next;
    }
  }
}


// TelMediaFormatPair

TelMediaFormatPair::TelMediaFormatPair(const TelMediaFormat & inputFormat, const TelMediaFormat & outputFormat)
  : m_inputFormat(inputFormat), m_outputFormat(outputFormat)
{
}

TelMediaFormatPair::TelMediaFormatPair(const TelMediaFormatPair & pair)
  : PSafeObject(pair), m_inputFormat(pair.m_inputFormat), m_outputFormat(pair.m_outputFormat)
{
}

TelMediaFormatPair & TelMediaFormatPair::operator=(const TelMediaFormatPair & pair)
{
  // Only the two formats are assigned. The base part of the left-hand pair is left as it was.
  m_inputFormat = pair.m_inputFormat;
  m_outputFormat = pair.m_outputFormat;
  return *this;
}

Comparison TelMediaFormatPair::Compare(const PObject & obj) const
{
  const TelMediaFormatPair * other = dynamic_cast<const TelMediaFormatPair *>(&obj);
  // Any object that is not a pair compares as greater.
  if (other == nullptr)
    return GreaterThan;
  const Comparison byInput = m_inputFormat.Compare(other->m_inputFormat);
  return byInput != EqualTo ? byInput : m_outputFormat.Compare(other->m_outputFormat);
}

void TelMediaFormatPair::PrintOn(std::ostream & strm) const
{
  // Prints as input->output, for example "A->B".
  strm << m_inputFormat << "->" << m_outputFormat;
}
