// Denormal floats cost the processor a microcode assist of a hundred cycles
// or more on every operation that reads or makes one, and silence makes
// them: a filter's memory fed with zeros decays through the denormal range
// (a muted microphone slowed the G.729 encoder tenfold). While a
// DenormalsFlushed lives, the SSE unit flushes denormal results to zero and,
// on a processor that can, reads denormal operands as zero; the caller's
// MXCSR comes back when it ends. In slot 0, which may run without SSE, the
// unit is left alone.
#pragma once

#include <stdint.h>

namespace engine {

class DenormalsFlushed
{
public:
  DenormalsFlushed();
  ~DenormalsFlushed();
  DenormalsFlushed(const DenormalsFlushed &) = delete;
  DenormalsFlushed & operator=(const DenormalsFlushed &) = delete;

private:
  bool set_;
  uint32_t caller_;
};

} // namespace engine
