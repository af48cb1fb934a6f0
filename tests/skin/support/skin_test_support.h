// Helpers of the skin tests: work folders, files, and commands run by the
// build machine's own shell (the skin packer, ImageMagick), which a test
// under Wine reaches through the Z: drive.
#pragma once

#include "skin/image/dib_image.h"

#include <cstdint>
#include <string>
#include <vector>

// A fresh, empty folder for one test; a host (Unix) path.
std::string MakeWorkFolder(const std::string & name);
// The Windows form of a host path.
std::string WindowsPath(const std::string & hostPath);

// Runs shell commands on the host; their exit status, and their output.
int RunOnHost(const std::string & commands, std::string * output = nullptr);
std::string Quoted(const std::string & hostPath);

// Encodes an image with the codec of the type into a host file.
bool WriteEncoded(CDibImage & image, uint32_t type, const std::string & hostPath);

bool ReadHostFile(const std::string & hostPath, std::vector<uint8_t> & bytes);
bool WriteHostFile(const std::string & hostPath, const void * bytes, size_t size);

// ImageMagick as a black box.
const char * const ImageConvert = "/usr/bin/convert";
const char * const ImageCompare = "/usr/bin/compare";
// The number of pixels in which two images differ ("compare -metric AE"),
// or -1 when compare fails.
long ComparePixels(const std::string & first, const std::string & second, const char * fuzz = nullptr);

// A picture as 24-bit RGB rows from the top, for comparisons: written as a
// binary PPM that every tool reads.
struct RgbPicture
{
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};
RgbPicture PictureOf(const CDibImage & image);
bool WritePpm(const std::string & hostPath, const RgbPicture & picture);
bool ReadPpm(const std::string & hostPath, RgbPicture & picture);
