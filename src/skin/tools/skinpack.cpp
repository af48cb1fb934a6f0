// The skin packer: turns a skin source folder (skin.txt and its BMP/TGA
// images) into a packed skin file, and a packed skin back into sources.
//   skinpack pack SOURCE-FOLDER OUTPUT.smf
//   skinpack unpack INPUT.smf OUTPUT-FOLDER
#include "skin/data/skin_data_man.h"
#include "skin/tools/skin_text.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

int Usage()
{
  fprintf(stderr, "usage: skinpack pack SOURCE-FOLDER OUTPUT.smf\n"
                  "       skinpack unpack INPUT.smf OUTPUT-FOLDER\n");
  return 2;
}

const char * LoadErrorText(int code)
{
  switch (code) {
    case CSkinDataMan::ErrorFile: return "cannot be read";
    case CSkinDataMan::ErrorUnpack: return "does not unpack";
    case CSkinDataMan::ErrorHeader: return "is shorter than a skin header";
    case CSkinDataMan::ErrorFormat: return "is not a skin of format 1.0 to 1.18";
    case CSkinDataMan::ErrorRecord: return "holds a record that runs past its end or lies about a size";
    default: return "cannot be loaded";
  }
}

} // namespace

int main(int argc, char ** argv)
{
  if (argc != 4)
    return Usage();
  std::string command = argv[1];
  CSkinDataMan skin;
  std::string error;
  if (command == "pack") {
    if (!SkinReadText(skin, argv[2], error)) {
      fprintf(stderr, "skinpack: %s/%s: %s\n", argv[2], SkinTextFileName, error.c_str());
      return 1;
    }
    if (!skin.SaveToFile(argv[3])) {
      fprintf(stderr, "skinpack: cannot write %s\n", argv[3]);
      return 1;
    }
    return 0;
  }
  if (command == "unpack") {
    if (!skin.LoadFromFile(argv[2])) {
      fprintf(stderr, "skinpack: %s %s\n", argv[2], LoadErrorText(skin.GetError()));
      return 1;
    }
    mkdir(argv[3], 0777);
    if (!SkinWriteText(skin, argv[3], error)) {
      fprintf(stderr, "skinpack: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  return Usage();
}
