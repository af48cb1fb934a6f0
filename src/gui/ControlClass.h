// The window class of the GUI's own small controls: redrawn whole on every
// size change, double-clicks reported, arrow cursor, button-face
// background, the default window procedure (the layer stands in front).
#pragma once

// Registers the class for the module unless it exists; throws
// CResourceException when it cannot be registered.
void RegisterControlClass(const wchar_t * className);
