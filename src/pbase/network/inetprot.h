// Line-oriented Internet protocols over a TCP connection: commands taken from
// a table of command words, numeric (and multi-line) responses, lines read
// with a per-line time-out, and characters pushed back to be read again.
#pragma once

#include "pbase/core/channel.h"
#include "pbase/core/string/strlists.h"

class PSocket;
class PIPSocket;
class PTCPSocket;

class PInternetProtocol : public PIndirectChannel
{
  PCLASSINFO(PInternetProtocol, PIndirectChannel)

  public:
    // Serves the pushed-back characters first, then reads the rest from the
    // connection. Writes pass through unchanged.
    bool Read(void * buffer, PINDEX length) override;

    // A port of 0 uses the default service. Without a read time-out the
    // socket connects at once; otherwise the connect waits at most the read
    // time-out.
    virtual bool Connect(const PString & address, const PString & service);
    virtual bool Connect(const PString & address, WORD port);
    virtual bool Accept(PSocket & listener);

    // Writes the text with CR LF after each of its lines.
    virtual bool WriteLine(const PString & line);

    // Reads one line ended by LF, CR, CR LF or CR CR LF, honouring backspace
    // and DEL. With continuation, a line that follows and starts with a space
    // or tab is joined to it. True when a line end was seen; a line cut off
    // by the end of input answers false but still delivers its text. A line
    // that takes more characters than the longest line allowed (joined lines
    // and the characters backspace removes included) answers false with
    // ErrBufferTooSmall in the read group.
    virtual bool ReadLine(PString & line, bool allowContinuation = false);

    // Pushes characters back: the most recent piece is read first, each piece
    // in the order of its characters.
    virtual void UnRead(const void * buffer, PINDEX length);
    virtual void UnRead(const PString & text);
    virtual void UnRead(int ch);

    // False (nothing written) for a number outside the command table.
    virtual bool WriteCommand(PINDEX cmdNumber, const PString & param);
    virtual bool WriteCommand(PINDEX cmdNumber);

    // Skips empty lines. An unknown command word gives PMaxIndex and leaves
    // the whole line in args.
    virtual bool ReadCommand(PINDEX & cmdNumber, PString & args);

    // A multi-line info is sent as "code-line" lines and a final "code line".
    virtual bool WriteResponse(const PString & code, const PString & info);
    virtual bool WriteResponse(unsigned code, const PString & info);

    // Reads a response, following continued lines; the code is that of the
    // first line. On failure the code is -1 and the info says why.
    virtual bool ReadResponse(int & code, PString & info);
    virtual bool ReadResponse();

    // Discards waiting input, writes the command and reads the response; the
    // response code, or -1 when either step failed.
    virtual int ExecuteCommand(PINDEX cmdNumber, const PString & param);
    virtual int ExecuteCommand(PINDEX cmdNumber);

    // Sets the last response code and info from a response line; answers 0
    // for a complete response, else the position of the continuation mark.
    virtual PINDEX ParseResponse(const PString & line);

    // Takes the socket (deleted with this channel when open, at once when it
    // is not). A closed socket passes its error on.
    bool AttachSocket(PIPSocket * socket);

    // The IP socket under this channel, or null.
    PIPSocket * GetSocket() const;

    int GetLastResponseCode() const { return lastResponseCode; }
    const PString & GetLastResponseInfo() const { return lastResponseInfo; }

    // The read time-out inside a line, after its first character.
    void SetReadLineTimeout(const PTimeInterval & timeout) { readLineTimeout = timeout; }
    const PTimeInterval & GetReadLineTimeout() const { return readLineTimeout; }

    // The most characters ReadLine takes for one line; none by default.
    void SetMaxLineLength(PINDEX length) { maxLineLength = length; }
    PINDEX GetMaxLineLength() const { return maxLineLength; }

  protected:
    // defaultService: "name port" used when no port is given. The command
    // words compare without case.
    PInternetProtocol(const char * defaultService, PINDEX cmdCount, char const * const * cmdNames);

    // The peer closed or the exchange broke its rules.
    void SetProtocolFailure();

    PString defaultService;
    PStringArray commandNames;
    PCharArray unReadBuffer;    // pushed-back characters, next one last
    PINDEX unReadCount;
    PTimeInterval readLineTimeout;
    PINDEX maxLineLength;
    int lastResponseCode;
    PString lastResponseInfo;

  private:
    // Moves whatever the connection already holds into the pushed-back
    // characters, without waiting.
    void ReadAhead();
    // Reads and drops every character already waiting.
    void DiscardWaitingInput();
    // Connects the new socket within this channel's read time-out, then
    // attaches it.
    bool ConnectSocket(PTCPSocket * socket, const PString & address);
};
