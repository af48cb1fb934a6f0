// Drawing helpers of the skin engine, and the GDI resources skin data builds.
#pragma once

#include "skin/data/skin_format.h"

// True when a part (or the leading part of a framed image) shows no picture:
// an empty source rectangle or an empty name.
bool SkinImagePartIsEmpty(const SkinImagePart & part);
bool SkinImagePartIsEmpty(const SkinImageFrame & frame);

// The region of a bitmap's pixels whose colour differs from the key colour
// (8, 16, 24 and 32 bits per pixel); owned by the caller.
HRGN SkinCreateRegionFromBitmap(HBITMAP bitmap, COLORREF key);
