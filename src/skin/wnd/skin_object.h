// The run-time objects drawn from skin objects: skinned windows, controls
// and the areas of a window's frame.
#pragma once

#include "pbase/core/platform.h"

#include <cstdint>
#include <string>

class CSkinData;

class CSkinObject
{
  public:
    CSkinObject();
    virtual ~CSkinObject();

    CSkinObject(const CSkinObject &) = delete;
    CSkinObject & operator=(const CSkinObject &) = delete;

    virtual void Paint(HDC dc) = 0;
    // Stores the new skin object (owned by its skin); the previous one.
    virtual CSkinData * SetSkinData(CSkinData * data);
    virtual std::wstring GetTooltipText();
    virtual void SetTooltipText(const wchar_t * text);
    // The object that styles this object's tooltip.
    virtual CSkinData * GetTooltipSkinData();
    virtual void HideTooltip();
    virtual void ShowTooltip();

    CSkinData * GetSkinData() const { return skinData; }
    // The skin object's name, or null.
    const char * GetSkinName() const;
    // The skin object's kind, or 0.
    uint32_t GetSkinKind() const;

  protected:
    std::wstring tooltipText;
    CSkinData * skinData;
};
