// The namespace of one processor level's code.
#pragma once

// The build names the level of every engine source (ENGINE_LEVEL: generic,
// sse2, sse3, ssse3, sse41, or base for the default level), and C++ code of
// that level lives in namespace engine::ENGINE_LEVEL. Inline functions and
// templates built with different instruction sets must never share a name:
// the linker keeps one copy for every caller, and an SSE4.1 copy could end up
// running on an SSE2 processor. Named copies (CopyF32_Sse2) have C linkage
// and names of their own, so they stay outside.
#ifndef ENGINE_LEVEL
#define ENGINE_LEVEL base
#endif
