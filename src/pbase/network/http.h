// HTTP/1.1: the protocol's command words and status lines, and a client that
// sends requests over one TCP connection, reads replies and their bodies
// (sized by Content-Length, chunked, or up to the close) and fetches
// documents, following redirects.
#pragma once

#include "pbase/network/inetprot.h"
#include "pbase/network/mime.h"

class PURL;

class PHTTP : public PInternetProtocol
{
  PCLASSINFO(PHTTP, PInternetProtocol)

  public:
    // Numbers of the command words.
    enum Commands
    {
      GetCommand = 0,
      HeadCommand = 1,
      PostCommand = 2,
      PutCommand = 3,
      DeleteCommand = 4,
      TraceCommand = 5,
      OptionsCommand = 6,
      ConnectCommand = 7,
      NumCommands = 8
    };

    // Header names and values used by the client.
    static const PCaselessString & ContentLengthTag();
    static const PCaselessString & DateTag();
    static const PCaselessString & UserAgentTag();
    static const PCaselessString & ConnectionTag();
    static const PCaselessString & KeepAliveTag();
    static const PCaselessString & TransferEncodingTag();
    static const PCaselessString & ChunkedTag();
    static constexpr const char * HostTag = "Host";
    static constexpr const char * LocationTag = "Location";

    // A status line "version code reason": the info becomes the version and
    // the reason, the code 500 when it is missing or 0. Never continued.
    PINDEX ParseResponse(const PString & line) override;

  protected:
    PHTTP();
};


class PHTTPClient : public PHTTP
{
  PCLASSINFO(PHTTPClient, PHTTP)

  public:
    // The largest reply body read, and the largest Content-Length or chunk
    // size accepted from a server.
    static constexpr PINDEX MaxContentSize = 16 * 1024 * 1024;

    // The user-agent name is sent as "User-Agent" unless empty.
    explicit PHTTPClient(const PString & userAgentName = PString());

    using PHTTP::ExecuteCommand;
    using PHTTP::WriteCommand;
    using PHTTP::ReadResponse;

    // Sends the request and reads the status and reply headers, retrying on
    // a new connection (at most three attempts) when a kept-alive connection
    // turns out to be closed. Adds "Date", "User-Agent" and, when persistent,
    // "Connection: Keep-Alive" to the outgoing headers. Answers the response
    // code: the server's status, or -1 (request or reply failed), -2
    // (connect failed), 400 (no host, or a scheme other than http).
    int ExecuteCommand(PINDEX cmdNumber, const PURL & url, PMIMEInfo & outMIME,
                       const PString & dataBody, PMIMEInfo & replyMIME, bool persist = true);
    int ExecuteCommand(const PString & cmdName, const PURL & url, PMIMEInfo & outMIME,
                       const PString & dataBody, PMIMEInfo & replyMIME, bool persist = true);

    // The request line ("GET" and "/" stand in for empty texts), the headers
    // with a "Content-Length" of the body added when missing, then the body.
    bool WriteCommand(const PString & cmdName, const PString & url, PMIMEInfo & outMIME,
                      const PString & dataBody);

    // The status line and the reply headers. A reply whose first line
    // (after at most one empty line) names no "HTTP/" version is taken as a
    // bare body with code 200.
    bool ReadResponse(PMIMEInfo & replyMIME);

    // The reply body as the headers describe it; chunk trailers are added
    // to the reply headers. Lengths beyond MaxContentSize are refused. On
    // failure the body holds the bytes that arrived.
    bool ReadContentBody(PMIMEInfo & replyMIME, PBYTEArray & body);
    bool ReadContentBody(PMIMEInfo & replyMIME, PString & body);

    // GET, following up to 11 redirects (301, 302); true for a 200 reply,
    // whose body is then waiting to be read. The caller's outgoing headers
    // are left unchanged.
    bool GetDocument(const PURL & url, PMIMEInfo & outMIME, PMIMEInfo & replyMIME, bool persist = true);

    // GetDocument and the whole body as text.
    bool GetTextDocument(const PURL & url, PString & document, bool persist = true);

    // Makes sure a connection to the URL's host and port is open: an open
    // connection to another host or port is closed and a new one made; a URL
    // without a host uses the open connection. Sets "Host" when missing.
    bool AssureConnect(const PURL & url, PMIMEInfo & outMIME);

    // Forgets where the connection goes (until AssureConnect records it).
    bool OnOpen() override;

  protected:
    PString userAgentName;

  private:
    enum class ReplyStart { Nothing, StatusLine, BareBody };
    // Reads ahead, and pushes back, as much of the reply as tells how it
    // starts.
    ReplyStart PeekReplyStart();
    // Fails a request: the code and info, with ErrProtocolFailure.
    bool FailRequest(int code, const char * info);
    // Fails reading a body with code -1 and the info.
    bool FailBody(const char * info);
    bool ReadChunkedBody(PMIMEInfo & replyMIME, PBYTEArray & body);
    bool ReadBodyToEnd(PBYTEArray & body);
    // The port a URL names, its scheme's default when it names none.
    WORD PortOf(const PURL & url) const;

    // Where the open connection made by AssureConnect goes; empty when the
    // connection was opened any other way.
    PCaselessString connectedHost;
    WORD connectedPort;
};
