// The tests' side of the baresip peer (scripts/peers.sh): its command module
// on a TCP port speaks netstrings of JSON. Commands go out with a token and
// are answered once; call events (incoming, ringing, established, DTMF,
// closed, ...) arrive unasked and are kept in arrival order.
#pragma once

#include "common/wait_until.h"
#include "pbase/network/sockets/tcpsock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class BaresipClient
{
  public:
    // One event of baresip: its type ("CALL_INCOMING", "CALL_DTMF_START",
    // ...) and parameter (the peer's URI, the digit, the reason, ...).
    struct Event
    {
      std::string type;
      std::string param;
    };

    // The answer to one command.
    struct Answer
    {
      bool ok = false;
      std::string data;
    };

    BaresipClient() = default;
    ~BaresipClient();
    BaresipClient(const BaresipClient &) = delete;
    BaresipClient & operator=(const BaresipClient &) = delete;

    // Connects to the command port ("127.0.0.1:port").
    bool Connect(const std::string & hostAndPort);

    // Sends a command ("dial", "accept", "hangup", "hold", "resume",
    // "sndcode", "answermode", "reginfo", ...) and waits for its answer;
    // not ok when none came in time.
    Answer Command(const std::string & command, const std::string & params = std::string(),
                   std::chrono::milliseconds limit = WaitLimit);

    // Waits for the next event of the type not yet taken by an earlier wait;
    // takes it and the events before it. False after the time-out.
    bool WaitForEvent(const std::string & type, Event * event = nullptr,
                      std::chrono::milliseconds limit = WaitLimit);
    // Drops the events not yet taken.
    void ClearEvents();
    // The types of the events not yet taken, for failure messages.
    std::string PendingEvents() const;

    // The parts of one JSON object of baresip that the tests read: the text
    // or true/false of a top-level member, empty when absent.
    static std::string JsonMember(const std::string & json, const std::string & name);

  private:
    void ReadLoop();
    void OnMessage(const std::string & json);

    PTCPSocket socket;
    std::thread reader;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<Event> events;
    std::vector<Answer> answers;
    unsigned nextToken = 0;
    bool closing = false;
};
