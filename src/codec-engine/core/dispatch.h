// The processor-copy index and the machinery that builds the dispatched
// entries of the codec engine from a family list.
#pragma once

#include <stdint.h>

// CpuSlot says which copy of every dispatched primitive runs:
//   0 generic, 1 SSE2, 2 SSE3, 3 SSSE3, 4 SSE4.1, 5 AVX-enabled processors
//   (code at the SSE4.1 level).
// It starts at 0 and is written only by SelectCpuSlot and SetCpuSlotByCode,
// each time with one aligned 32-bit store of a valid index; every entry reads
// it again on every call.
enum
{
  CpuSlotGeneric = 0,
  CpuSlotSse2 = 1,
  CpuSlotSse3 = 2,
  CpuSlotSsse3 = 3,
  CpuSlotSse41 = 4,
  CpuSlotAvx = 5,
  CpuSlotCount = 6
};

#ifdef __cplusplus
extern "C" {
#endif

extern int32_t CpuSlot;

#ifdef __cplusplus
}

// The copies behind one dispatched family, entry i serving CpuSlot i; several
// entries may name one copy. Tables are constant data.
template <class Signature>
using CpuDispatchTable = Signature * const[CpuSlotCount];

inline int32_t ReadCpuSlot()
{
  return __atomic_load_n(&CpuSlot, __ATOMIC_RELAXED);
}
#endif

// ---------------------------------------------------------------------------
// Family lists. A family group keeps its families in a list file (name.def),
// one row each, which its header expands into declarations and one source of
// the group (the default level) into entries, tables and named copies:
//
//   ENGINE_FAMILY(CopyF32, int32_t, (const float * src, float * dst, int32_t len),
//                 (src, dst, len),
//                 (Generic, Generic), (Sse2, Sse2), (Sse3, Sse3),
//                 (Ssse3, Ssse3), (Sse41, Ssse3), (Avx, Ssse3))
//
// After the name, result, parameters and arguments come six (Name, Code)
// pairs, one per CpuSlot: the copy CopyF32_<Name> serves the slot, and its
// code is CopyF32_<Code>. When the two differ, CopyF32_<Name> is a forwarder
// to CopyF32_<Code> and the table jumps straight to the code: a shared copy
// exists once, under every name the copies go by. A slot that the family's
// own copies share under one name repeats that pair, e.g. (Sse2, Sse2) for
// slot 2.
//
// ENGINE_FAMILY rows get an entry, the dispatched function itself, which
// loads CpuSlot once and jumps through <Family>_Table. ENGINE_KERNEL rows
// (inner routines that are called per level, never through an entry) get
// only their declarations and forwarders; a slot without a copy of its own is
// (None, None).
//
// Every name is declared with C linkage, so generic C code and C++ level code
// call the same copies.
// ---------------------------------------------------------------------------

#define ENGINE_CAT(a, b) ENGINE_CAT_(a, b)
#define ENGINE_CAT_(a, b) a##b
#define ENGINE_SECOND(...) ENGINE_SECOND_(__VA_ARGS__, 0, 0)
#define ENGINE_SECOND_(a, b, ...) b

#define ENGINE_PAIR_NAME(pair) ENGINE_PAIR_NAME_ pair
#define ENGINE_PAIR_NAME_(name, code) name
#define ENGINE_PAIR_CODE(pair) ENGINE_PAIR_CODE_ pair
#define ENGINE_PAIR_CODE_(name, code) code
#define ENGINE_COPY_NAME(family, suffix) ENGINE_CAT(ENGINE_CAT(family, _), suffix)

// 1 when the two copy suffixes are one, else 0.
#define ENGINE_SAME_None_None ~, 1
#define ENGINE_SAME_Generic_Generic ~, 1
#define ENGINE_SAME_Sse2_Sse2 ~, 1
#define ENGINE_SAME_Sse3_Sse3 ~, 1
#define ENGINE_SAME_Ssse3_Ssse3 ~, 1
#define ENGINE_SAME_Sse41_Sse41 ~, 1
#define ENGINE_SAME_Avx_Avx ~, 1
#define ENGINE_IS_SAME(a, b) ENGINE_SECOND(ENGINE_CAT(ENGINE_CAT(ENGINE_SAME_, a), ENGINE_CAT(_, b)))
#define ENGINE_IS_NONE(a) ENGINE_IS_SAME(a, None)

#define ENGINE_IF(bit) ENGINE_CAT(ENGINE_IF_, bit)
#define ENGINE_IF_0(...)
#define ENGINE_IF_1(...) __VA_ARGS__
#define ENGINE_NOT(bit) ENGINE_CAT(ENGINE_NOT_, bit)
#define ENGINE_NOT_0 1
#define ENGINE_NOT_1 0

#ifdef __cplusplus
#define ENGINE_EXTERN_C_BEGIN extern "C" {
#define ENGINE_EXTERN_C_END }
#define ENGINE_DECLARE_TABLE(family, result, params) \
  extern const CpuDispatchTable<result params> family##_Table;
#else
#define ENGINE_EXTERN_C_BEGIN
#define ENGINE_EXTERN_C_END
#define ENGINE_DECLARE_TABLE(family, result, params)
#endif

// Declarations, for a group's header.
#define ENGINE_DECLARE_COPY(family, result, params, pair) \
  ENGINE_IF(ENGINE_NOT(ENGINE_IS_NONE(ENGINE_PAIR_NAME(pair))))( \
    result ENGINE_COPY_NAME(family, ENGINE_PAIR_NAME(pair)) params;)

// A kernel's copies are never inlined into their callers: each stays the
// routine its callers and the tests call under its name.
#define ENGINE_DECLARE_KERNEL_COPY(family, result, params, pair) \
  ENGINE_IF(ENGINE_NOT(ENGINE_IS_NONE(ENGINE_PAIR_NAME(pair))))( \
    __attribute__((noinline)) result ENGINE_COPY_NAME(family, ENGINE_PAIR_NAME(pair)) params;)

#define ENGINE_DECLARE_KERNEL(family, result, params, args, s0, s1, s2, s3, s4, s5) \
  ENGINE_DECLARE_KERNEL_COPY(family, result, params, s0) \
  ENGINE_DECLARE_KERNEL_COPY(family, result, params, s1) \
  ENGINE_DECLARE_KERNEL_COPY(family, result, params, s2) \
  ENGINE_DECLARE_KERNEL_COPY(family, result, params, s3) \
  ENGINE_DECLARE_KERNEL_COPY(family, result, params, s4) \
  ENGINE_DECLARE_KERNEL_COPY(family, result, params, s5)

#define ENGINE_DECLARE_FAMILY(family, result, params, args, s0, s1, s2, s3, s4, s5) \
  result family params; \
  ENGINE_DECLARE_KERNEL(family, result, params, args, s0, s1, s2, s3, s4, s5) \
  ENGINE_DECLARE_TABLE(family, result, params)

// Definitions, for the group's entry source (C++ at the default level).
#define ENGINE_DEFINE_FORWARDER(family, result, params, args, pair) \
  ENGINE_IF(ENGINE_NOT(ENGINE_IS_SAME(ENGINE_PAIR_NAME(pair), ENGINE_PAIR_CODE(pair))))( \
    result ENGINE_COPY_NAME(family, ENGINE_PAIR_NAME(pair)) params \
    { \
      return ENGINE_COPY_NAME(family, ENGINE_PAIR_CODE(pair)) args; \
    })

#define ENGINE_DEFINE_KERNEL(family, result, params, args, s0, s1, s2, s3, s4, s5) \
  ENGINE_DEFINE_FORWARDER(family, result, params, args, s0) \
  ENGINE_DEFINE_FORWARDER(family, result, params, args, s1) \
  ENGINE_DEFINE_FORWARDER(family, result, params, args, s2) \
  ENGINE_DEFINE_FORWARDER(family, result, params, args, s3) \
  ENGINE_DEFINE_FORWARDER(family, result, params, args, s4) \
  ENGINE_DEFINE_FORWARDER(family, result, params, args, s5)

#define ENGINE_TABLE_ENTRY(family, pair) &ENGINE_COPY_NAME(family, ENGINE_PAIR_CODE(pair))

#define ENGINE_DEFINE_FAMILY(family, result, params, args, s0, s1, s2, s3, s4, s5) \
  extern const CpuDispatchTable<result params> family##_Table = { \
    ENGINE_TABLE_ENTRY(family, s0), ENGINE_TABLE_ENTRY(family, s1), \
    ENGINE_TABLE_ENTRY(family, s2), ENGINE_TABLE_ENTRY(family, s3), \
    ENGINE_TABLE_ENTRY(family, s4), ENGINE_TABLE_ENTRY(family, s5) }; \
  result family params \
  { \
    return family##_Table[ReadCpuSlot()] args; \
  } \
  ENGINE_DEFINE_KERNEL(family, result, params, args, s0, s1, s2, s3, s4, s5)
