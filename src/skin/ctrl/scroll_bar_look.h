// The pictures of one scroll-bar look, shared by the scroll-bar control and
// the skinned scroll bars of windows.
#pragma once

#include "skin/data/list_data.h"

struct SkinScrollPieces
{
  SkinImagePart firstArrow;
  SkinImagePart secondArrow;
  SkinImageFrame track;   // the track picture framed at the thumb insets
  SkinImageFrame thumb;
};

// The look's track picture as a framed image whose margins are its insets.
SkinImageFrame SkinScrollTrackFrame(const SkinScrollBarState & state);
SkinScrollPieces SkinScrollPiecesOf(const SkinScrollBarState & state);
