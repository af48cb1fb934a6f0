/*
 * Turns one scroll-bar look into the pieces the painters draw, reframing the track picture so that
 * its margins are the look's thumb insets.
 */
#include "skin/ctrl/scroll_bar_look.h"

#include <cstring>

SkinImageFrame SkinScrollTrackFrame(const SkinScrollBarState & state)
{
  SkinImageFrame frame = {};
  memcpy(frame.name, state.track.name, sizeof state.track.name);
  frame.source = state.track.source;
  // The insets are read as left, top, right, bottom.
  frame.margins = RECT{ state.thumbInsets[0], state.thumbInsets[1], state.thumbInsets[2], state.thumbInsets[3] };
  // A stretched track stretches every piece; any other mode tiles them.
  frame.edgeMode = state.track.mode == SkinImagePart::Stretched ? 1 : 0;
  return frame;
}

SkinScrollPieces SkinScrollPiecesOf(const SkinScrollBarState & state)
{
  return SkinScrollPieces{ state.firstArrow, state.secondArrow, SkinScrollTrackFrame(state), state.thumb };
}
