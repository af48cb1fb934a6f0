// Test helper: a directory of the test's own for sound files, removed with
// them at the end of the scope, where the host's sox works on them too.
#ifndef TESTS_PBASE_AUDIO_SCRATCH_DIRECTORY_H
#define TESTS_PBASE_AUDIO_SCRATCH_DIRECTORY_H

#include "common/host_command.h"
#include "common/temp_directory.h"
#include "pbase/core/string/pstring.h"

#include <fstream>
#include <sstream>
#include <string>

class ScratchDirectory : public TempDirectory
{
  public:
    PString File(const std::string & name) const { return TempDirectory::File(name).c_str(); }

    void Write(const std::string & name, const std::string & bytes) const
    {
      std::ofstream(TempDirectory::File(name), std::ios::binary) << bytes;
    }

    std::string Contents(const std::string & name) const
    {
      std::ifstream file(TempDirectory::File(name), std::ios::binary);
      std::ostringstream bytes;
      bytes << file.rdbuf();
      return bytes.str();
    }

    // Runs a host shell command line in the directory; its exit status.
    int RunOnHost(const std::string & command) const { return RunHostCommand(command, Path()); }
};

#endif // TESTS_PBASE_AUDIO_SCRATCH_DIRECTORY_H
