// The text form of a skin: a folder holding "skin.txt", which describes the
// header, every object with its fields and children, the images and the
// sounds, and one BMP or TGA file per image. Written from a loaded skin and
// read back into one, so that the packer can turn sources into a packed
// skin and a packed skin back into sources; the round trip is exact.
#pragma once

#include <string>

class CSkinDataMan;

// The description file inside a skin source folder.
extern const char SkinTextFileName[];  // "skin.txt"

// Writes the skin's text form into the folder (which must exist).
bool SkinWriteText(CSkinDataMan & skin, const std::string & folder, std::string & error);
// Reads a skin from the text form in the folder into an empty manager.
bool SkinReadText(CSkinDataMan & skin, const std::string & folder, std::string & error);
