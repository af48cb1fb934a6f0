// The file system: canonical file paths, directories that scan their entries,
// the facts about one file, and files as channels over a C run-time file
// descriptor (binary, or text mode for PTextFile). Windows conventions: "\"
// separates, drive letters and server-and-share volumes, case is ignored.
#pragma once

#include "pbase/core/channel.h"
#include "pbase/core/ptime.h"

#include <cstdio>

class PDirectory;


// A file path in canonical full-path form; comparisons ignore case. Any text
// given or assigned is made canonical; copying a path copies it unchanged.
class PFilePath : public PCaselessString
{
  PCLASSINFO(PFilePath, PCaselessString)

  public:
    PFilePath();
    PFilePath(const char * cstr);
    PFilePath(const PString & str);
    PFilePath(const PFilePath & path);

    // A name for a new temporary file: in the directory (or the first of
    // "TMPDIR", "TMP", "TEMP" that is set), starting with the prefix ("PW"
    // when none) and ending in six characters chosen so the name is not taken.
    // Only a name: use PFile::Open with an empty path to create a temporary
    // file without a race.
    PFilePath(const char * prefix, const char * dir);

    PFilePath & operator=(const PFilePath & path);
    PFilePath & operator=(const PString & str);
    PFilePath & operator=(const char * cstr);

    // Appends and makes the result canonical again.
    PFilePath & operator+=(const char * cstr);

    PObject * Clone() const override;

    // Makes any text but another path canonical.
    void AssignContents(const PContainer & cont) override;

    // "C:", "\\server\share", or the text before the first "\".
    PCaselessString GetVolume() const;
    // From after the volume to the last "\" before the final character.
    PCaselessString GetPath() const;
    // Everything up to and including the last "\".
    PDirectory GetDirectory() const;
    // The file name without its type.
    PCaselessString GetTitle() const;
    // The last "." after the last "\" and what follows it; else empty.
    PCaselessString GetType() const;

  private:
    // Index of the last "\" before the final character; -1 when none.
    PINDEX LastSeparatorBeforeEnd() const;
};


// The facts about one file.
class PFileInfo : public PObject
{
  PCLASSINFO(PFileInfo, PObject)

  public:
    enum FileTypes
    {
      TypeRegular = 1,
      TypeDirectory = 4,
      TypeOther = 256,
      TypeAnyMask = 511  // as a scan mask: every type
    };

    enum Permissions
    {
      PermWorldExecute = 1,
      PermWorldWrite = 2,
      PermWorldRead = 4,
      PermGroupExecute = 8,
      PermGroupWrite = 16,
      PermGroupRead = 32,
      PermUserExecute = 64,
      PermUserWrite = 128,
      PermUserRead = 256
    };

    // The times are now; the rest is set by PFile::GetInfo.
    PFileInfo();

    int type;
    PTime created;
    PTime modified;
    PTime accessed;
    PInt64 size;
    int permissions;
    bool hidden;
};


// A directory path, always ending in "\", that can scan its entries.
class PDirectory : public PCaselessString
{
  PCLASSINFO(PDirectory, PCaselessString)

  public:
    PDirectory(const char * cstr);
    PDirectory(const PString & str);
    // Shares the text and copies the scan mask and current entry; no scan runs.
    PDirectory(const PDirectory & dir);
    PDirectory & operator=(const PDirectory & dir);
    ~PDirectory() override;

    PObject * Clone() const override;

    // A private copy of the text has no running scan.
    bool MakeUnique() override;

  protected:
    void DestroyContents() override;

  public:
    // Takes the other directory's text, scan mask and current entry; ends any
    // running scan.
    void AssignContents(const PContainer & cont) override;

    // Starts a scan of the entries whose type is in the mask; true when one
    // was found ("." and ".." are never returned).
    virtual bool Open(int scanMask = PFileInfo::TypeAnyMask);
    virtual bool Restart(int scanMask = PFileInfo::TypeAnyMask);
    virtual void Close();
    virtual PCaselessString GetEntryName() const;
    virtual bool IsSubDir() const;
    virtual bool GetInfo(PFileInfo & info) const;

    // Moves to the next entry of the scan; false when none is left.
    bool Next();

    // The canonical full path of the text; a directory ends in "\".
    static PString CreateFullPath(const PString & path, bool isDirectory);

    // True for "/", ":" and "\".
    static bool IsSeparator(char c);

    static bool Exists(const PString & path);

  protected:
    // Takes the scan mask and current entry; leaves no scan running.
    void CopyContents(const PDirectory & dir);

  private:
    bool Filtered() const;

    int scanMask;
    HANDLE hFindFile;
    WIN32_FIND_DATAA fileinfo;
};


// A channel over a C run-time file descriptor.
class PFile : public PChannel
{
  PCLASSINFO(PFile, PChannel)

  public:
    enum OpenMode
    {
      ReadOnly = 0,
      WriteOnly = 1,  // default options: OptCreate | OptTruncate
      ReadWrite = 2   // default options: OptCreate
    };

    enum OpenOptions
    {
      OptDefault = -1,  // the mode's default options
      OptCreate = 1,
      OptTruncate = 2,
      OptExclusive = 4,
      OptRemoveOnClose = 8,
      OptDenyRead = 16,
      OptDenyWrite = 32
    };

    enum FilePositionOrigin
    {
      Start = SEEK_SET,
      Current = SEEK_CUR,
      End = SEEK_END
    };

    PFile();
    ~PFile() override;

    // Case-insensitive order of the paths.
    Comparison Compare(const PObject & obj) const override;
    // The path.
    PString GetName() const override;
    // True only with at least one byte; end of file is false with ErrNone.
    bool Read(void * buffer, PINDEX length) override;
    // True only when every byte was written.
    bool Write(const void * buffer, PINDEX length) override;
    bool Close() override;

    // Closes the file, takes the path, opens it.
    virtual bool Open(const PFilePath & path, OpenMode mode = ReadWrite, int options = OptDefault);
    // Opens the current path; an empty path creates a new temporary file.
    virtual bool Open(OpenMode mode = ReadWrite, int options = OptDefault);

    // -1 when not known.
    virtual long GetLength() const;
    virtual PInt64 GetLength64() const;
    virtual bool SetLength(long length);
    virtual bool SetLength64(PInt64 length);
    // Seeks report only by their result.
    virtual bool SetPosition(long position, FilePositionOrigin origin = Start);
    virtual bool SetPosition64(PInt64 position, FilePositionOrigin origin = Start);
    // -1 on error.
    virtual long GetPosition() const;
    virtual PInt64 GetPosition64() const;
    virtual bool IsTextFile() const;

    // Takes the path only while the file is not open.
    void SetFilePath(const PFilePath & path);
    const PFilePath & GetFilePath() const { return path; }

    // Closes the file and deletes it.
    bool Remove(bool force = false);
    // Deletes the file; with force a read-only file is made writable first.
    static bool Remove(const PFilePath & path, bool force = false);
    static bool Remove(const PString & path, bool force = false);
    static bool Remove(const char * path, bool force = false);

    static bool Exists(const PFilePath & path);
    static bool GetInfo(const PFilePath & path, PFileInfo & info);

    // With -1 reads the permission bits from the file's access list, otherwise
    // writes them into it (answering 0). -1 when the list cannot be used.
    static int AccessPermissions(const PFilePath & path, int permissions = -1);

  protected:
    PFilePath path;
    bool removeOnClose;

  private:
    // Opens the path with the run-time flags; false with the error stored.
    bool OpenDescriptor(int flags, int share);
    // Creates a new temporary file exclusively, under a fresh name each try.
    bool OpenTemporary(int flags, int share);
};


// A file in the C run time's text mode (CR LF read as LF, LF written as CR LF).
class PTextFile : public PFile
{
  PCLASSINFO(PTextFile, PFile)

  public:
    PTextFile() { }

    bool IsTextFile() const override;
};
