// Tables of the named copies of one routine, run in every slot the host
// executes and held to one expected answer:
//
//   ExpectEveryCopy({ SIMD_COPIES(G723RemoveDcCore) }, expected,
//                   [&](auto core) { ...call core...; return outputs; });
//
// The answer is any value with operator== (a vector of the outputs, say); a
// mismatch names the copy.
#pragma once

#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace engine_test {

template <class Fn>
struct NamedCopy
{
  int slot;
  const char * name;
  Fn fn;
};

#define NAMED_COPY(slot, fn) engine_test::NamedCopy<decltype(&fn)>{ slot, #fn, fn }
#define SIMD_COPIES(f) \
  NAMED_COPY(1, f##_Sse2), NAMED_COPY(2, f##_Sse3), NAMED_COPY(3, f##_Ssse3), NAMED_COPY(4, f##_Sse41), \
    NAMED_COPY(5, f##_Avx)
#define ALL_COPIES(f) NAMED_COPY(0, f##_Generic), SIMD_COPIES(f)
#define UPPER_COPIES(f) NAMED_COPY(3, f##_Ssse3), NAMED_COPY(4, f##_Sse41), NAMED_COPY(5, f##_Avx)

template <class Fn, class Answer, class Run>
void ExpectEveryCopy(std::initializer_list<NamedCopy<Fn>> copies, const Answer & expected, Run run)
{
  for (const NamedCopy<Fn> & copy : copies) {
    if (!HostRunsSlot(copy.slot))
      continue;
    SCOPED_TRACE(copy.name);
    EXPECT_TRUE(run(copy.fn) == expected) << copy.name << " differs";
  }
}

} // namespace engine_test
