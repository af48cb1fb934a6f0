/*
 * Checks the array classes through what they do: zero-filled construction, buffers adopted in
 * place or copied, reference-counted sharing that splits when a sharer grows or calls MakeUnique,
 * resizing, out-of-range access, ordering, cloning, and the stream operators for printing and
 * reading. InspectableBytes reads the sharing count and ownership flag kept by the base class.
 * BytesOf builds byte arrays from literal lists. Printed formats any object after an optional
 * stream setup.
 */
#include "pbase/core/array.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Exposes the sharing state of a byte array.
class InspectableBytes : public PBYTEArray
{
  public:
    using PBYTEArray::PBYTEArray;
    // Number of arrays sharing this buffer; 1 means the array holds it alone.
    int Sharers() const { return reference->count; }
    // False while the array points into a caller's buffer taken in place, true once it has
    // allocated its own.
    bool OwnsBuffer() const { return allocatedDynamically; }
};

// Each int is cut to a BYTE by the cast, so callers keep values in 0..255 for them to compare as
// written.
PBYTEArray BytesOf(std::initializer_list<int> values)
{
  PBYTEArray bytes(static_cast<PINDEX>(values.size()));
  PINDEX i = 0;
  for (int v : values)
    bytes[i++] = static_cast<BYTE>(v);
  return bytes;
}

// The setup runs before printing so width, fill, precision and flags reach the array's output
// operator; lambdas without captures convert to this pointer.
std::string Printed(const PObject & object, void (*setup)(std::ostream &) = nullptr)
{
  std::ostringstream out;
  if (setup != nullptr)
    setup(out);
  out << object;
  return out.str();
}

} // namespace

TEST(ArrayConstruction, InitialSizeIsZeroFilled)
{
  PIntArray numbers(4);
  ASSERT_EQ(4, numbers.GetSize());
  for (PINDEX i = 0; i < 4; ++i)
    EXPECT_EQ(0, numbers[i]);
  EXPECT_EQ(sizeof(int), static_cast<size_t>(numbers.GetElementSize()));

  PBYTEArray empty;
  EXPECT_TRUE(empty.IsEmpty());
  // An empty array holds no buffer, so its data pointer is null.
  EXPECT_EQ(nullptr, static_cast<const BYTE *>(empty));
}

TEST(ArrayConstruction, CallersBufferInPlaceIsNeverFreed)
{
  BYTE buffer[4] = { 1, 2, 3, 4 };
  {
    // False adopts buffer in place without copying; the copied array below passes true and gets
    // its own copy.
    InspectableBytes inPlace(buffer, 4, false);
    EXPECT_EQ(buffer, static_cast<const BYTE *>(inPlace));
    EXPECT_FALSE(inPlace.OwnsBuffer());

    // Growing copies into an owned buffer (freed by the array).
    ASSERT_TRUE(inPlace.SetSize(6));
    EXPECT_NE(buffer, static_cast<const BYTE *>(inPlace));
    EXPECT_TRUE(inPlace.OwnsBuffer());
    EXPECT_EQ(4, inPlace[3]);
    EXPECT_EQ(0, inPlace[5]);
  }
  // Destroying the array left the caller's buffer unchanged.
  EXPECT_EQ(4, buffer[3]);

  InspectableBytes copied(buffer, 4, true);
  EXPECT_NE(buffer, static_cast<const BYTE *>(copied));
  EXPECT_EQ(BytesOf({ 1, 2, 3, 4 }), copied);
}

TEST(ArraySharing, SameSizeKeepsSharingLargerSizeSplits)
{
  InspectableBytes first(4);
  first[0] = 7;
  InspectableBytes second(first);
  EXPECT_EQ(2, first.Sharers());

  // Setting the current size changes nothing and keeps the sharing.
  ASSERT_TRUE(second.SetSize(4));
  EXPECT_EQ(2, first.Sharers());
  EXPECT_EQ(static_cast<const BYTE *>(first), static_cast<const BYTE *>(second));

  // Growing splits the sharing: second gets the old 4 bytes, 7 at index 0, then zeros, while first
  // keeps its 4-byte buffer.
  ASSERT_TRUE(second.SetSize(8));
  EXPECT_EQ(1, first.Sharers());
  EXPECT_EQ(1, second.Sharers());
  EXPECT_EQ(4, first.GetSize());
  EXPECT_EQ(8, second.GetSize());
  EXPECT_EQ(7, second[0]);
  for (PINDEX i = 4; i < 8; ++i)
    EXPECT_EQ(0, second[i]);
}

TEST(ArraySharing, WritesThroughGetPointerReachEverySharer)
{
  PBYTEArray first(4);
  PBYTEArray second(first);
  // GetPointer alone makes no private copy, so the write shows through first.
  second.GetPointer()[0] = 9;
  EXPECT_EQ(9, first[0]);

  // MakeUnique first gives a private copy to write into.
  EXPECT_FALSE(second.MakeUnique());
  second.GetPointer()[0] = 5;
  EXPECT_EQ(9, first[0]);
  EXPECT_EQ(5, second[0]);
  // Already alone, MakeUnique now returns true; the false above meant a copy had to be made.
  EXPECT_TRUE(second.MakeUnique());
}

TEST(ArraySharing, AssignmentSharesTheBuffer)
{
  PBYTEArray first = BytesOf({ 1, 2 });
  PBYTEArray second(10);
  // Assignment drops second's 10-byte buffer and shares first's instead of copying.
  second = first;
  EXPECT_EQ(2, second.GetSize());
  EXPECT_EQ(static_cast<const BYTE *>(first), static_cast<const BYTE *>(second));
}

TEST(ArraySizing, MinSizeGrowsOnlyAndNegativeMeansZero)
{
  PIntArray numbers(3);
  // SetMinSize never shrinks: 2 leaves the size at 3, while 5 grows it to 5.
  EXPECT_TRUE(numbers.SetMinSize(2));
  EXPECT_EQ(3, numbers.GetSize());
  EXPECT_TRUE(numbers.SetMinSize(5));
  EXPECT_EQ(5, numbers.GetSize());
  // A negative size counts as zero and frees the buffer, hence the null pointer.
  EXPECT_TRUE(numbers.SetSize(-4));
  EXPECT_EQ(0, numbers.GetSize());
  EXPECT_EQ(nullptr, static_cast<const int *>(numbers));
  // GetPointer with an argument grows the array to at least that many elements, here 2.
  EXPECT_NE(nullptr, numbers.GetPointer(2));
  EXPECT_EQ(2, numbers.GetSize());
}

TEST(ArraySizing, ImpossibleSizeFailsAndKeepsContents)
{
  PIntArray numbers(2);
  numbers[1] = 42;
  // PMaxIndex elements cannot be allocated; the failed call keeps both old elements and the 42.
  EXPECT_FALSE(numbers.SetSize(PMaxIndex));
  EXPECT_EQ(2, numbers.GetSize());
  EXPECT_EQ(42, numbers[1]);
  // GetPointer also returns null when it cannot grow that far.
  EXPECT_EQ(nullptr, numbers.GetPointer(PMaxIndex));
}

TEST(ArraySizing, ContentsSurviveEveryResizeOfAnOwnAndASharedBuffer)
{
  // Sizes on both sides of the small-block limit, up and down.
  const PINDEX sizes[] = { 1, 5, 8, 9, 100, 1020, 1030, 3000, 64, 2, 0, 40 };
  InspectableBytes bytes;
  // size holds the previous length, so each step checks that the kept prefix holds i*7 and the new
  // tail is zero.
  PINDEX size = 0;
  for (PINDEX next : sizes) {
    ASSERT_TRUE(bytes.SetSize(next)) << next;
    for (PINDEX i = 0; i < next; ++i)
      ASSERT_EQ(i < size ? static_cast<BYTE>(i * 7) : 0, bytes[i]) << size << " to " << next << " at " << i;
    for (PINDEX i = 0; i < next; ++i)
      bytes[i] = static_cast<BYTE>(i * 7);
    size = next;

    // A sharer's resize leaves this array as it was.
    InspectableBytes sharer(bytes);
    // Growing the sharer splits it off, so bytes is alone again with its size unchanged.
    ASSERT_TRUE(sharer.SetSize(next + 3));
    EXPECT_EQ(1, bytes.Sharers());
    EXPECT_EQ(size, bytes.GetSize());
    for (PINDEX i = 0; i < size; ++i)
      ASSERT_EQ(static_cast<BYTE>(i * 7), sharer[i]);
    sharer[0] = 99;
    // The 99 written into the sharer does not reach bytes, whose element 0 is still 0*7 = 0.
    EXPECT_TRUE(size == 0 || bytes[0] == 0);
  }
}

TEST(ArrayElements, AccessOutsideTheArrayIsHarmless)
{
  PIntArray numbers(2);
  // Reads outside 0..1 give 0, and setting at a negative index fails without resizing.
  EXPECT_EQ(0, numbers.GetAt(-1));
  EXPECT_EQ(0, numbers.GetAt(2));
  EXPECT_FALSE(numbers.SetAt(-1, 5));
  numbers[-3] = 8; // goes nowhere
  EXPECT_EQ(2, numbers.GetSize());

  // SetAt past the end grows the array: index 4 makes the size 5 and zero-fills indexes 2 and 3.
  EXPECT_TRUE(numbers.SetAt(4, 11));
  EXPECT_EQ(5, numbers.GetSize());
  EXPECT_EQ(11, numbers[4]);
  EXPECT_EQ(0, numbers[3]);
}

TEST(ArrayElements, ConcatenateAppendsEvenToItself)
{
  PBYTEArray bytes = BytesOf({ 1, 2 });
  ASSERT_TRUE(bytes.Concatenate(BytesOf({ 3 })));
  // The self-append doubles the array, {1,2,3} becoming {1,2,3,1,2,3}, so the appended part is the
  // contents from before the append.
  ASSERT_TRUE(bytes.Concatenate(bytes));
  EXPECT_EQ(BytesOf({ 1, 2, 3, 1, 2, 3 }), bytes);
}

TEST(ArrayCompare, OrderRules)
{
  BYTE buffer[3] = { 5, 6, 7 };
  PBYTEArray overA(buffer, 3, false), overB(buffer, 2, false);
  // The two compare equal although their sizes are 3 and 2.
  EXPECT_EQ(EqualTo, overA.Compare(overB)); // same buffer pointer

  // A shorter array orders first whatever its contents: {9,9} is less than {0,0,0}.
  EXPECT_EQ(LessThan, BytesOf({ 9, 9 }).Compare(BytesOf({ 0, 0, 0 })));
  // Bytes compare as unsigned values, so 128 is above 127.
  EXPECT_EQ(GreaterThan, BytesOf({ 128 }).Compare(BytesOf({ 127 })));
  EXPECT_EQ(EqualTo, BytesOf({ 1, 2 }).Compare(BytesOf({ 1, 2 })));
  EXPECT_EQ(EqualTo, PBYTEArray().Compare(PBYTEArray()));

  // Wider elements order after narrower ones whatever their count.
  EXPECT_EQ(LessThan, BytesOf({ 1, 2, 3 }).Compare(PIntArray(1)));
}

TEST(ArrayClone, CloneIsAPrivateCopyOfTheSameType)
{
  PBYTEArray bytes = BytesOf({ 1, 2, 3 });
  std::unique_ptr<PObject> clone(bytes.Clone());
  ASSERT_NE(nullptr, dynamic_cast<PBYTEArray *>(clone.get()));
  PBYTEArray & copy = *static_cast<PBYTEArray *>(clone.get());
  EXPECT_EQ(bytes, copy);
  // Unlike a copy construction, the clone does not share the buffer.
  EXPECT_NE(static_cast<const BYTE *>(bytes), static_cast<const BYTE *>(copy));

  PIntArray numbers(2);
  std::unique_ptr<PObject> numbersClone(numbers.Clone());
  EXPECT_NE(nullptr, dynamic_cast<PIntArray *>(numbersClone.get()));

  PCharArray chars("ab", 2);
  std::unique_ptr<PObject> charsClone(chars.Clone());
  EXPECT_NE(nullptr, dynamic_cast<PCharArray *>(charsClone.get()));
  EXPECT_EQ(chars, *charsClone);
}

TEST(ArrayPrinting, ScalarSeparatorsComeFromTheFill)
{
  PIntArray numbers(3);
  numbers[0] = 1;
  numbers[1] = 2;
  numbers[2] = 3;

  struct Case
  {
    char fill;
    const char * expected;
  } cases[] = {
    { ',', "1,2,3" },
    { '\n', "1\n2\n3\n" },
    { '\0', "123" },
    { ' ', "1 2 3" },
  };
  // At width 0 the fill acts as a separator: a newline follows every element, the last included; a
  // null fill means no separator; any other fill goes only between elements.
  for (const Case & c : cases) {
    std::ostringstream out;
    out.fill(c.fill);
    out << numbers;
    EXPECT_EQ(c.expected, out.str()) << int(c.fill);
  }

  std::ostringstream wide;
  wide.fill(',');
  wide.width(3);
  wide << numbers;
  // Each number is padded to width 3 with the fill, and the same fill separates them: ",,1" then
  // "," then ",,2".
  EXPECT_EQ(",,1,,,2,,,3", wide.str());
}

TEST(ArrayPrinting, CharArrayPadsToWidth)
{
  const PCharArray chars("ab", 2);
  EXPECT_EQ("ab", Printed(chars));
  // Padding goes before the characters by default; std::left moves it after.
  EXPECT_EQ("...ab", Printed(chars, [](std::ostream & s) { s.width(5); s.fill('.'); }));
  EXPECT_EQ("ab...", Printed(chars, [](std::ostream & s) { s.width(5); s.fill('.'); s << std::left; }));
}

TEST(ArrayPrinting, ByteDumpLayout)
{
  PBYTEArray bytes(20);
  for (PINDEX i = 0; i < 20; ++i)
    bytes[i] = static_cast<BYTE>(0x41 + i);

  const std::string indent(6, ' '); // the default precision
  std::string line1 = indent;
  for (int j = 0; j < 16; ++j)
    line1 += std::string(j == 8 ? " " : "") + " " + std::to_string(65 + j) + " ";
  line1 += "  ABCDEFGHIJKLMNOP";
  std::string line2 = indent;
  for (int j = 0; j < 16; ++j)
    line2 += std::string(j == 8 ? " " : "") + (j < 4 ? " " + std::to_string(81 + j) : "   ") + " ";
  line2 += "  QRST";
  EXPECT_EQ(line1 + "\n" + line2, Printed(bytes));

  // Two per line, hex values zero-filled, the extra space before column 1.
  EXPECT_EQ("0a  0b \n0c  ",
            Printed(BytesOf({ 10, 11, 12 }), [](std::ostream & s) {
              s << std::hex << std::fixed;
              s.width(2);
              s.precision(0);
            }).substr(0, 12));

  const std::string noChars = Printed(BytesOf({ 1 }), [](std::ostream & s) {
    s << std::fixed;
    s.precision(0);
  });
  // With std::fixed the character column is left out, so byte 1 shows no '.'.
  EXPECT_EQ(std::string::npos, noChars.find('.'));
  const std::string withChars = Printed(BytesOf({ 1 }), [](std::ostream & s) { s.precision(0); });
  // Without fixed, the unprintable byte 1 shows as '.' at the end of the line.
  EXPECT_EQ('.', withChars.back());
}

TEST(ArrayPrinting, ByteDumpRestoresTheFill)
{
  std::ostringstream out;
  out.fill('*');
  out << std::hex << BytesOf({ 1 });
  // The dump changes the fill while it prints but puts the caller's fill back.
  EXPECT_EQ('*', out.fill());
}

TEST(ArrayReading, ScalarsUntilTheStreamFails)
{
  PIntArray numbers;
  // Reading stops when 'x' fails to parse as an int; the three numbers before it are kept.
  std::istringstream in("4 -5 6 x");
  in >> numbers;
  ASSERT_EQ(3, numbers.GetSize());
  EXPECT_EQ(-5, numbers[1]);
  EXPECT_EQ(6, numbers[2]);
}

TEST(ArrayReading, BytesKeepTheLowEightBits)
{
  PBYTEArray bytes;
  // 258 is stored as 2, its low eight bits.
  std::istringstream in("1 258 255");
  in >> bytes;
  EXPECT_EQ(BytesOf({ 1, 2, 255 }), bytes);

  PBYTEArray hex;
  std::istringstream hexIn("ff 10");
  // The std::hex flag also applies to each element read.
  hexIn >> std::hex >> hex;
  EXPECT_EQ(BytesOf({ 255, 16 }), hex);

  PBYTEArray many;
  std::string text;
  for (int i = 0; i < 250; ++i)
    text += "7 ";
  std::istringstream manyIn(text);
  manyIn >> many;
  EXPECT_EQ(250, many.GetSize());
}

TEST(ArrayReading, CharArrayCountsTheFailingAttempt)
{
  PCharArray chars;
  std::istringstream in("a b");
  in >> chars;
  // The failed read at end of input still leaves a third, '\0' element, so the size is 3.
  ASSERT_EQ(3, chars.GetSize());
  EXPECT_EQ('a', chars[0]);
  EXPECT_EQ('b', chars[1]);
  EXPECT_EQ('\0', chars[2]);
}

TEST(ArrayReading, ElementsOfUnknownTypeFailTheStream)
{
  PBaseArray<int> plain(2);
  std::istringstream in("1 2");
  in >> plain;
  // The plain template, unlike PIntArray, ends with the stream failed and the array empty.
  EXPECT_TRUE(in.fail());
  EXPECT_EQ(0, plain.GetSize());
}

TEST(ArrayReading, ReadingNeverChangesACopy)
{
  // Each array already has the size its reader starts from, so without a
  // private copy the reader would write into the buffer it shares.
  PBYTEArray bytes(100);
  const PBYTEArray byteCopy(bytes);
  std::istringstream byteIn("1 2 3");
  byteIn >> bytes;
  EXPECT_EQ(PBYTEArray(100), byteCopy);
  EXPECT_EQ(BytesOf({ 1, 2, 3 }), bytes);

  PCharArray chars(100);
  const PCharArray charCopy(chars);
  std::istringstream charIn("xyz");
  charIn >> chars;
  EXPECT_EQ(PCharArray(100), charCopy);
  EXPECT_EQ('x', chars[0]);

  PIntArray numbers(1);
  const PIntArray numberCopy(numbers);
  std::istringstream numberIn("7");
  numberIn >> numbers;
  // The copy keeps 0 after 7 is read into the original.
  EXPECT_EQ(0, numberCopy[0]);
  EXPECT_EQ(7, numbers[0]);
}
