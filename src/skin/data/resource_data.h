// Skin objects that serve the whole skin: the application object, the
// images every picture is cut from, named sounds, image lists and the table
// of replacement system colours.
#pragma once

#include "skin/data/skin_data.h"
#include "skin/image/dib_image.h"

class CApplicationSkinData : public CSkinData
{
  public:
    CApplicationSkinData();
    void Describe(SkinFields & fields) override;

    // colour 3 is the skin's transparent key colour.
    char author[SkinTextSize];
    char description[SkinTextSize];
    char skinName[SkinTextSize];
    uint32_t regionFlag;      // non-zero cuts regions out of pictures by the key colour
    char email[SkinTextSize];
    char webAddress[SkinTextSize];
};

class CImageSkinData : public CSkinData
{
  public:
    CImageSkinData();
    ~CImageSkinData() override;
    void Describe(SkinFields & fields) override;

    CDibImage image;
    HBITMAP bitmap;
};

class CVoiceSkinData : public CSkinData
{
  public:
    CVoiceSkinData() : CSkinData(SkinKindVoice) { }
};

class CImageListSkinData : public CSkinData
{
  public:
    CImageListSkinData();
    void Describe(SkinFields & fields) override;

    int32_t imageWidth;
    int32_t imageHeight;
    int32_t initialCount;
    int32_t growthCount;
    SkinImagePart strip;
};

class CSkinSysColorTable : public CSkinData
{
  public:
    enum { Entries = 100, SystemColors = 31 };

    CSkinSysColorTable();
    ~CSkinSysColorTable() override;

    void FreeResources() override;
    void CreateResources() override;
    void Describe(SkinFields & fields) override;

    // The entry and brush standing for a system colour index; index 0's for
    // indices beyond the system colours.
    COLORREF GetColor(int index) const;
    HBRUSH GetBrush(int index) const;

    COLORREF colors[Entries];

  private:
    HBRUSH brushes[SystemColors];
};
