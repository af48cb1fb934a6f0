// Test helper: a message kind that records where and when it was processed
// and deleted, standing in for the engine's requests and the GUI's
// notifications.
#ifndef TESTS_PBASE_SERVICES_RECORDING_MESSAGE_H
#define TESTS_PBASE_SERVICES_RECORDING_MESSAGE_H

#include "pbaseex/MsgQueue/message.h"

#include "pbase/core/platform.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class MessageLog
{
  public:
    struct Processing
    {
      std::string name;
      PObject * target;
      DWORD threadId;
    };

    void Processed(const std::string & name, PObject * target)
    {
      std::lock_guard<std::mutex> lock(mutex);
      processings.push_back({name, target, GetCurrentThreadId()});
      events.push_back("process " + name);
    }

    void Deleted(const std::string & name)
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++deletions;
      events.push_back("delete " + name);
    }

    std::vector<Processing> Processings() const
    {
      std::lock_guard<std::mutex> lock(mutex);
      return processings;
    }

    // "process <name>" and "delete <name>" in the order they happened.
    std::vector<std::string> Events() const
    {
      std::lock_guard<std::mutex> lock(mutex);
      return events;
    }

    size_t ProcessedCount() const
    {
      std::lock_guard<std::mutex> lock(mutex);
      return processings.size();
    }

    size_t DeletedCount() const
    {
      std::lock_guard<std::mutex> lock(mutex);
      return deletions;
    }

  private:
    mutable std::mutex mutex;
    std::vector<Processing> processings;
    std::vector<std::string> events;
    size_t deletions = 0;
};


class RecordingMessage : public PMessage
{
  PCLASSINFO(RecordingMessage, PMessage)

  public:
    // action, when given, runs inside Process after the recording.
    RecordingMessage(const std::string & name, MessageLog & log, std::function<void()> action = {})
      : PMessage(name.c_str()), log(log), action(std::move(action)) { }

    ~RecordingMessage() override { log.Deleted(static_cast<const char *>(GetName())); }

    void Process(PObject * target) override
    {
      log.Processed(static_cast<const char *>(GetName()), target);
      if (action)
        action();
    }

  private:
    MessageLog & log;
    std::function<void()> action;
};

#endif // TESTS_PBASE_SERVICES_RECORDING_MESSAGE_H
