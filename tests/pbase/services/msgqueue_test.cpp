/*
 * Tests the message queue, the processor that drains it on a thread of its own, and the carrier
 * that hands messages to a window. Each message is a RecordingMessage writing its processing and
 * deletion to a shared MessageLog, so tests check order, thread and ownership from the log's
 * events. Trace captures check the exact text written when a message is refused, posted while
 * suspended, or deleted unprocessed. Producer tests name messages "<producer>/<sequence>", so the
 * order of each producer can be checked after the threads have interleaved their messages.
 */
#include "pbaseex/MsgQueue/msgqueue.h"
#include "pbaseex/MsgQueue/msgqueueprocessor.h"
#include "pbaseex/MsgQueue/msgqueuetomfc.h"

#include "pbase/runtime/sync_test_threads.h"
#include "pbase/runtime/trace_capture.h"
#include "pbase/services/recording_message.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>

using synctest::WaitUntil;
using synctest::Worker;

namespace {

// A zero wait makes GetMsg answer at once, with null when the queue is empty.
const PTimeInterval NoWait(0);
const PTimeInterval LongWait(30000);   // only reached by a hang

std::string MessageText(const PMessage & msg)
{
  std::ostringstream strm;
  strm << msg;
  return strm.str();
}

// Checks that every producer's messages ("<producer>/<sequence>") came in the
// order it sent them, and that each came once.
void ExpectEachProducersOrder(const std::vector<std::string> & names, int producers, int perProducer)
{
  // next[producer] starts at 0 and holds the sequence expected next; names 0/0, 1/0, 0/1 pass,
  // while 0/1 arriving before 0/0 fails at once.
  std::map<int, int> next;
  for (const std::string & name : names) {
    const int producer = std::stoi(name.substr(0, name.find('/')));
    const int sequence = std::stoi(name.substr(name.find('/') + 1));
    ASSERT_EQ(sequence, next[producer]) << name;
    ++next[producer];
  }
  // Every producer must appear, and each with all its messages.
  ASSERT_EQ(next.size(), size_t(producers));
  for (const auto & entry : next)
    EXPECT_EQ(entry.second, perProducer);
}

// One destructor line per message, in the order given, and nothing else.
void ExpectDeletionLines(const std::string & text, const std::vector<std::string> & names)
{
  std::istringstream lines(text);
  std::string line;
  for (const std::string & name : names) {
    ASSERT_TRUE(std::getline(lines, line)) << text;
    // A find result of 0 means the line starts with this text; the address after the name may be
    // anything.
    EXPECT_EQ(line.find("[PMsgQueueProcessor destructor] Deleting message without processing:PMessage[" + name + ":"),
              0u) << line;
  }
  EXPECT_FALSE(std::getline(lines, line)) << line;
}

std::string ProducerMessageName(int producer, int sequence)
{
  return std::to_string(producer) + "/" + std::to_string(sequence);
}

} // namespace


TEST(PMessageTest, PrintsNameAndOwnAddress)
{
  MessageLog log;
  RecordingMessage msg("Call", log);
  std::ostringstream address;
  address << static_cast<const void *>(&msg);
  EXPECT_EQ(MessageText(msg), "PMessage[Call:" + address.str() + "]");
}


TEST(PMsgQueueTest, FullQueueRefusesLeavingTheMessageToTheCaller)
{
  MessageLog log;
  // A capacity of 100 messages.
  PMsgQueue queue(100);
  for (int i = 0; i < 100; ++i)
    ASSERT_TRUE(queue.SendMsg(new RecordingMessage(std::to_string(i), log)));

  RecordingMessage * extra = new RecordingMessage("extra", log);
  {
    TraceCapture trace(3);
    // A refused message is not deleted by SendMsg; the caller still owns extra and sends it again
    // below.
    EXPECT_FALSE(queue.SendMsg(extra));
    EXPECT_EQ(trace.Text(), "[PMsgQueue::SendMsg] Queue is full. New message is ignored.\n");
  }
  EXPECT_EQ(log.DeletedCount(), 0u);
  EXPECT_EQ(queue.GetSize(), 100);

  // One taken makes room again.
  delete queue.GetMsg(NoWait);
  EXPECT_TRUE(queue.SendMsg(extra));
  while (PMessage * msg = queue.GetMsg(NoWait))
    delete msg;
  // The 100 messages plus extra, all deleted by the test.
  EXPECT_EQ(log.DeletedCount(), 101u);
}


TEST(PMsgQueueTest, UnboundedQueueNeverRefuses)
{
  MessageLog log;
  // A capacity of 0 means no limit: 20000 messages all go in.
  PMsgQueue queue(0);
  for (int i = 0; i < 20000; ++i)
    ASSERT_TRUE(queue.SendMsg(new RecordingMessage("m", log)));
  while (PMessage * msg = queue.GetMsg(NoWait))
    delete msg;
  EXPECT_EQ(log.DeletedCount(), 20000u);
}


TEST(PMsgQueueTest, TakesOldestFirstAndAnswersNullAtOnceWhenEmpty)
{
  MessageLog log;
  PMsgQueue queue;
  EXPECT_EQ(queue.GetMsg(NoWait), nullptr);
  // A null message is refused rather than queued.
  EXPECT_FALSE(queue.SendMsg(nullptr));

  for (const char * name : {"a", "b", "c"})
    queue.SendMsg(new RecordingMessage(name, log));
  for (const char * name : {"a", "b", "c"}) {
    std::unique_ptr<PMessage> msg(queue.GetMsg(NoWait));
    ASSERT_NE(msg, nullptr);
    EXPECT_STREQ(msg->GetName(), name);
  }
  EXPECT_EQ(queue.GetMsg(NoWait), nullptr);
}


BOUNDED_TEST(PMsgQueueTest, WaitingReaderIsWokenBySender)
{
  MessageLog log;
  PMsgQueue queue;
  std::unique_ptr<PMessage> received;
  Worker reader([&] { received.reset(queue.GetMsg(LongWait)); }, "reader");
  // Checks the reader is still waiting in GetMsg before any message is sent.
  EXPECT_TRUE(reader.StillBlockedAfter());

  queue.SendMsg(new RecordingMessage("wake", log));
  reader.Join();
  ASSERT_NE(received, nullptr);
  EXPECT_STREQ(received->GetName(), "wake");
}


BOUNDED_TEST(PMsgQueueTest, ConcurrentProducersLoseNothingAndKeepTheirOrder)
{
  const int Producers = 4;
  const int PerProducer = 500;
  MessageLog log;
  PMsgQueue queue;

  std::vector<std::string> names;
  Worker reader([&] {
    // The reader stops after all 2000 messages; a null before that can come only from LongWait
    // running out.
    while (names.size() < size_t(Producers * PerProducer)) {
      std::unique_ptr<PMessage> msg(queue.GetMsg(LongWait));
      if (msg == nullptr)
        return;   // a lost wake-up: fails below
      names.push_back(static_cast<const char *>(msg->GetName()));
    }
  }, "reader");

  {
    std::vector<std::unique_ptr<Worker>> producers;
    for (int p = 0; p < Producers; ++p) {
      producers.push_back(std::make_unique<Worker>([&, p] {
        for (int i = 0; i < PerProducer; ++i)
          queue.SendMsg(new RecordingMessage(ProducerMessageName(p, i), log));
      }, "producer"));
    }
  }
  reader.Join();

  ASSERT_EQ(names.size(), size_t(Producers * PerProducer));
  ExpectEachProducersOrder(names, Producers, PerProducer);
  // The reader took everything, leaving the queue empty.
  EXPECT_EQ(queue.GetSize(), 0);
}


class PMsgQueueProcessorTest : public ::testing::Test
{
  protected:
    // Names in the order they were processed, taken from the log.
    std::vector<std::string> ProcessedNames() const
    {
      std::vector<std::string> names;
      for (const MessageLog::Processing & processing : log.Processings())
        names.push_back(processing.name);
      return names;
    }

    void WaitForDeletions(size_t count)
    {
      WaitUntil([&] { return log.DeletedCount() >= count; }, "message deletions");
    }

    PObject target;
    MessageLog log;
};


TEST_F(PMsgQueueProcessorTest, MessagesPostedBeforeStartRunInOrderOnItsThread)
{
  PMsgQueueProcessor processor(&target);
  // A processor's queue starts with a capacity of 10000 messages.
  EXPECT_EQ(processor.GetQueue().maxSize, 10000);

  for (const char * name : {"a", "b", "c"})
    processor.PostMsg(new RecordingMessage(name, log));
  // Posting before Start only queues; nothing runs yet.
  EXPECT_EQ(log.ProcessedCount(), 0u);

  EXPECT_TRUE(processor.Start());
  WaitForDeletions(3);

  // Each message is deleted right after its own processing.
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"process a", "delete a", "process b",
                                                    "delete b", "process c", "delete c"}));
  for (const MessageLog::Processing & processing : log.Processings()) {
    EXPECT_EQ(processing.target, &target);
    EXPECT_EQ(processing.threadId, processor.GetThreadId());
  }
  EXPECT_TRUE(processor.Stop(LongWait));
}


TEST_F(PMsgQueueProcessorTest, FullQueueDeletesTheNewMessageUnprocessed)
{
  std::unique_ptr<PMsgQueueProcessor> processor(new PMsgQueueProcessor(&target));
  // The capacity is lowered after construction, before anything is posted.
  processor->GetQueue().maxSize = 100;   // as the phone engine sets it
  for (int i = 0; i < 100; ++i)
    processor->PostMsg(new RecordingMessage(std::to_string(i), log));

  {
    TraceCapture trace(3);
    processor->PostMsg(new RecordingMessage("extra", log));
    EXPECT_EQ(trace.Text(),
              "[PMsgQueue::SendMsg] Queue is full. New message is ignored.\n"
              "[PMsgQueueProcessor::PostMsg] Warning! Cannot put message in the queue. "
              "Message will be deleted without processing!\n");
  }
  // Unlike SendMsg, PostMsg deletes the refused message itself, without processing it.
  EXPECT_EQ(log.Events(), std::vector<std::string>{"delete extra"});

  processor.reset();
  // The 100 queued messages are deleted by the processor's destructor, none processed.
  EXPECT_EQ(log.DeletedCount(), 101u);
  EXPECT_EQ(log.ProcessedCount(), 0u);
}


TEST_F(PMsgQueueProcessorTest, StopInsideAMessageEndsTheLoopAfterIt)
{
  std::unique_ptr<PMsgQueueProcessor> processor(new PMsgQueueProcessor(&target));
  bool stopResult = false;
  // Stop is called from inside processing, on the processor's own thread; it still returns true
  // and the loop ends after this message.
  processor->PostMsg(new RecordingMessage("stop", log, [&] { stopResult = processor->Stop(LongWait); }));
  processor->PostMsg(new RecordingMessage("b", log));
  processor->PostMsg(new RecordingMessage("c", log));

  processor->Start();
  ASSERT_TRUE(processor->WaitForTermination(LongWait));
  EXPECT_TRUE(stopResult);
  EXPECT_EQ(ProcessedNames(), std::vector<std::string>{"stop"});
  // b and c stay in the queue because the loop ended first.
  EXPECT_EQ(processor->GetQueue().GetSize(), 2);

  // Destroying it deletes what is left, in queue order, unprocessed.
  {
    TraceCapture trace(3);
    processor.reset();
    ExpectDeletionLines(trace.Text(), {"b", "c"});
  }
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"process stop", "delete stop", "delete b", "delete c"}));
}


TEST_F(PMsgQueueProcessorTest, NeverStartedProcessorDeletesItsMessagesInOrder)
{
  std::unique_ptr<PMsgQueueProcessor> processor(new PMsgQueueProcessor(&target));
  for (const char * name : {"x", "y", "z"})
    processor->PostMsg(new RecordingMessage(name, log));

  {
    TraceCapture trace(3);
    processor.reset();
    ExpectDeletionLines(trace.Text(), {"x", "y", "z"});
  }
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"delete x", "delete y", "delete z"}));
}


TEST_F(PMsgQueueProcessorTest, PostWhileStoppedWaitsAndRestartRunsIt)
{
  PMsgQueueProcessor processor(&target);
  processor.Start();
  processor.PostMsg(new RecordingMessage("first", log));
  WaitForDeletions(1);
  ASSERT_TRUE(processor.Stop(LongWait));
  EXPECT_FALSE(processor.IsRunning());

  {
    TraceCapture trace(5);
    // Posting while stopped still queues the message and traces both the new message and a
    // suspension warning.
    processor.PostMsg(new RecordingMessage("later", log));
    EXPECT_NE(trace.Text().find("[PMsgQueueProcessor::PostMsg] New message: PMessage[later:"), std::string::npos);
    EXPECT_NE(trace.Text().find("[PMsgQueueProcessor::PostMsg] Warning! MsgQueueProcessor is suspended!\n"),
              std::string::npos);
  }
  EXPECT_EQ(processor.GetQueue().GetSize(), 1);

  processor.Start();   // a new operating-system thread
  WaitForDeletions(2);
  EXPECT_EQ(ProcessedNames(), (std::vector<std::string>{"first", "later"}));
  // The message posted while stopped ran on the restarted thread.
  EXPECT_EQ(log.Processings()[1].threadId, processor.GetThreadId());
  EXPECT_TRUE(processor.Stop(LongWait));
}


TEST_F(PMsgQueueProcessorTest, ConcurrentProducersEveryMessageRunsOnceInTheirOrder)
{
  const int Producers = 4;
  // 4 producers of 250 give 1000 messages, all processed on the one processor thread.
  const int PerProducer = 250;
  PMsgQueueProcessor processor(&target);
  processor.Start();
  {
    std::vector<std::unique_ptr<Worker>> producers;
    for (int p = 0; p < Producers; ++p) {
      producers.push_back(std::make_unique<Worker>([&, p] {
        for (int i = 0; i < PerProducer; ++i)
          processor.PostMsg(new RecordingMessage(ProducerMessageName(p, i), log));
      }, "producer"));
    }
  }
  WaitForDeletions(Producers * PerProducer);
  ASSERT_TRUE(processor.Stop(LongWait));

  ExpectEachProducersOrder(ProcessedNames(), Producers, PerProducer);
  // Every message ran on the processor's thread, whichever producer posted it.
  for (const MessageLog::Processing & processing : log.Processings())
    ASSERT_EQ(processing.threadId, processor.GetThreadId());
  EXPECT_EQ(log.DeletedCount(), size_t(Producers * PerProducer));
}


TEST(PMsgQueueToMFCTest, NoWindowReportsFailureAndDeletesTheMessage)
{
  MessageLog log;
  // A carrier with no window and a message number above WM_USER.
  PMsgQueueToMFC carrier(nullptr, WM_USER + 100);
  // Without a window both sends fail, and the carrier deletes each message itself.
  EXPECT_FALSE(carrier.SendMsg(new RecordingMessage("lost", log)));
  EXPECT_FALSE(carrier.PostMsg(new RecordingMessage("lost too", log)));
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"delete lost", "delete lost too"}));
}


TEST(PMsgQueueToMFCTest, ProcessMessageRunsAndDeletesTheMessage)
{
  MessageLog log;
  PObject target;
  PMsgQueueToMFC carrier(nullptr, WM_USER + 100);
  // The message travels as a pointer in WPARAM; ProcessMessage processes it against the target and
  // then deletes it.
  carrier.ProcessMessage(reinterpret_cast<WPARAM>(new RecordingMessage("gui", log)), 0, &target);
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"process gui", "delete gui"}));
  EXPECT_EQ(log.Processings()[0].target, &target);
}


TEST(PMsgQueueToMFCTest, ProcessMessageWithoutMessageOnlyTraces)
{
  PObject target;
  PMsgQueueToMFC carrier(nullptr, WM_USER + 100);
  TraceCapture trace(1);
  // A zero WPARAM carries no message, so only the error line is traced.
  carrier.ProcessMessage(0, 0, &target);
  EXPECT_EQ(trace.Text(), "[PMsgQueueToMFC::ProcessMessage] Error: Received message is not PMessage\n");
}
