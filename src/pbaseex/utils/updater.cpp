#include "pbaseex/utils/updater.h"

#include "pbase/core/collections/strdict.h"
#include "pbase/core/string/strlists.h"
#include "pbase/core/thread/sync.h"
#include "pbase/core/trace.h"
#include "pbase/network/http.h"
#include "pbase/network/url.h"

#include <cerrno>

namespace {

// Characters of the first field of an announcing line.
const char * const VersionCharacters = "1234567890.,_";
const char * const VersionSeparators = ".,_";

// How long the destructor waits for a running check before leaving it.
const PInt64 DestroyWaitMilliseconds = 5000;

// The URL's text for a trace line, its password (if any) hidden.
PString UrlForTrace(const PURL & url)
{
  PString text = url.AsString(PURL::HostPortOnly);
  const PINDEX start = text.Find("//");
  const PINDEX at = text.FindLast('@');
  if (!url.GetPassword().IsEmpty() && start != PMaxIndex && at != PMaxIndex) {
    const PINDEX colon = text.Find(':', start + 2);
    if (colon < at)
      text.Splice("***", colon + 1, at - colon - 1);
  }
  return text + url.AsString(PURL::URIOnly);
}


// A client that another thread can stop: Abort shuts its connection down and
// refuses every further connection, so no retry starts afresh.
class AbortableHTTPClient : public PHTTPClient
{
  public:
    explicit AbortableHTTPClient(const PString & userAgent)
      : PHTTPClient(userAgent), aborted(false) { }

    using PHTTPClient::Connect;

    bool Connect(const PString & address, WORD port) override
    {
      if (IsAborted())
        return SetErrorValues(ErrInterrupted, EINTR, GeneralGroup);
      const bool connected = PHTTPClient::Connect(address, port);
      // An abort during the connect found nothing to shut down.
      if (connected && IsAborted()) {
        Close();
        return SetErrorValues(ErrInterrupted, EINTR, GeneralGroup);
      }
      return connected;
    }

    void Abort()
    {
      {
        PScopedLock lock(abortMutex);
        aborted = true;
      }
      Shutdown(ShutdownReadAndWrite);
    }

  private:
    bool IsAborted()
    {
      PScopedLock lock(abortMutex);
      return aborted;
    }

    PCriticalSection abortMutex;
    bool aborted;
};

} // namespace


// One check: its inputs, the fetch, and the link back to the updater. The
// link is cut when the updater goes away; the thread then finishes without
// touching it.
class PUpdater::Check
{
  public:
    Check(PUpdater & owner, const PString & address, const PString & product,
          const PString & localVersion, const PNotifier & completion, int extra)
      : address(address), product(product), localVersion(localVersion)
      , completion(completion), extra(extra)
      , owner(&owner), client(nullptr), entered(false), notifying(false)
    {
    }

    Check(const Check &) = delete;
    Check & operator=(const Check &) = delete;

    // The check thread's work, after it took its own reference to this.
    void Run()
    {
      {
        PScopedLock lock(mutex);
        entered = true;
      }

      PString version, download, msg;
      bool announced = false;
      const bool available = Fetch(version, download, msg, announced);

      PUpdater * target;
      {
        PScopedLock lock(mutex);
        target = owner;
        if (target == nullptr)
          return;
        target->updateAvailable = available;
        if (announced) {
          target->newVersion = version;
          target->downloadAddress = download;
          target->message = msg;
        }
        notifying = true;
      }
      completion(*target, extra);
    }

    // The updater is going away: cuts the link and stops a running fetch.
    void Abort()
    {
      PScopedLock lock(mutex);
      owner = nullptr;
      if (client != nullptr)
        client->Abort();
    }

    // After Abort: whether the thread can be left to finish on its own, that
    // is it holds its reference and is not calling the notifier.
    bool CanBeLeft()
    {
      PScopedLock lock(mutex);
      return entered && !notifying;
    }

  private:
    bool Fetch(PString & version, PString & download, PString & msg, bool & announced)
    {
      PURL url(address);
      PStringToString vars;
      vars.SetAt("product", product);
      vars.SetAt("version", localVersion);
      url.SetQueryVars(vars);

      AbortableHTTPClient http(product);
      {
        PScopedLock lock(mutex);
        if (owner == nullptr)
          return false;
        client = &http;
      }
      PString document;
      const bool fetched = http.GetTextDocument(url, document, true);
      {
        PScopedLock lock(mutex);
        client = nullptr;
      }

      if (!fetched) {
        PTRACE(3, "PUpdater\tError: Could not get page: " << UrlForTrace(url));
        return false;
      }
      if (document.IsEmpty())
        return false;

      PTRACE(6, "PUpdater\tServer returned:\n" << document);
      announced = ParseVersionPage(document, version, download, msg);
      return announced && CompareVersions(localVersion, version);
    }

    const PString address;
    const PString product;
    const PString localVersion;
    const PNotifier completion;
    const int extra;

    PCriticalSection mutex;
    PUpdater * owner;              // null once the updater is going away
    AbortableHTTPClient * client;  // the running fetch's
    bool entered;
    bool notifying;
};


PUpdater::PUpdater()
  : updateAvailable(false)
  , notifierExtra(0)
  , checkThread(nullptr)
{
}

PUpdater::~PUpdater()
{
  if (checkThread == nullptr)
    return;

  check->Abort();
  if (!checkThread->WaitForTermination(PTimeInterval(DestroyWaitMilliseconds)) && check->CanBeLeft()) {
    PTRACE(2, "PUpdater\tCheck still running: left to finish on its own");
    checkThread->SetAutoDelete();
    checkThread = nullptr;
    return;
  }

  checkThread->WaitForTermination();
  delete checkThread;
  checkThread = nullptr;
}

bool PUpdater::CheckForUpdate(const PString & newAddress, const PString & newProduct,
                              const PString & newLocalVersion, const PNotifier & completion, int extra)
{
  if (checkThread != nullptr) {
    if (!checkThread->IsTerminated())
      return false;
    delete checkThread;
    checkThread = nullptr;
  }

  address = newAddress;
  product = newProduct;
  localVersion = newLocalVersion;
  completionNotifier = completion;
  notifierExtra = extra;
  updateAvailable = false;

  check = std::make_shared<Check>(*this, address, product, localVersion, completion, extra);
  checkThread = PThread::Create(PCREATE_NOTIFIER(OnCheckForUpdateThread), 0, PThread::NoAutoDeleteThread,
                                PThread::NormalPriority, "CheckForUpdate:%x", 65536, true);
  return true;
}

void PUpdater::OnCheckForUpdateThread(PThread &, int)
{
  PTRACE(4, "[OnCheckForUpdateThread] Thread started");
  // From here on the thread reaches this updater only through the check.
  const std::shared_ptr<Check> running = check;
  running->Run();
  PTRACE(4, "[OnCheckForUpdateThread] Thread stopped.");
}

bool PUpdater::ParseVersionPage(const PString & document, PString & version, PString & address,
                                PString & msg)
{
  const PStringArray lines = StripTags(document).Lines();
  for (PINDEX i = 0; i < lines.GetSize(); ++i) {
    const PStringArray fields = lines[i].Split("|", true);
    if (fields.GetSize() < 2)
      continue;
    const PString first = fields[0].Trim();
    if (first.FindSpan(VersionCharacters) != PMaxIndex)
      continue;

    version = first;
    address = fields[1].Trim();
    msg = fields.GetSize() > 2 ? fields[2].Trim() : PString();
    return true;
  }
  return false;
}

PString PUpdater::StripTags(const PString & text)
{
  PString result;
  PINDEX from = 0;
  for (;;) {
    const PINDEX open = text.Find('<', from);
    const PINDEX close = open != PMaxIndex ? text.Find('>', open) : PMaxIndex;
    if (close == PMaxIndex)
      return result + text.Mid(from);
    result += text.Substring(from, open - 1);
    from = close + 1;
  }
}

bool PUpdater::CompareVersions(const PString & local, const PString & announced)
{
  const std::vector<long> have = VersionToArray(local);
  const std::vector<long> offered = VersionToArray(announced);
  for (size_t i = 0; i < offered.size(); ++i) {
    if (i >= have.size()) {
      for (size_t j = i; j < offered.size(); ++j) {
        if (offered[j] != 0)
          return true;
      }
      return false;
    }
    if (offered[i] < have[i])
      return false;
    if (offered[i] > have[i])
      return true;
  }
  return false;
}

std::vector<long> PUpdater::VersionToArray(const PString & version)
{
  std::vector<long> parts;
  PString text = version.Trim();
  PINDEX separator;
  while ((separator = text.FindOneOf(VersionSeparators)) != PMaxIndex) {
    parts.push_back(text.Left(separator).AsInteger());
    text.Delete(0, separator + 1);
  }
  if (!text.IsEmpty())
    parts.push_back(text.AsInteger());
  return parts;
}
