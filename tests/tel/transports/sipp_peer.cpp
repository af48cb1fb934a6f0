/*
 * Runs sipp in the background through RunHostCommand, in a temporary folder of its own, with free
 * UDP ports for its control and media. The exit status arrives through a future that WaitForExit
 * reads once and caches; Output reads the folder's host.log.
 */
#include "tel/transports/sipp_peer.h"

#include "common/host_command.h"
#include "common/test_paths.h"
#include "tel/transports/transport_test_support.h"

#include <fstream>
#include <sstream>

namespace transport_test {

namespace {

// sipp is killed after this long, whatever happens.
constexpr unsigned LifetimeMilliseconds = 30000;

} // namespace

std::string SippPeer::Scenario(const char * name)
{
  return std::string(TEL_TRANSPORT_TEST_DATA) + "/" + name;
}

SippPeer::SippPeer(const std::string & arguments)
{
  PortBlock control(PortBlock::Udp, 1);
  PortBlock media(PortBlock::Udp, 4);
  // The blocks are released before the command starts so that sipp itself can bind those ports;
  // only the first port of each block is passed on.
  control.Release();
  media.Release();

  std::ostringstream command;
  command << "exec sipp " << arguments << " -nostdin -cp " << control.First() << " -mp " << media.First();
  const std::string directory = folder.Path();
  // launch::async starts the command at once; the command text and folder path are captured by
  // value, since the locals go out of scope when the constructor returns.
  exitStatus = std::async(std::launch::async, [commandLine = command.str(), directory] {
    return RunHostCommand(commandLine, directory, LifetimeMilliseconds);
  });
}

SippPeer::~SippPeer()
{
  WaitForExit();
}

int SippPeer::WaitForExit()
{
  // A future can be read only once, so the result is kept in exitCode and later calls return it;
  // without a valid future the value stays -1.
  if (exitStatus.valid())
    exitCode = exitStatus.get();
  return exitCode;
}

std::string SippPeer::Output() const
{
  std::ifstream log(folder.File("host.log"));
  std::ostringstream text;
  text << log.rdbuf();
  return text.str();
}

} // namespace transport_test
