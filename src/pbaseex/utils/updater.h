// Asks a web server whether a newer version of the application exists. Each
// check runs on its own thread: it fetches a version document with the
// product and the local version as query variables, reads the line that
// announces the current version, compares it with the local one and calls
// the owner back.
//
// The version document: lines (tags "<...>" removed first, so it may be an
// HTML page); the first line of at least two '|'-separated fields whose first
// field holds only "1234567890.,_" announces "version|download address|message".
#pragma once

#include "pbase/core/notifier.h"
#include "pbase/core/string/pstring.h"
#include "pbase/core/thread/thread.h"

#include <memory>
#include <vector>

class PUpdater : public PObject
{
  PCLASSINFO(PUpdater, PObject)

  public:
    PUpdater();
    // Ends a running fetch and waits up to 5 s for its thread. A thread that
    // is still busy then finishes on its own without touching this object
    // and without calling the completion notifier.
    ~PUpdater() override;

    PUpdater(const PUpdater &) = delete;
    PUpdater & operator=(const PUpdater &) = delete;

    // Starts a check of the document at the address; false (nothing changed)
    // while a check runs. The completion notifier, when set, is called on
    // the check thread with this updater and the extra value, whatever the
    // outcome.
    bool CheckForUpdate(const PString & address, const PString & product, const PString & localVersion,
                        const PNotifier & completion = PNotifier(), int extra = 0);

    // Results of the last check, for the completion notifier.
    bool IsUpdateAvailable() const { return updateAvailable; }
    const PString & GetNewVersion() const { return newVersion; }
    const PString & GetDownloadAddress() const { return downloadAddress; }
    const PString & GetMessage() const { return message; }

    // The announcing line's fields: version, address and message (empty when
    // absent). False, the texts untouched, when no line announces.
    static bool ParseVersionPage(const PString & document, PString & version, PString & address,
                                 PString & msg);

    // The text without its "<...>" tags; an unclosed '<' and what follows
    // stay.
    static PString StripTags(const PString & text);

    // True when the announced version is later than the local one.
    static bool CompareVersions(const PString & local, const PString & announced);

    // The decimal parts of a version separated by any of ".,_".
    static std::vector<long> VersionToArray(const PString & version);

  protected:
    // The body of the check thread.
    PDECLARE_NOTIFIER(PThread, PUpdater, OnCheckForUpdateThread);

  private:
    class Check;

    bool updateAvailable;
    PString newVersion;
    PString downloadAddress;
    PString message;
    PNotifier completionNotifier;
    int notifierExtra;
    PThread * checkThread;
    PString address;
    PString product;
    PString localVersion;

    // What the running check shares with its thread; the thread keeps its
    // own reference, so a check can finish after the updater is gone.
    std::shared_ptr<Check> check;
};
