// A static text shown as a web link: underlined in its own font, blue,
// red under the mouse, dark blue once visited (on skinned windows too), with
// the hand cursor; a click opens its address with the shell.
#pragma once

#include "winframe/controls.h"

#include <string>

class CHyperLink : public CStatic
{
  public:
    static constexpr COLORREF HoverColour = RGB(255, 0, 0);
    static constexpr COLORREF LinkColour = RGB(0, 0, 255);
    static constexpr COLORREF VisitedColour = RGB(5, 34, 143);
    // Sent to the parent instead of opening the address when the parent
    // asked for click reports: the control's identifier in WPARAM.
    static constexpr UINT ClickReport = WM_USER + 101;

    CHyperLink() = default;

    // The address a click opens; the control's text while empty.
    void SetUrl(const std::wstring & url) { m_url = url; }
    void SetNotifyParent(bool notify) { notifyParent = notify; }

    // Opens the address (the control's text when empty). An address with
    // an http or https scheme (any case) opens as it is, one without a
    // scheme with "http://" before it; any other scheme is refused. True
    // when the shell reported success.
    bool OpenUrl(const std::wstring & address);

    bool IsHovered() const { return hovered; }
    bool IsVisited() const { return visited; }
    COLORREF TextColour() const;

    bool PreTranslateMessage(MSG * msg) override;

  protected:
    void PreSubclassWindow() override;
    void OnMouseMove(UINT flags, CPoint point);
    BOOL OnSetCursor(CWnd * window, UINT hitTest, UINT message);
    void OnClicked();
    void OnPaint();
    HBRUSH CtlColor(CDC * dc, UINT controlKind);
    DECLARE_MESSAGE_MAP()

  private:
    void Redraw();

    bool notifyParent = false;
    HCURSOR cursor = nullptr;
    bool hovered = false;
    bool visited = false;
    CFont underlinedFont;
    CToolTipCtrl toolTip;
    std::wstring m_url;
};

// The address the link hands to the shell for a text: "http://" put before
// a text without a scheme, any other text unchanged (the shell refuses all
// but http and https).
std::wstring LinkAddressOf(const std::wstring & text);
