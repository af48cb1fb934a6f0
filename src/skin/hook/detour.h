// In-place redirection: the first instructions of a system function move
// into a trampoline (followed by a jump back to the rest of the function)
// and a jump to the replacement takes their place.
//
// A trampoline is 32 bytes of writable code that starts out as two no-ops,
// a call to a getter answering the function's imported address, a jump to
// that address and a return; redirected, it holds the moved instructions,
// the jump back, and in its last byte how many bytes moved.
#pragma once

// Redirects the trampoline's function to the replacement; 1 on success, 0
// when refused with nothing changed (the trampoline was used already, the
// function ends too early, its first instructions cannot be decoded or
// moved, more than 26 bytes would move, or the code cannot be written).
int SkinDetourFunction(void * trampoline, void * replacement);
// Puts the moved instructions back; 1 on success, else 0 with the last
// error ERROR_INVALID_HANDLE (no moved length or jump back in the
// trampoline), ERROR_INVALID_BLOCK (the function no longer starts with a
// jump), ERROR_INVALID_ACCESS (it jumps elsewhere than to the replacement)
// or ERROR_INVALID_DATA (the instructions do not fit back).
int SkinRemoveDetour(void * trampoline, void * replacement);

// The size of a trampoline, and where it keeps the moved length.
const int SkinTrampolineSize = 32;
const int SkinTrampolineLengthByte = 31;
