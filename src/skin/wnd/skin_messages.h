// Private window messages of the skin engine.
#pragma once

enum SkinMessage : unsigned
{
  SkinMsgSkinChanged = 3024,        // default notification after a skin change
  SkinMsgAreaMouseMove = 3025,      // wParam area id, lParam point in the area
  SkinMsgAreaLButtonDown = 3026,
  SkinMsgAreaRButtonDown = 3027,
  SkinMsgAreaLButtonUp = 3028,
  SkinMsgAreaRButtonUp = 3029,
  SkinMsgAreaLButtonDblClk = 3030,
  SkinMsgCaptionButtonLeave = 3031, // wParam area id
  SkinMsgAreaTooltipText = 3032,    // wParam area id, lParam NMTTDISPINFOW *
  SkinMsgShapeBufferPaint = 3033,   // wParam buffer DC, lParam client RECT *
  SkinMsgMenuOutsideLButton = 6024, // a menu bar's drop-down closed by a left press outside; lParam screen point
  SkinMsgMenuOutsideRButton = 6025, // the same for the right button
  SkinMsgMenuOutsideMove = 6026,    // the mouse moved outside a menu bar's drop-down; lParam screen point
  SkinMsgMenuClosed = 6027,         // a skinned popup menu has closed
  SkinMsgMdiChildDestroyed = 6028,  // to an MDI client: lParam RECT * where the child was
  SkinMsgInstallScrollBars = 6029,  // a scroll-area control installs its skinned scroll bars
  SkinMsgControlSkinUpdate = 6030,  // a control applies its skin object to the common control
  SkinMsgProgressTakeOver = 6031,   // a progress bar takes its values over from the common control
  SkinMsgControlDestroyed = 6035,   // wParam the control's window
  SkinMsgCloseSubMenu = 6032,       // to a popup menu: close your open sub-menu
  SkinMsgMenuItemChosen = 6033,     // to a popup menu: wParam the command chosen here or below
  SkinMsgMenuKey = 6036,            // wParam virtual key or -1 (Alt alone), lParam key data
  SkinMsgChildBackground = 6037,    // wParam DC, lParam the control's window
  SkinMsgSaveFont = 6038,           // a control stores its present font before a new one
  SkinMsgSavedStyle = 6041,         // to a skinned MDI child frame: its style before skinning
  SkinMsgScrollResync = 6042,       // a scroll-area control brings its skinned bars in line
  SkinMsgDialogRelayout = 6043,
  SkinMsgPreSkinQuery = 33768       // to the parent: wParam control id, lParam control; non-zero leaves it unskinned
};
