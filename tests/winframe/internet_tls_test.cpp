/*
 * Runs HTTPS requests against two servers started on the host. A shell script makes the
 * certificates in a work folder, and the test CA is added to the current user's root store. Each
 * server is then started on a free loopback port and waited for. State shared by the tests is
 * static and set up once per suite. One test expects the CA-signed server to answer 200, the other
 * expects the self-signed server to be refused.
 */
#include "winframe/window_test_support.h"

#include "common/host_command.h"
#include "common/test_paths.h"
#include "common/wait_until.h"
#include "winframe/internet.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <wincrypt.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The work folder on the host, and its Windows form.
const std::string HostFolder = WINFRAME_TLS_WORK;
std::string WindowsFolder()
{
  // Prefixes "Z:" and turns every slash into a backslash: "/work/tls" becomes "Z:\work\tls".
  std::string path = "Z:" + HostFolder;
  for (char & c : path)
    c = c == '/' ? '\\' : c;
  return path;
}

// A test CA, a server certificate for 127.0.0.1 that it signed, and a
// self-signed certificate for the same address that nobody trusts.
const char MakeCertificates[] =
  "set -e\n"
  "rm -f *.pem *.key *.der *.srl\n"
  "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj '/CN=Varnel Test CA' "
  "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign\n"
  "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj '/CN=127.0.0.1'\n"
  "printf 'subjectAltName=IP:127.0.0.1,DNS:127.0.0.1\\nbasicConstraints=CA:FALSE\\nextendedKeyUsage=serverAuth\\n' >ext.cnf\n"
  "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
  "-extfile ext.cnf\n"
  "openssl x509 -in ca.pem -outform DER -out ca.der\n"
  "openssl req -x509 -newkey rsa:2048 -nodes -keyout untrusted.key -out untrusted.pem -days 2 "
  "-subj '/CN=127.0.0.1' -addext subjectAltName=IP:127.0.0.1\n";

// Binding to port 0 lets the system choose an unused loopback port, which getsockname reads back.
// The socket is closed before the server binds that port.
INTERNET_PORT FreePort()
{
  SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  bind(probe, reinterpret_cast<sockaddr *>(&address), length);
  getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length);
  closesocket(probe);
  // sin_port is in network byte order and is converted before being returned.
  return ntohs(address.sin_port);
}

bool Accepts(INTERNET_PORT port)
{
  // The result is true only when a TCP connect to the loopback port succeeds, that is, when
  // something listens there.
  SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  bool connected = connect(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
  closesocket(probe);
  return connected;
}

// Puts the test CA among the current user's trusted roots, for this prefix.
bool TrustTestCa()
{
  std::ifstream file(WindowsFolder() + "\\ca.der", std::ios::binary);
  // The file is read in binary. A missing or unreadable file gives an empty vector, and the
  // function returns false.
  std::vector<BYTE> der((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  HCERTSTORE roots = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
  if (roots == nullptr || der.empty())
    return false;
  // REPLACE_EXISTING overwrites a matching certificate already in the store instead of failing.
  bool added = CertAddEncodedCertificateToStore(roots, X509_ASN_ENCODING, der.data(), DWORD(der.size()),
                                                CERT_STORE_ADD_REPLACE_EXISTING, nullptr) != FALSE;
  CertCloseStore(roots, 0);
  return added;
}

// Two HTTPS servers of the tests on loopback: one with the certificate of
// the trusted test CA, one with a certificate nobody vouches for. No proxy
// variables reach them.
class InternetTlsTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
      CreateDirectoryA(WindowsFolder().c_str(), nullptr);
      // ready is false if the script fails or does not finish within 60 seconds, or if the CA
      // cannot be trusted. The servers are started anyway, and SetUp fails each test with the
      // reason.
      ready = RunHostCommand(MakeCertificates, WindowsFolder(), 60000) == 0 && TrustTestCa();
      WSADATA data;
      // Winsock must be started before FreePort and Accepts open sockets. WSACleanup in teardown
      // pairs with this call.
      WSAStartup(MAKEWORD(2, 2), &data);
      trusted = new HostProcess;
      untrusted = new HostProcess;
      trustedPort = StartServer(*trusted, "trusted", "server");
      untrustedPort = StartServer(*untrusted, "untrusted", "untrusted");
    }

    static void TearDownTestSuite()
    {
      delete trusted;
      delete untrusted;
      WSACleanup();
    }

    void SetUp() override { ASSERT_TRUE(ready) << "the test certificates could not be made or trusted"; }

    static INTERNET_PORT StartServer(HostProcess & server, const char * name, const char * certificate)
    {
      INTERNET_PORT port = FreePort();
      // The server reads certificate + ".pem" and ".key" from the work folder the script wrote
      // into: "untrusted" uses untrusted.pem and untrusted.key.
      std::string command = std::string("env -u http_proxy -u https_proxy -u HTTP_PROXY -u HTTPS_PROXY python3 ") +
                            PEERS_DIR + "/http_server.py --port " + std::to_string(port) + " --tls-cert " +
                            certificate + ".pem --tls-key " + certificate + ".key";
      EXPECT_TRUE(server.Start(name, command, WindowsFolder()));
      // The port is returned only after the wait for the server to accept connections. A failed
      // start or wait records a failure, and the port is returned anyway.
      EXPECT_TRUE(WaitUntil([port] { return Accepts(port); }));
      return port;
    }

    static std::string Get(INTERNET_PORT port, DWORD * status)
    {
      CInternetSession session(L"Varnel test", 1, INTERNET_OPEN_TYPE_DIRECT);
      session.SetTimeouts(5000, 5000, 5000);
      std::unique_ptr<CHttpConnection> connection = session.GetHttpConnection(L"127.0.0.1", port);
      // INTERNET_FLAG_SECURE makes this a TLS request, so the server's certificate is checked when
      // the request is sent.
      std::unique_ptr<CHttpFile> file = connection->OpenRequest(
        CHttpConnection::HTTP_VERB_GET, L"/text", nullptr, 1, nullptr, nullptr,
        INTERNET_FLAG_SECURE | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE);
      file->SendRequest();
      // The result is not checked: if the query fails, status keeps the caller's 0, which the 200
      // check then rejects.
      file->QueryInfoStatusCode(*status);
      std::string body;
      char buffer[256];
      for (UINT read; (read = file->Read(buffer, sizeof buffer)) > 0;)
        body.append(buffer, read);
      return body;
    }

    static bool ready;
    static HostProcess * trusted;
    static HostProcess * untrusted;
    static INTERNET_PORT trustedPort;
    static INTERNET_PORT untrustedPort;
};

bool InternetTlsTest::ready = false;
HostProcess * InternetTlsTest::trusted = nullptr;
HostProcess * InternetTlsTest::untrusted = nullptr;
INTERNET_PORT InternetTlsTest::trustedPort = 0;
INTERNET_PORT InternetTlsTest::untrustedPort = 0;

} // namespace

TEST_F(InternetTlsTest, ASecureRequestReachesTheServerTheTestCaVouchesFor)
{
  DWORD status = 0;
  std::string body = Get(trustedPort, &status);
  EXPECT_EQ(200u, status);
  EXPECT_FALSE(body.empty());
}

TEST_F(InternetTlsTest, AServerNobodyVouchesForIsRefused)
{
  DWORD status = 0;
  try {
    // A refused certificate throws before a status is read, so reaching the next line means the
    // request went through.
    Get(untrustedPort, &status);
    ADD_FAILURE() << "the request went through";
  } catch (const CInternetException & error) {
    // Either a CA error or a channel error counts as a refusal.
    EXPECT_TRUE(error.m_dwError == ERROR_INTERNET_INVALID_CA || error.m_dwError == ERROR_INTERNET_SECURITY_CHANNEL_ERROR)
      << error.m_dwError;
  }
}
