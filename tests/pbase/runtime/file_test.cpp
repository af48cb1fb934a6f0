/*
 * Tests Windows file paths, directory scans and file channels against the real file system. Each
 * FileTest gets a new directory under the system temporary path, named from the process id and a
 * counter, and the whole tree is removed afterwards. Helpers write and read raw bytes through std
 * streams and the Win32 API, so results are checked without going through PFile. EnvironmentGuard
 * changes temporary-directory variables and restores them when it goes out of scope. The tests
 * cover canonical paths, splitting a path into parts, temporary names, scans, open modes and error
 * codes, mixed stream and direct I/O, line-end translation and removal.
 */
#include "pbase/core/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <io.h>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Deletes a directory tree.
void RemoveTree(const std::string & dir)
{
  WIN32_FIND_DATAA entry;
  // The "\\*" pattern lists every entry, including "." and "..", which are skipped below so the
  // recursion never climbs back into the directory itself or its parent.
  HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = entry.cFileName;
      if (name == "." || name == "..")
        continue;
      const std::string path = dir + "\\" + name;
      // Subdirectories are emptied recursively first, because RemoveDirectoryA only removes a
      // directory that is empty.
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        RemoveTree(path);
      else {
        // Clearing the attributes lets DeleteFileA remove read-only files, such as the one
        // ForcedRemovalOfReadOnlyFiles leaves behind when a test fails.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(find, &entry));
    FindClose(find);
  }
  // This call is reached even when the search failed, so a directory that does not exist is
  // handled without error.
  RemoveDirectoryA(dir.c_str());
}

// A fresh directory of the test's own, removed with everything in it.
class FileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
      char temp[MAX_PATH];
      // GetTempPathA returns a path that ends in a backslash, which is why the prefix is appended
      // with no separator.
      ASSERT_NE(0u, GetTempPathA(sizeof(temp), temp));
      // The counter persists across tests in one run and the process id separates runs, so no two
      // tests share a directory.
      static int counter = 0;
      dir = std::string(temp) + "pbase_file_test_" + std::to_string(GetCurrentProcessId()) + "_" +
            std::to_string(++counter);
      // Clears any leftover directory with the same name, because CreateDirectoryA fails if the
      // directory already exists.
      RemoveTree(dir);
      ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    }

    void TearDown() override { RemoveTree(dir); }

    std::string PathOf(const std::string & name) const { return dir + "\\" + name; }

    void WriteRaw(const std::string & name, const std::string & bytes) const
    {
      // Binary mode with truncation writes exactly the given bytes and adds no CR to line ends.
      std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
      out << bytes;
    }

    std::string ReadRaw(const std::string & name) const
    {
      std::ifstream in(PathOf(name), std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool Exists(const std::string & name) const
    {
      return GetFileAttributesA(PathOf(name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    std::string dir;
};

// Sets environment variables for the extent of a block.
class EnvironmentGuard
{
  public:
    void Set(const char * name, const char * value)
    {
      char old[4096];
      // The returned length is the value's size when it fits, 0 when the variable is unset or
      // empty, and larger than the buffer when it does not fit.
      const DWORD length = GetEnvironmentVariableA(name, old, sizeof(old));
      // wasSet is true only for a non-empty value that fit in the buffer, and otherwise the stored
      // text is empty. The destructor removes a variable whose wasSet is false.
      saved.push_back({ name, length > 0 && length < sizeof(old), std::string(old, length < sizeof(old) ? length : 0) });
      SetEnvironmentVariableA(name, value);
    }

    ~EnvironmentGuard()
    {
      // Restoring in reverse order means that when one name was set twice, its earliest saved
      // value is written back last.
      for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        SetEnvironmentVariableA(it->name.c_str(), it->wasSet ? it->value.c_str() : nullptr);
    }

  private:
    struct Saved {
      std::string name;
      bool wasSet;
      std::string value;
    };
    std::vector<Saved> saved;
};

// Entry names of a scan with the mask.
std::set<std::string> ScanNames(PDirectory & dir, int mask)
{
  std::set<std::string> names;
  // A successful Open already sits on the first matching entry, so the do-while reads that entry
  // before calling Next. A failed Open yields an empty set, and Close runs in both cases.
  if (dir.Open(mask)) {
    do {
      names.insert(std::string(static_cast<const char *>(dir.GetEntryName())));
    } while (dir.Next());
  }
  dir.Close();
  return names;
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
// Paths

TEST_F(FileTest, PathsAreCanonicalAndCaseless)
{
  // Forward slashes become backslashes while the case of the given text is kept, and comparisons
  // between paths ignore case.
  const PFilePath forward((dir + "/Sub/File.TXT").c_str());
  const PFilePath backward(PathOf("sub\\file.txt").c_str());
  EXPECT_EQ(PString(PathOf("Sub\\File.TXT").c_str()), PString(forward));
  EXPECT_TRUE(forward == backward);
  EXPECT_EQ(EqualTo, forward.Compare(backward));

  // Relative names become full paths.
  const PFilePath relative("name.txt");
  // A relative name is completed with the current drive, so the character at index 1 is the colon
  // of "X:\\".
  EXPECT_EQ(':', relative[1]);
  EXPECT_EQ(PString("name.txt"), relative.Right(8));

  // Copying keeps the text; appending makes it canonical again.
  PFilePath copy = forward;
  EXPECT_EQ(PString(forward), PString(copy));
  PFilePath appended(PathOf("a").c_str());
  // The appended text gives "a\\b\\..\\c.txt", in which ".." cancels "b" to leave "a\\c.txt".
  appended += "/b/../c.txt";
  EXPECT_EQ(PString(PathOf("a\\c.txt").c_str()), PString(appended));

  PFilePath assigned;
  assigned = PString((dir + "/x.y").c_str());
  EXPECT_EQ(PString(PathOf("x.y").c_str()), PString(assigned));
}

TEST(FilePathTest, DropsTheExtraBackslashBeforeADriveOrAServer)
{
  // One stray backslash is dropped: "\\C:\\dir" becomes "C:\\dir", and three backslashes before a
  // server become two. With the second argument true a trailing backslash is added, and empty
  // input gives empty output in both modes.
  EXPECT_EQ(PString("C:\\dir\\f.txt"), PDirectory::CreateFullPath("\\C:\\dir\\f.txt", false));
  EXPECT_EQ(PString("\\\\server\\share\\f"), PDirectory::CreateFullPath("\\\\\\server\\share\\f", false));
  EXPECT_EQ(PString("C:\\dir\\"), PDirectory::CreateFullPath("C:/dir", true));
  EXPECT_EQ(PString(), PDirectory::CreateFullPath("", false));
  EXPECT_EQ(PString(), PDirectory::CreateFullPath("", true));
}

TEST(FilePathTest, SplitsIntoVolumePathTitleAndType)
{
  // The type starts at the last dot of the final name, so "archive.tar.gz" gives the title
  // "archive.tar". A dot in a directory name is ignored, a name that starts with a dot is all
  // type, and for a UNC path the volume is "\\\\server\\share".
  const struct {
    const char * path;
    const char * volume;
    const char * pathPart;
    const char * directory;
    const char * title;
    const char * type;
  } cases[] = {
    { "C:\\dir\\archive.tar.gz", "C:", "\\dir\\", "C:\\dir\\", "archive.tar", ".gz" },
    { "C:\\x.y\\file", "C:", "\\x.y\\", "C:\\x.y\\", "file", "" },
    { "C:\\home\\.profile", "C:", "\\home\\", "C:\\home\\", "", ".profile" },
    { "C:\\a\\b\\c.txt", "C:", "\\a\\b\\", "C:\\a\\b\\", "c", ".txt" },
    { "\\\\server\\share\\dir\\f.doc", "\\\\server\\share", "\\dir\\", "\\\\server\\share\\dir\\", "f", ".doc" },
  };
  for (const auto & c : cases) {
    const PFilePath path(c.path);
    ASSERT_EQ(PString(c.path), PString(path));
    EXPECT_EQ(PString(c.volume), PString(path.GetVolume())) << c.path;
    EXPECT_EQ(PString(c.pathPart), PString(path.GetPath())) << c.path;
    EXPECT_EQ(PString(c.directory), PString(path.GetDirectory())) << c.path;
    EXPECT_EQ(PString(c.title), PString(path.GetTitle())) << c.path;
    EXPECT_EQ(PString(c.type), PString(path.GetType())) << c.path;
  }
}

TEST(FilePathTest, EmptyPathHasEmptyParts)
{
  const PFilePath path;
  EXPECT_TRUE(path.IsEmpty());
  EXPECT_TRUE(path.GetDirectory().IsEmpty());
  EXPECT_TRUE(path.GetVolume().IsEmpty());
  EXPECT_TRUE(path.GetTitle().IsEmpty());
  EXPECT_TRUE(path.GetType().IsEmpty());
}

TEST_F(FileTest, TemporaryNamesUseTheFirstSetVariable)
{
  EnvironmentGuard env;
  // An empty TMPDIR counts as unset, so TMP is used ahead of TEMP. The name is TMP's directory,
  // the prefix, and six characters that replace the "XXXXXX" placeholder.
  env.Set("TMPDIR", "");
  env.Set("TMP", dir.c_str());
  env.Set("TEMP", "C:\\nowhere");

  const PFilePath name("abc", nullptr);
  EXPECT_EQ(PString(PathOf("abc").c_str()), PString(name.Left(name.GetLength() - 6)));
  EXPECT_EQ(PString(dir.c_str()) + "\\", PString(name.GetDirectory()));
  EXPECT_NE(PString("XXXXXX"), PString(name.Right(6)));
  // Building the name does not create a file.
  EXPECT_FALSE(PFile::Exists(name));

  // With no prefix given, "PW" is used.
  const PFilePath defaultPrefix(nullptr, dir.c_str());
  EXPECT_EQ(PString(PathOf("PW").c_str()), PString(defaultPrefix.Left(defaultPrefix.GetLength() - 6)));
  EXPECT_FALSE(defaultPrefix == name);
}

TEST_F(FileTest, TemporaryFilesAreCreatedExclusivelyAndWithoutLimit)
{
  EnvironmentGuard env;
  env.Set("TMPDIR", dir.c_str());

  // More than the 26 names a C run-time mktemp can give per template.
  std::vector<std::unique_ptr<PFile>> files;
  std::set<std::string> names;
  // Forty files is more than the 26 names a single mktemp template can give, which checks that
  // name generation has no such limit.
  for (int i = 0; i < 40; ++i) {
    files.emplace_back(new PFile);
    // A PFile with no path opens a newly made temporary file with the prefix "PWL". Each file
    // opens empty and gets its own name.
    ASSERT_TRUE(files.back()->Open(PFile::ReadWrite, PFile::OptRemoveOnClose)) << i;
    const PFilePath & path = files.back()->GetFilePath();
    EXPECT_EQ(PString(PathOf("PWL").c_str()), PString(path.Left(path.GetLength() - 6)));
    EXPECT_EQ(0, files.back()->GetLength());
    names.insert(std::string(static_cast<const char *>(path)));
  }
  EXPECT_EQ(40u, names.size());

  files.clear();  // each removes itself on close
  PDirectory scan(dir.c_str());
  // An empty scan shows that every temporary file was removed when it closed.
  EXPECT_TRUE(ScanNames(scan, PFileInfo::TypeAnyMask).empty());
}


/////////////////////////////////////////////////////////////////////////////
// Directories

TEST_F(FileTest, DirectoriesEndInABackslashAndExist)
{
  const PDirectory directory(dir.c_str());
  // A directory's text always ends in a backslash.
  EXPECT_EQ(PString(dir.c_str()) + "\\", PString(directory));
  EXPECT_TRUE(PDirectory::Exists(directory));
  EXPECT_FALSE(PDirectory::Exists(PDirectory(PathOf("missing").c_str())));
  EXPECT_TRUE(PDirectory::IsSeparator('/'));
  // The colon counts as a separator because a drive letter ends with it.
  EXPECT_TRUE(PDirectory::IsSeparator(':'));
  EXPECT_TRUE(PDirectory::IsSeparator('\\'));
  EXPECT_FALSE(PDirectory::IsSeparator('.'));
}

TEST_F(FileTest, ScansSkipDotEntriesAndFilterByType)
{
  WriteRaw("a.txt", "a");
  WriteRaw("b.dat", "bb");
  ASSERT_TRUE(CreateDirectoryA(PathOf("sub").c_str(), nullptr));

  PDirectory directory(dir.c_str());
  // Scans never return "." or "..". The mask selects regular files, directories or both, and
  // TypeOther matches nothing here.
  EXPECT_EQ((std::set<std::string>{ "a.txt", "b.dat", "sub" }), ScanNames(directory, PFileInfo::TypeAnyMask));
  EXPECT_EQ((std::set<std::string>{ "a.txt", "b.dat" }), ScanNames(directory, PFileInfo::TypeRegular));
  EXPECT_EQ((std::set<std::string>{ "sub" }), ScanNames(directory, PFileInfo::TypeDirectory));
  EXPECT_TRUE(ScanNames(directory, PFileInfo::TypeOther).empty());

  // With the directory mask, the scan opens on "sub", the only match. Next then fails, and it
  // keeps failing once the end is reached.
  ASSERT_TRUE(directory.Open(PFileInfo::TypeDirectory));
  EXPECT_TRUE(directory.IsSubDir());
  PFileInfo info;
  ASSERT_TRUE(directory.GetInfo(info));
  EXPECT_EQ(PFileInfo::TypeDirectory, info.type);
  EXPECT_FALSE(directory.Next());
  EXPECT_FALSE(directory.Next());  // stays at the end
}

TEST_F(FileTest, ScanOfAMissingDirectoryFails)
{
  PDirectory missing(PathOf("missing").c_str());
  EXPECT_FALSE(missing.Open());
  // Next fails on a scan that never opened.
  EXPECT_FALSE(missing.Next());
}

TEST_F(FileTest, CopiesHaveNoRunningScan)
{
  WriteRaw("a.txt", "a");
  WriteRaw("b.txt", "b");
  PDirectory directory(dir.c_str());
  ASSERT_TRUE(directory.Open());
  const PCaselessString first = directory.GetEntryName();

  // The copy keeps the path and the current entry name but has no running scan of its own, so its
  // Next fails and the original's scan is not disturbed.
  PDirectory copy(directory);
  EXPECT_EQ(PString(directory), PString(copy));
  EXPECT_EQ(PString(first), PString(copy.GetEntryName()));
  EXPECT_FALSE(copy.Next());

  PDirectory assigned(PathOf("other").c_str());
  // Assignment replaces the "other" path in the same way and likewise carries no running scan.
  assigned = directory;
  EXPECT_EQ(PString(directory), PString(assigned));
  EXPECT_FALSE(assigned.Next());

  // The original scan goes on.
  EXPECT_TRUE(directory.Next());
  EXPECT_NE(PString(first), PString(directory.GetEntryName()));
}


/////////////////////////////////////////////////////////////////////////////
// Files

TEST_F(FileTest, WritesAndReadsBackThroughTheDescriptor)
{
  PFile file;
  EXPECT_FALSE(file.IsOpen());
  ASSERT_TRUE(file.Open(PathOf("data.bin").c_str(), PFile::ReadWrite));
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(PString(PathOf("data.bin").c_str()), file.GetName());
  // Writing 11 bytes leaves both the length and the position at 11.
  EXPECT_TRUE(file.Write("hello\nworld", 11));
  EXPECT_EQ(11, file.GetLastWriteCount());
  EXPECT_EQ(11, file.GetLength());
  EXPECT_EQ(11, file.GetPosition());

  ASSERT_TRUE(file.SetPosition(0));
  char buffer[32];
  // Asking for 32 bytes still succeeds when only 11 remain, and GetLastReadCount reports the 11
  // bytes actually read.
  EXPECT_TRUE(file.Read(buffer, sizeof(buffer)));
  EXPECT_EQ(11, file.GetLastReadCount());
  EXPECT_EQ(std::string("hello\nworld"), std::string(buffer, 11));

  EXPECT_TRUE(file.Close());
  EXPECT_EQ("hello\nworld", ReadRaw("data.bin"));  // binary: no CR added
}

TEST_F(FileTest, ReadAtTheEndFailsWithoutAnError)
{
  WriteRaw("f", "ab");
  PFile file;
  ASSERT_TRUE(file.Open(PathOf("f").c_str(), PFile::ReadOnly));
  char buffer[8];
  EXPECT_TRUE(file.Read(buffer, 8));
  // The first read took both bytes. Reading at the end returns false with ErrNone and a count of
  // 0, which tells end of file apart from a real failure.
  EXPECT_FALSE(file.Read(buffer, 8));
  EXPECT_EQ(PChannel::ErrNone, file.GetErrorCode(PChannel::ReadGroup));
  EXPECT_EQ(0, file.GetLastReadCount());
}

TEST_F(FileTest, WriteOnlyTruncatesReadWriteKeeps)
{
  WriteRaw("keep", "contents");
  WriteRaw("trunc", "contents");
  PFile file;
  ASSERT_TRUE(file.Open(PathOf("keep").c_str(), PFile::ReadWrite));
  // ReadWrite opens the existing file without truncating it, while WriteOnly cuts its file to 0
  // bytes.
  EXPECT_EQ(8, file.GetLength());
  ASSERT_TRUE(file.Open(PathOf("trunc").c_str(), PFile::WriteOnly));
  EXPECT_EQ(0, file.GetLength());
  file.Close();
  EXPECT_EQ("contents", ReadRaw("keep"));
  EXPECT_EQ("", ReadRaw("trunc"));
}

TEST_F(FileTest, OpenFailuresAreGeneralGroupErrors)
{
  PFile file;
  EXPECT_FALSE(file.Open(PathOf("missing").c_str(), PFile::ReadOnly));
  EXPECT_FALSE(file.IsOpen());
  // The error group keeps both the mapped code and the raw errno.
  EXPECT_EQ(PChannel::ErrNotFound, file.GetErrorCode(PChannel::GeneralGroup));
  EXPECT_EQ(ENOENT, file.GetErrorNumber(PChannel::GeneralGroup));

  WriteRaw("there", "x");
  // Create combined with Exclusive refuses a file that already exists.
  EXPECT_FALSE(file.Open(PathOf("there").c_str(), PFile::WriteOnly, PFile::OptCreate | PFile::OptExclusive));
  EXPECT_EQ(PChannel::ErrExists, file.GetErrorCode(PChannel::GeneralGroup));

  // A mode value outside the ones Open handles is reported as a bad parameter.
  EXPECT_FALSE(file.Open(PathOf("there").c_str(), PFile::OpenMode(7)));
  EXPECT_EQ(PChannel::ErrBadParameter, file.GetErrorCode(PChannel::GeneralGroup));
}

TEST_F(FileTest, ClosingAClosedFileIsNotOpen)
{
  PFile file;
  // Closing a file that was never opened fails with ErrNotOpen and EBADF. The queries below return
  // -1 and the setters fail.
  EXPECT_FALSE(file.Close());
  EXPECT_EQ(PChannel::ErrNotOpen, file.GetErrorCode(PChannel::GeneralGroup));
  EXPECT_EQ(EBADF, file.GetErrorNumber(PChannel::GeneralGroup));

  char buffer[4];
  EXPECT_FALSE(file.Read(buffer, 4));
  EXPECT_EQ(PChannel::ErrNotOpen, file.GetErrorCode(PChannel::ReadGroup));
  EXPECT_FALSE(file.Write(buffer, 4));
  EXPECT_EQ(PChannel::ErrNotOpen, file.GetErrorCode(PChannel::WriteGroup));
  EXPECT_EQ(-1, file.GetLength());
  EXPECT_EQ(-1, file.GetPosition64());
  EXPECT_FALSE(file.SetPosition(0));
  EXPECT_FALSE(file.SetLength(0));
}

TEST_F(FileTest, BadTransferArgumentsAreRejected)
{
  PFile file;
  ASSERT_TRUE(file.Open(PathOf("f").c_str(), PFile::ReadWrite));
  char buffer[4];
  // A negative count, a null buffer, a negative length and an unknown seek origin are all rejected
  // before any I/O takes place.
  EXPECT_FALSE(file.Read(buffer, -1));
  EXPECT_EQ(PChannel::ErrBadParameter, file.GetErrorCode(PChannel::ReadGroup));
  EXPECT_FALSE(file.Write(nullptr, 4));
  EXPECT_EQ(PChannel::ErrBadParameter, file.GetErrorCode(PChannel::WriteGroup));
  EXPECT_FALSE(file.SetLength(-5));
  EXPECT_FALSE(file.SetPosition(0, PFile::FilePositionOrigin(9)));
}

TEST_F(FileTest, RemoveOnCloseAppliesToItsOwnOpenOnly)
{
  PFile file;
  // Remove-on-close deletes the file when Close runs.
  ASSERT_TRUE(file.Open(PathOf("gone").c_str(), PFile::WriteOnly, PFile::OptCreate | PFile::OptRemoveOnClose));
  EXPECT_TRUE(Exists("gone"));
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(Exists("gone"));

  // A later open without the option leaves its file alone.
  ASSERT_TRUE(file.Open(PathOf("stays").c_str(), PFile::WriteOnly));
  EXPECT_TRUE(file.Close());
  EXPECT_TRUE(Exists("stays"));
}

TEST_F(FileTest, PathChangesOnlyWhileClosed)
{
  PFile file;
  ASSERT_TRUE(file.Open(PathOf("one").c_str(), PFile::WriteOnly));
  // Changing the path while the file is open is ignored, so GetFilePath still returns "one".
  file.SetFilePath(PathOf("two").c_str());
  EXPECT_EQ(PString(PathOf("one").c_str()), PString(file.GetFilePath()));
  file.Close();
  // Once the file is closed the new path is kept, and Open with just a mode uses it.
  file.SetFilePath(PathOf("two").c_str());
  ASSERT_TRUE(file.Open(PFile::WriteOnly));
  file.Close();
  EXPECT_TRUE(Exists("two"));
}

TEST_F(FileTest, LengthsAndPositions)
{
  PFile file;
  ASSERT_TRUE(file.Open(PathOf("sizes").c_str(), PFile::ReadWrite));
  ASSERT_TRUE(file.SetLength(100));
  EXPECT_EQ(100, file.GetLength());
  EXPECT_EQ(100, file.GetLength64());
  EXPECT_EQ(0, file.GetPosition());  // the length query seeks back

  // Seeking 10 back from the end of 100 bytes gives 90, and a further 5 from the current position
  // gives 95.
  ASSERT_TRUE(file.SetPosition(-10, PFile::End));
  EXPECT_EQ(90, file.GetPosition());
  ASSERT_TRUE(file.SetPosition64(5, PFile::Current));
  EXPECT_EQ(95, file.GetPosition64());

  ASSERT_TRUE(file.SetLength64(20));
  EXPECT_EQ(20, file.GetLength64());
  // SetLength64 cut the file to 20 bytes. Seeking to a position before the start fails.
  EXPECT_FALSE(file.SetPosition(-1, PFile::Start));
}

TEST_F(FileTest, ComparesPathsWithoutCase)
{
  PFile first;
  PFile second;
  first.SetFilePath(PathOf("Name").c_str());
  second.SetFilePath(PathOf("nAME").c_str());
  // "Name" and "nAME" compare equal without case, and "name" sorts before "other" because 'n'
  // comes before 'o'.
  EXPECT_EQ(EqualTo, first.Compare(second));
  second.SetFilePath(PathOf("other").c_str());
  EXPECT_EQ(LessThan, first.Compare(second));
}

TEST_F(FileTest, StreamAndDirectTransfersStayInOrder)
{
  PFile file;
  ASSERT_TRUE(file.Open(PathOf("mixed").c_str(), PFile::ReadWrite));
  file << "stream ";
  // The direct write lands after the text still buffered by the stream, so output keeps the order
  // in which it was issued.
  EXPECT_TRUE(file.Write("direct", 6));
  file << " 42\n" << std::flush;
  EXPECT_EQ("stream direct 42\n", ReadRaw("mixed"));

  // Input buffered by the stream is given back when reading directly.
  file.seekg(0);
  std::string word;
  // Extraction takes "stream" but may have buffered further bytes. Read starts right after the
  // word at offset 6, so 7 bytes later the position is 13.
  file >> word;
  EXPECT_EQ("stream", word);
  char buffer[7];
  ASSERT_TRUE(file.Read(buffer, 7));
  EXPECT_EQ(std::string(" direct"), std::string(buffer, 7));
  EXPECT_EQ(13, file.GetPosition());
}

TEST_F(FileTest, StreamSeeksMoveTheFilePosition)
{
  WriteRaw("seek", "0123456789");
  PFile file;
  ASSERT_TRUE(file.Open(PathOf("seek").c_str(), PFile::ReadOnly));
  // Three back from the end of the 10 bytes is position 7, and each digit in the file equals its
  // own offset.
  file.seekg(-3, std::ios::end);
  EXPECT_EQ(std::streampos(7), file.tellg());
  EXPECT_EQ('7', file.get());
  file.seekg(2, std::ios::beg);
  EXPECT_EQ('2', file.get());
}

TEST_F(FileTest, TextFilesTranslateLineEnds)
{
  PTextFile text;
  EXPECT_TRUE(text.IsTextFile());
  ASSERT_TRUE(text.Open(PathOf("lines.txt").c_str(), PFile::WriteOnly));
  text << "first\nsecond\n";
  text.Close();
  // Each "\n" written to a text file is stored as "\r\n", and reading removes the "\r" again.
  EXPECT_EQ("first\r\nsecond\r\n", ReadRaw("lines.txt"));

  ASSERT_TRUE(text.Open(PathOf("lines.txt").c_str(), PFile::ReadOnly));
  std::string line;
  std::getline(text, line);
  EXPECT_EQ("first", line);
  std::getline(text, line);
  EXPECT_EQ("second", line);
  // After the second line there is nothing left, so getline fails and eof is set.
  EXPECT_FALSE(std::getline(text, line));
  EXPECT_TRUE(text.eof());

  // Opening again clears the stream's state.
  ASSERT_TRUE(text.Open(PFile::ReadOnly));
  EXPECT_TRUE(text.good());
}

TEST_F(FileTest, DestructorClosesAndWritesPendingOutput)
{
  {
    PTextFile text;
    ASSERT_TRUE(text.Open(PathOf("pending").c_str(), PFile::WriteOnly));
    // Nothing is flushed here. The destructor closes the file and writes the buffered text.
    text << "kept";
  }
  EXPECT_EQ("kept", ReadRaw("pending"));
}

TEST_F(FileTest, ForcedRemovalOfReadOnlyFiles)
{
  WriteRaw("ro", "x");
  // Making the file read-only causes a plain Remove to fail. Passing true forces removal, and
  // removing a file that is already gone fails.
  ASSERT_EQ(0, _chmod(PathOf("ro").c_str(), _S_IREAD));
  EXPECT_FALSE(PFile::Remove(PathOf("ro").c_str()));
  EXPECT_TRUE(Exists("ro"));
  EXPECT_TRUE(PFile::Remove(PString(PathOf("ro").c_str()), true));
  EXPECT_FALSE(Exists("ro"));
  EXPECT_FALSE(PFile::Remove(PFilePath(PathOf("ro").c_str())));
}

TEST_F(FileTest, MemberRemoveClosesFirst)
{
  PFile file;
  ASSERT_TRUE(file.Open(PathOf("member").c_str(), PFile::WriteOnly));
  // Remove on an open file closes it first. A second Remove finds no file and reports ErrNotFound.
  EXPECT_TRUE(file.Remove());
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(Exists("member"));
  EXPECT_FALSE(file.Remove());
  EXPECT_EQ(PChannel::ErrNotFound, file.GetErrorCode(PChannel::GeneralGroup));
}

TEST_F(FileTest, ExistsAndInfo)
{
  WriteRaw("info.txt", "12345");
  EXPECT_TRUE(PFile::Exists(PathOf("info.txt").c_str()));
  EXPECT_FALSE(PFile::Exists(PathOf("none").c_str()));

  PFileInfo info;
  ASSERT_TRUE(PFile::GetInfo(PathOf("info.txt").c_str(), info));
  EXPECT_EQ(PFileInfo::TypeRegular, info.type);
  EXPECT_EQ(5, info.size);
  EXPECT_FALSE(info.hidden);
  EXPECT_NE(0, info.permissions & PFileInfo::PermUserRead);
  EXPECT_NE(0, info.permissions & PFileInfo::PermUserWrite);
  const PTime now;
  // The modification time must fall within 600 seconds of the current time.
  EXPECT_LT((now - info.modified).GetSeconds(), 600);

  // The trailing separator is dropped, so the directory itself is found.
  ASSERT_TRUE(PFile::GetInfo((dir + "\\").c_str(), info));  // the separator is dropped
  EXPECT_EQ(PFileInfo::TypeDirectory, info.type);

  ASSERT_TRUE(SetFileAttributesA(PathOf("info.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(PFile::GetInfo(PathOf("info.txt").c_str(), info));
  EXPECT_TRUE(info.hidden);

  EXPECT_FALSE(PFile::GetInfo(PathOf("none").c_str(), info));
  EXPECT_FALSE(PFile::GetInfo(PFilePath(), info));
  // A missing file yields -1 permissions, and an empty path has no info.
  EXPECT_EQ(-1, PFile::AccessPermissions(PathOf("none").c_str()));
}
