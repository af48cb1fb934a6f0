// HTTP through WinINet: a session, a connection to one server and the
// requests made over it. Every failure of the system's calls is thrown as a
// CInternetException.
#pragma once

#include <exception>
#include <memory>
#include <string>

#include "pbase/core/platform.h"
#include <wininet.h>

class CInternetException : public std::exception
{
  public:
    explicit CInternetException(DWORD error, DWORD_PTR context = 0);

    // The system's text for the error (WinINet's messages included).
    std::wstring GetErrorMessage() const;
    const char * what() const noexcept override { return text.c_str(); }

    DWORD m_dwError;
    DWORD_PTR m_dwContext;

  private:
    std::string text;
};

// An open WinINet handle, closed with its owner.
class CInternetHandle
{
  public:
    CInternetHandle(const CInternetHandle &) = delete;
    CInternetHandle & operator=(const CInternetHandle &) = delete;
    virtual ~CInternetHandle() { Close(); }

    virtual void Close();
    // A numeric option of the handle (time-outs in milliseconds).
    void SetOption(DWORD option, DWORD value);

    HINTERNET GetHandle() const { return handle; }
    // Gives the handle up unclosed (another thread closed it already).
    HINTERNET Detach()
    {
      const HINTERNET detached = handle;
      handle = nullptr;
      return detached;
    }

  protected:
    CInternetHandle(HINTERNET handle, DWORD_PTR context) : handle(handle), context(context) { }

    HINTERNET handle;
    DWORD_PTR context;
};

class CHttpConnection;
class CHttpFile;

namespace winframe {

// Time-outs in milliseconds; 0 leaves the system's.
struct InternetTimeouts
{
  DWORD connect = 0;
  DWORD send = 0;
  DWORD receive = 0;

  void ApplyTo(CInternetHandle & handle) const;
};

} // namespace winframe

class CInternetSession : public CInternetHandle
{
  public:
    // The agent defaults to the application's name.
    explicit CInternetSession(const wchar_t * agent = nullptr, DWORD_PTR context = 1,
                              DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG, const wchar_t * proxyName = nullptr,
                              const wchar_t * proxyBypass = nullptr, DWORD flags = 0);

    // The session's time-outs also go to every connection and request made
    // after they are set.
    void SetTimeouts(DWORD connectMs, DWORD sendMs, DWORD receiveMs);

    // Nothing is sent yet: a server that cannot be reached fails when the
    // first request is sent.
    std::unique_ptr<CHttpConnection> GetHttpConnection(const wchar_t * server,
                                                       INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT,
                                                       const wchar_t * userName = nullptr,
                                                       const wchar_t * password = nullptr);

  private:
    DWORD flags;
    winframe::InternetTimeouts timeouts;
};

class CInternetConnection : public CInternetHandle
{
  protected:
    CInternetConnection(HINTERNET handle, DWORD_PTR context) : CInternetHandle(handle, context) { }
};

class CHttpConnection : public CInternetConnection
{
  public:
    enum Verb
    {
      HTTP_VERB_POST = 0,
      HTTP_VERB_GET = 1,
      HTTP_VERB_HEAD = 2,
      HTTP_VERB_PUT = 3,
      HTTP_VERB_DELETE = 6
    };

    std::unique_ptr<CHttpFile> OpenRequest(int verb, const wchar_t * objectName, const wchar_t * referrer = nullptr,
                                           DWORD_PTR context = 1, const wchar_t ** acceptTypes = nullptr,
                                           const wchar_t * version = nullptr,
                                           DWORD flags = INTERNET_FLAG_EXISTING_CONNECT);

  private:
    friend class CInternetSession;
    CHttpConnection(HINTERNET handle, DWORD_PTR context, winframe::InternetTimeouts timeouts, std::string server);

    winframe::InternetTimeouts timeouts;
    std::string server;
};

class CInternetFile : public CInternetHandle
{
  public:
    // Up to count bytes of the body; 0 at its end.
    UINT Read(void * buffer, UINT count);

  protected:
    CInternetFile(HINTERNET handle, DWORD_PTR context) : CInternetHandle(handle, context) { }
};

class CHttpFile : public CInternetFile
{
  public:
    bool AddRequestHeaders(const wchar_t * headers, DWORD modifiers = HTTP_ADDREQ_FLAG_ADD_IF_NEW);
    void SendRequest(const wchar_t * headers = nullptr, DWORD headersLength = 0, void * optional = nullptr,
                     DWORD optionalLength = 0);
    // False when the request has no answer yet.
    bool QueryInfoStatusCode(DWORD & statusCode) const;

  private:
    friend class CHttpConnection;
    CHttpFile(HINTERNET handle, DWORD_PTR context, std::string target);

    // Server and path, without the query, for trace lines.
    std::string target;
};
