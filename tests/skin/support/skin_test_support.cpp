/*
 * Implements the test helpers that reach the host from under Wine. Host paths become Windows paths
 * on the Z: drive; files are read and written through those paths, and shell commands run through
 * RunHostCommand inside SKIN_TEST_WORK. Images are compared by running ImageMagick's convert and
 * compare and parsing the count compare prints. CDibImage pixels are turned into top-down RGB
 * pictures that are written and read as binary PPM.
 */
#include "skin/support/skin_test_support.h"

#include "common/host_command.h"
#include "common/test_paths.h"

#include "pbase/core/platform.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Shared by every MakeWorkFolder call in the process; together with the process id it gives each
// folder a distinct name.
int counter = 0;

} // namespace

std::string WindowsPath(const std::string & hostPath)
{
  // Only absolute host paths map correctly, for example "/tmp/a" becomes "Z:/tmp/a".
  return "Z:" + hostPath;
}

std::string Quoted(const std::string & hostPath)
{
  return "'" + hostPath + "'";
}

std::string MakeWorkFolder(const std::string & name)
{
  // For example, process 42 on its second call with "animation" gets SKIN_TEST_WORK +
  // "/42-2-animation".
  std::string folder = std::string(SKIN_TEST_WORK) + "/" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(++counter) + "-" + name;
  // Removing first empties a folder left over from an earlier run with the same name.
  std::string command = "rm -rf " + Quoted(folder) + " && mkdir -p " + Quoted(folder);
  // The folder of the commands themselves must exist first.
  CreateDirectoryA(WindowsPath(SKIN_TEST_WORK).c_str(), nullptr);
  // The exit status is not checked here.
  RunOnHost(command);
  return folder;
}

int RunOnHost(const std::string & commands, std::string * output)
{
  CreateDirectoryA(WindowsPath(SKIN_TEST_WORK).c_str(), nullptr);
  // The work folder is passed as the folder the commands run in, which is why it is created just
  // before.
  return RunHostCommand(commands, WindowsPath(SKIN_TEST_WORK), 120000, output);
}

bool WriteEncoded(CDibImage & image, uint32_t type, const std::string & hostPath)
{
  void * buffer = nullptr;
  int32_t size = 0;
  // EncodeToMemory allocates the buffer, and it is released with free whether or not the write
  // succeeds.
  if (!image.EncodeToMemory(buffer, size, type))
    return false;
  bool written = WriteHostFile(hostPath, buffer, size_t(size));
  free(buffer);
  return written;
}

bool ReadHostFile(const std::string & hostPath, std::vector<uint8_t> & bytes)
{
  std::ifstream file(WindowsPath(hostPath), std::ios::binary);
  if (!file)
    return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

bool WriteHostFile(const std::string & hostPath, const void * bytes, size_t size)
{
  std::ofstream file(WindowsPath(hostPath), std::ios::binary);
  file.write(static_cast<const char *>(bytes), std::streamsize(size));
  // The stream is false if the file could not be opened or the write failed.
  return bool(file);
}

long ComparePixels(const std::string & first, const std::string & second, const char * fuzz)
{
  // ImageMagick keeps the row order of a TGA file as an orientation tag:
  // both sides are turned upright before their pixels are compared.
  std::string options = fuzz != nullptr ? std::string(" -fuzz ") + fuzz : std::string();
  // The intermediate PPM files are written beside the inputs and are left there.
  std::string upright1 = first + ".upright.ppm", upright2 = second + ".upright.ppm";
  std::string output;
  // compare writes its metric to the error stream, so 2>&1 brings the count into the captured
  // output.
  RunOnHost(std::string(ImageConvert) + " " + Quoted(first) + " -auto-orient -depth 8 " + Quoted(upright1) + " && " +
            ImageConvert + " " + Quoted(second) + " -auto-orient -depth 8 " + Quoted(upright2) + " && " + ImageCompare +
            options + " -metric AE " + Quoted(upright1) + " " + Quoted(upright2) + " null: 2>&1", &output);
  char * end = nullptr;
  double value = strtod(output.c_str(), &end);
  // If the output does not begin with a number, because a conversion or the comparison failed, the
  // result is -1. Otherwise, for example, "37" gives 37.
  return end == output.c_str() ? -1 : long(value);
}

RgbPicture PictureOf(const CDibImage & image)
{
  RgbPicture picture;
  picture.width = int(image.GetWidth());
  picture.height = int(image.GetHeight());
  // The loop walks y down from height-1, so the picture's rows run from the top as RgbPicture
  // requires.
  for (int y = picture.height - 1; y >= 0; --y) {
    for (int x = 0; x < picture.width; ++x) {
      RGBQUAD color = image.GetPixelColor(x, y);
      picture.rgb.push_back(color.rgbRed);
      picture.rgb.push_back(color.rgbGreen);
      picture.rgb.push_back(color.rgbBlue);
    }
  }
  return picture;
}

bool WritePpm(const std::string & hostPath, const RgbPicture & picture)
{
  std::string data = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
  data.append(picture.rgb.begin(), picture.rgb.end());
  return WriteHostFile(hostPath, data.data(), data.size());
}

bool ReadPpm(const std::string & hostPath, RgbPicture & picture)
{
  std::vector<uint8_t> bytes;
  if (!ReadHostFile(hostPath, bytes))
    return false;
  std::string text(bytes.begin(), bytes.end());
  std::istringstream in(text);
  std::string magic;
  int maximum = 0;
  in >> magic >> picture.width >> picture.height >> maximum;
  if (magic != "P6" || maximum != 255 || !in)
    return false;
  // A single whitespace byte separates the 255 from the binary pixels; tellg points at it, so one
  // is added.
  size_t offset = size_t(in.tellg()) + 1;
  picture.rgb.assign(bytes.begin() + long(offset), bytes.end());
  // A picture is accepted only when exactly width × height × 3 bytes follow, for example 24 bytes
  // for a 4 × 2 image.
  return picture.rgb.size() == size_t(picture.width) * size_t(picture.height) * 3;
}
