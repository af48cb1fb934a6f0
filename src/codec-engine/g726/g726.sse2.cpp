// The SIMD slots' copies of the G.726 coder and its helpers: scalar code that
// needs nothing above SSE2, each copy bound to its own slot's clear, fill and
// G.711 copies.
#include "codec-engine/g726/g726.h"
#include "codec-engine/g726/g726_tables.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/vector/memory/memory_cores.h"

extern "C" {
#include "codec-engine/g726/g726_body.inc"

G726_MU_LAW_COPY(Sse2)
G726_MU_LAW_COPY(Ssse3)
G726_MU_LAW_COPY(Sse41)
G726_CODER_COPIES(Sse2, Sse2)
G726_CODER_COPIES(Sse3, Sse2)
G726_CODER_COPIES(Ssse3, Ssse3)
G726_CODER_COPIES(Sse41, Sse41)
G726_CODER_COPIES(Avx, Sse41)
}
