// Measures and moves the 32-bit x86 instructions at the start of a function:
// one instruction is decoded from an opcode table, copied to a new place
// with its relative branch re-aimed at the same target, and its branch
// target reported.
#pragma once

#include <cstdint>

// The target reported for branches whose destination is known only when
// they run (far transfers, returns, interrupts, indirect calls and jumps).
extern const void * const SkinDynamicTarget;

class SkinInstructionCopier
{
  public:
    // targetOut (may be null) receives the branch target of each decoded
    // instruction: null for one that does not branch.
    explicit SkinInstructionCopier(const void ** targetOut);

    SkinInstructionCopier(const SkinInstructionCopier &) = delete;
    SkinInstructionCopier & operator=(const SkinInstructionCopier &) = delete;

    // Decodes the instruction at the source and copies it to the destination
    // (to a scratch buffer when null); the next instruction's address.
    const uint8_t * Copy(uint8_t * destination, const uint8_t * source);

    // How many bytes widening the relative displacement to 32 bits would
    // take (3 for 8 bits, 2 for 16, 0 for 32 or none), negative when the
    // instruction has no wider form.
    int GetWideningNeed() const { return extra; }
    // False when the opcode is not one the tables know: it was measured as
    // one byte and not copied.
    bool IsDecoded() const { return decoded; }
    // False when the moved relative displacement did not fit its width.
    bool DisplacementFits() const { return fits; }

    struct Opcode;

  private:
    const uint8_t * Decode(const Opcode * table, uint8_t * destination, const uint8_t * source);
    const uint8_t * CopyFixed(const Opcode & entry, int length32, int length16, int modrm, uint8_t * destination,
                              const uint8_t * source);
    void Report(const void * target);

    bool operand16;
    bool address16;
    const void ** target;
    const void * ownTarget;
    int extra;
    bool decoded;
    bool fits;
    uint8_t scratch[64];
};

// One instruction: copied to the destination (measured only when null);
// the next instruction's address, or null (ERROR_INVALID_DATA) without a
// source.
const void * SkinCopyInstruction(void * destination, const void * source, const void ** target);
