// Writes the animation tests' resource clip: make_avi_clip FILE.
#include "avi_clip.h"

#include <cstdio>

int main(int argc, char ** argv)
{
  if (argc != 2)
    return 2;
  std::vector<uint8_t> clip = avi_clip::Make(40, 30, 6, 10);
  FILE * file = std::fopen(argv[1], "wb");
  if (file == nullptr)
    return 1;
  bool written = std::fwrite(clip.data(), 1, clip.size(), file) == clip.size();
  return std::fclose(file) == 0 && written ? 0 : 1;
}
