/*
 * Runs HTTP requests over WinINet through a chain of owning handles. A session opens the library,
 * GetHttpConnection makes a connection to one server, and OpenRequest makes a request file. The
 * file then adds headers, sends, reads the body and queries the status code. Time-outs set on the
 * session are copied into each connection made later and from there into its requests. Every
 * failing system call becomes a CInternetException that carries the last error and the handle's
 * context.
 */
#include "winframe/internet.h"

#include "winframe/app.h"
#include "winframe/trace.h"

namespace {

[[noreturn]] void ThrowLastError(DWORD_PTR context)
{
  // GetLastError is read here, before anything else can overwrite it.
  throw CInternetException(GetLastError(), context);
}

std::string WithoutQuery(const wchar_t * path)
{
  // A query may carry credentials or nonces: trace lines leave it out.
  std::wstring text = path != nullptr ? path : L"";
  // For example, "/api/items?id=4" is traced as "/api/items".
  const size_t query = text.find(L'?');
  if (query != std::wstring::npos)
    text.erase(query);
  return winframe::ToUtf8(text);
}

} // namespace

CInternetException::CInternetException(DWORD error, DWORD_PTR context)
  : m_dwError(error)
  , m_dwContext(context)
  , text("Internet error " + std::to_string(error))
{
}


std::wstring CInternetException::GetErrorMessage() const
{
  wchar_t * buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
  // buffer, which LocalFree releases below. The WinINet module is searched for the error first,
  // then the system's messages.
  const DWORD length = FormatMessageW(
    FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_HMODULE |
      FORMAT_MESSAGE_IGNORE_INSERTS,
    GetModuleHandleW(L"wininet.dll"), m_dwError, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
  std::wstring message = length > 0 ? std::wstring(buffer, length) : L"Internet error " + std::to_wstring(m_dwError);
  LocalFree(buffer);
  // System messages end in a line break, for example "text\r\n" becomes "text".
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
    message.pop_back();
  return message;
}


void CInternetHandle::Close()
{
  if (handle != nullptr) {
    InternetCloseHandle(handle);
    // Nulling the handle makes a second Close, or the destructor after Close, do nothing.
    handle = nullptr;
  }
}


void CInternetHandle::SetOption(DWORD option, DWORD value)
{
  if (!InternetSetOptionW(handle, option, &value, sizeof(value)))
    ThrowLastError(context);
}


void winframe::InternetTimeouts::ApplyTo(CInternetHandle & handle) const
{
  // A zero field is skipped, so the handle keeps the system's value for it.
  if (connect != 0)
    handle.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, connect);
  if (send != 0)
    handle.SetOption(INTERNET_OPTION_SEND_TIMEOUT, send);
  if (receive != 0)
    handle.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, receive);
}


CInternetSession::CInternetSession(const wchar_t * agent, DWORD_PTR context, DWORD accessType,
                                   const wchar_t * proxyName, const wchar_t * proxyBypass, DWORD flags)
  : CInternetHandle(InternetOpenW(agent != nullptr ? agent : AfxGetAppName(), accessType, proxyName, proxyBypass,
                                  flags & INTERNET_FLAG_ASYNC),
                    context)
  , flags(flags)
{
  // The handle is null, so the base destructor that runs as the exception leaves closes nothing.
  if (handle == nullptr)
    ThrowLastError(context);
}


void CInternetSession::SetTimeouts(DWORD connectMs, DWORD sendMs, DWORD receiveMs)
{
  // Stored as well as applied, because connections made later copy this value; connections that
  // already exist keep their old copy.
  timeouts = winframe::InternetTimeouts{connectMs, sendMs, receiveMs};
  timeouts.ApplyTo(*this);
}


std::unique_ptr<CHttpConnection> CInternetSession::GetHttpConnection(const wchar_t * server, INTERNET_PORT port,
                                                                     const wchar_t * userName,
                                                                     const wchar_t * password)
{
  // Only INTERNET_FLAG_ASYNC of the session's flags went to InternetOpenW; the rest are given to
  // each connection here without it.
  HINTERNET connection = InternetConnectW(handle, server, port, userName, password, INTERNET_SERVICE_HTTP,
                                          flags & ~INTERNET_FLAG_ASYNC, context);
  if (connection == nullptr)
    ThrowLastError(context);
  // The server label is host and port, for example "host:8080", which prefixes the trace target of
  // each request.
  std::unique_ptr<CHttpConnection> result(new CHttpConnection(
    connection, context, timeouts, winframe::ToUtf8(server != nullptr ? server : L"") + ":" + std::to_string(port)));
  // The result already owns the handle, so if a SetOption call throws, the connection is closed as
  // the pointer unwinds.
  timeouts.ApplyTo(*result);
  return result;
}


CHttpConnection::CHttpConnection(HINTERNET handle, DWORD_PTR context, winframe::InternetTimeouts timeouts,
                                 std::string server)
  : CInternetConnection(handle, context)
  , timeouts(timeouts)
  , server(std::move(server))
{
}


std::unique_ptr<CHttpFile> CHttpConnection::OpenRequest(int verb, const wchar_t * objectName,
                                                        const wchar_t * referrer, DWORD_PTR requestContext,
                                                        const wchar_t ** acceptTypes, const wchar_t * version,
                                                        DWORD flags)
{
  static const wchar_t * const verbs[] = {L"POST", L"GET", L"HEAD", L"PUT", L"LINK", L"DELETE", L"UNLINK"};
  // The verb indexes the table of names; anything outside 0 to 6 throws ERROR_INVALID_PARAMETER.
  if (verb < 0 || verb >= static_cast<int>(sizeof(verbs) / sizeof(verbs[0])))
    throw CInternetException(ERROR_INVALID_PARAMETER, requestContext);
  HINTERNET request = HttpOpenRequestW(handle, verbs[verb], objectName, version, referrer, acceptTypes, flags,
                                       requestContext);
  if (request == nullptr)
    ThrowLastError(requestContext);
  // The trace target is the server label plus the path without its query, for example
  // "host:80/a/b".
  std::unique_ptr<CHttpFile> result(new CHttpFile(request, requestContext, server + WithoutQuery(objectName)));
  timeouts.ApplyTo(*result);
  return result;
}


UINT CInternetFile::Read(void * buffer, UINT count)
{
  DWORD read = 0;
  if (!InternetReadFile(handle, buffer, count, &read))
    ThrowLastError(context);
  // The number of bytes actually read; 0 once the body is exhausted.
  return read;
}


CHttpFile::CHttpFile(HINTERNET handle, DWORD_PTR context, std::string target)
  : CInternetFile(handle, context)
  , target(std::move(target))
{
}


bool CHttpFile::AddRequestHeaders(const wchar_t * headers, DWORD modifiers)
{
  // A length of -1 tells WinINet the headers are a null-terminated string.
  return HttpAddRequestHeadersW(handle, headers, static_cast<DWORD>(-1), modifiers) != FALSE;
}


void CHttpFile::SendRequest(const wchar_t * headers, DWORD headersLength, void * optional, DWORD optionalLength)
{
  winframe::Trace(5, "HTTP request to " + target);
  // Headers given with length 0 are treated as null-terminated by passing -1; with no headers the
  // 0 is kept.
  if (!HttpSendRequestW(handle, headers, headers != nullptr && headersLength == 0 ? static_cast<DWORD>(-1) : headersLength,
                        optional, optionalLength)) {
    // The error is captured before the trace line is built, since that work could change the last
    // error.
    const DWORD error = GetLastError();
    winframe::Trace(3, "HTTP request to " + target + " failed, error " + std::to_string(error));
    throw CInternetException(error, context);
  }
}


bool CHttpFile::QueryInfoStatusCode(DWORD & statusCode) const
{
  DWORD size = sizeof(statusCode);
  // HTTP_QUERY_FLAG_NUMBER returns the code as a DWORD rather than text.
  return HttpQueryInfoW(handle, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &statusCode, &size, nullptr) !=
         FALSE;
}
