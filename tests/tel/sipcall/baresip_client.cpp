/*
 * Client for a control socket that sends JSON messages framed as netstrings. Connect opens the
 * socket and starts a reader thread. ReadLoop cuts the byte stream into messages, and OnMessage
 * files each one under the mutex as an event or a command answer, then wakes waiters. Command
 * sends one request and waits for the answer that carries its token. WaitForEvent takes events up
 * to the first one of a type. The destructor stops the reader before the members go.
 */
#include "tel/sipcall/baresip_client.h"

#include <cstdlib>

BaresipClient::~BaresipClient()
{
  {
    // closing is set under the lock that ReadLoop checks on each pass. Closing the socket then
    // makes a pending read fail, so the join below returns.
    std::lock_guard<std::mutex> lock(mutex);
    closing = true;
  }
  socket.Close();
  if (reader.joinable())
    reader.join();
}

bool BaresipClient::Connect(const std::string & hostAndPort)
{
  // The last colon splits off the port, so a host part holding colons stays whole. A port that is
  // not a number gives 0.
  const size_t colon = hostAndPort.rfind(':');
  if (colon == std::string::npos)
    return false;
  socket.SetPort(static_cast<WORD>(std::atoi(hostAndPort.c_str() + colon + 1)));
  if (!socket.Connect(PIPSocket::Address(PString(hostAndPort.substr(0, colon).c_str()))))
    return false;
  // The short timeout makes ReadLoop wake every 200 ms to check closing.
  socket.SetReadTimeout(PTimeInterval(200));
  reader = std::thread([this] { ReadLoop(); });
  return true;
}

BaresipClient::Answer BaresipClient::Command(const std::string & command, const std::string & params,
                                             std::chrono::milliseconds limit)
{
  std::unique_lock<std::mutex> lock(mutex);
  // The lock is held from the new token through the wait, and wait_for releases it only while
  // waiting. OnMessage only files answers that carry the newest token.
  const std::string token = "t" + std::to_string(++nextToken);
  const std::string json = "{\"command\":\"" + command + "\",\"params\":\"" + params + "\",\"token\":\"" + token + "\"}";
  // Netstring framing: the JSON's byte count, a colon, the JSON, a comma. A 20-byte JSON goes out
  // as "20:" + json + ",".
  const std::string netstring = std::to_string(json.size()) + ":" + json + ",";
  // Cleared so that an answer to an earlier command cannot end this wait.
  answers.clear();
  if (!socket.Write(netstring.data(), static_cast<PINDEX>(netstring.size())))
    return Answer();
  if (!changed.wait_for(lock, limit, [this] { return !answers.empty(); }))
    return Answer();
  return answers.front();
}

bool BaresipClient::WaitForEvent(const std::string & type, Event * event, std::chrono::milliseconds limit)
{
  std::unique_lock<std::mutex> lock(mutex);
  bool found = false;
  changed.wait_for(lock, limit, [&] {
    for (size_t i = 0; i < events.size(); ++i) {
      if (events[i].type == type) {
        if (event != nullptr)
          *event = events[i];
        // Everything up to and including the match is removed, so earlier events of other types
        // are lost. On timeout the queue is left as it was and false is returned. event may be
        // null.
        events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        found = true;
        break;
      }
    }
    return found;
  });
  return found;
}

void BaresipClient::ClearEvents()
{
  std::lock_guard<std::mutex> lock(mutex);
  events.clear();
}

std::string BaresipClient::PendingEvents() const
{
  std::lock_guard<std::mutex> lock(mutex);
  std::string list;
  for (const Event & event : events)
    list += event.type + "(" + event.param + ") ";
  return list;
}

void BaresipClient::ReadLoop()
{
  std::string buffer;
  char chunk[4096];
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (closing)
        return;
    }
    // A failed read on an open socket is the read timeout, so the loop goes round to check closing
    // again.
    if (!socket.Read(chunk, sizeof(chunk))) {
      if (!socket.IsOpen())
        return;
      continue;
    }
    buffer.append(chunk, static_cast<size_t>(socket.GetLastReadCount()));
    // Netstrings: "<length>:<json>,".
    for (;;) {
      const size_t colon = buffer.find(':');
      if (colon == std::string::npos)
        break;
      // The length is read from the digits at the start of the buffer. For "5:hello," the colon is
      // at 1, so 1 + 1 + 5 + 1 = 8 bytes are needed; "hello" is passed on and all 8 bytes are
      // removed. The byte taken as the closing comma is not checked.
      const size_t length = static_cast<size_t>(std::strtoul(buffer.c_str(), nullptr, 10));
      if (buffer.size() < colon + 1 + length + 1)
        break;
      OnMessage(buffer.substr(colon + 1, length));
      buffer.erase(0, colon + 1 + length + 1);
    }
  }
}

void BaresipClient::OnMessage(const std::string & json)
{
  std::lock_guard<std::mutex> lock(mutex);
  // Answers are only kept when they are marked as responses and carry the current token. Waiters
  // are woken after every message, even one that is not filed.
  if (JsonMember(json, "event") == "true")
    events.push_back({JsonMember(json, "type"), JsonMember(json, "param")});
  else if (JsonMember(json, "response") == "true" && JsonMember(json, "token") == "t" + std::to_string(nextToken))
    answers.push_back({JsonMember(json, "ok") == "true", JsonMember(json, "data")});
  changed.notify_all();
}

std::string BaresipClient::JsonMember(const std::string & json, const std::string & name)
{
  // Members are looked for at the top level only: nested objects are skipped.
  const std::string key = "\"" + name + "\":";
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '{' || c == '[')
      ++depth;
    else if (c == '}' || c == ']')
      --depth;
    else if (c == '"') {
      // Depth 1 is inside the outermost object. The key, quotes and colon included, is compared at
      // its opening quote.
      if (depth == 1 && json.compare(i, key.size(), key) == 0) {
        size_t at = i + key.size();
        if (at < json.size() && json[at] != '"')
          return json.substr(at, json.find_first_of(",}", at) - at);
        std::string value;
        for (++at; at < json.size() && json[at] != '"'; ++at) {
          if (json[at] != '\\') {
            value += json[at];
            continue;
          }
          const char escaped = json[++at];
          if (escaped == 'n')
            value += '\n';
          else if (escaped == 't')
            value += '\t';
          else if (escaped == 'u') {
            value += static_cast<char>(std::strtol(json.substr(at + 1, 4).c_str(), nullptr, 16));
            at += 4;
          }
          else
            value += escaped;
        }
        return value;
      }
      // Any quote that does not start the wanted key, non-matching keys included, opens a string
      // that is skipped.
      inString = true;
    }
  }
  return std::string();
}
