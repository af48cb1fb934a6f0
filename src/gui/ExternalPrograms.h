// What the phone hands to other programs: web addresses to the shell (which
// passes them to the browser) and command lines to new processes. Both go
// through a replaceable object, so that tests can record what would run.
#pragma once

#include <string>

class ShellOpener
{
  public:
    virtual ~ShellOpener() = default;
    // Opens the address with the shell's "open" verb; true on success.
    virtual bool Open(const std::wstring & address) = 0;
};

class ProgramLauncher
{
  public:
    virtual ~ProgramLauncher() = default;
    // Starts the command line in the folder, inheriting no handles and
    // waiting for nothing; true when the process started.
    virtual bool Start(const std::wstring & commandLine, const std::wstring & directory) = 0;
};

// The process-wide ones: the system's unless a test put its own in place
// (null puts the system's back).
ShellOpener & CurrentShellOpener();
void SetShellOpener(ShellOpener * opener);
ProgramLauncher & CurrentProgramLauncher();
void SetProgramLauncher(ProgramLauncher * launcher);

// True for an address whose scheme is http or https, whatever its case.
bool IsWebAddress(const std::wstring & address);

// Hands a web address to the shell on the calling thread; anything else is
// refused (traced, false).
bool OpenWebAddress(const std::wstring & address);

// Opens the web address on a thread of its own at the lowest priority, so
// the caller never waits for the browser. False for a null or empty text or
// when no thread could be started.
bool OpenUrlAsync(const wchar_t * address);

// Starts a program whose command line begins with the quoted absolute path
// of an existing file, in the folder of the phone's executable; any other
// command line is refused (traced, false).
bool StartProgramCommand(const std::wstring & commandLine);

// The folder of the running executable, without a trailing separator.
std::wstring ExecutableFolder();
