// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "codecs/fax/bit_io.h"
#include "codecs/fax/row.h"

// The code words of ITU-T T.4, which T.6 shares.

namespace FAX {

// Builds the code words as constants from strings of binary digits and maps run lengths to them.
// The encoder and the decoder's tables both take their run codes from GetRunCode, so the two
// directions cannot disagree. Run tables are indexed by length, or by length in steps of 64, which
// makes the order of their elements part of their meaning.
consteval SCode Code(std::string_view digits) {
  // The length is stored apart because leading zeros vanish from the value: "010" and "10" both
  // have the bits 2 and differ only in length.
  SCode code{0, static_cast<uint8_t>(digits.size())};
  // Each digit enters from the right, so "0001" ends as bits 1 with length 4. The value has room
  // for 16 digits; the longest code here has 13.
  for (const char digit : digits) code.bits = static_cast<uint16_t>(code.bits << 1 | (digit - '0'));
  return code;
}

// Eleven zeros and a one. No other code word here starts with more than eight zeros, which is why
// the decoder can take twelve bits with a value of 0 or 1 as fill or an EOL.
inline constexpr SCode kEndOfLine = Code("000000000001");
// The bit in front of a row of mixed coding.
inline constexpr SCode kOneDimensionalTag = Code("1");
inline constexpr SCode kTwoDimensionalTag = Code("0");
// The EOLs that close a page: RTC in T.4, EOFB in T.6.
inline constexpr int kReturnToControlLength = 6;
// Counted in EOLs, not in bits: two of them make 24 bits, which still fit into one Peek.
inline constexpr int kEndOfBlockLength = 2;

// Table 4: the modes of two-dimensional coding. The vertical codes stand for a1 - b1 from -3 to 3.
inline constexpr SCode kPass = Code("0001");
// Two runs follow, the first in the current colour and the second in the opposite one, so the
// colour is the same again afterwards.
inline constexpr SCode kHorizontal = Code("001");
// A larger distance between a1 and b1 has no vertical code and needs horizontal mode.
inline constexpr int kMaxVerticalOffset = 3;
// The index is the offset plus kMaxVerticalOffset: a1 two pixels left of b1 takes element 1,
// "000010", and a1 equal to b1 takes element 3, the single bit "1".
inline constexpr SCode kVertical[] = {Code("0000010"), Code("000010"), Code("010"),    Code("1"),
                                      Code("011"),     Code("000011"), Code("0000011")};
// Its eight leading zeros are one more than any run code has, so a lookup among the runs fails on
// it and it has to be tested separately.
inline constexpr SCode kExtension1D = Code("000000001");
// Seven bits, as long as the longest vertical codes, so it fits into the same lookup table as the
// other modes.
inline constexpr SCode kExtension2D = Code("0000001");
// Follows an extension code.
inline constexpr SCode kUncompressedMode = Code("111");

// Table 2: runs of 0 to 63 pixels.
inline constexpr SCode kWhiteTerminating[] = {
    Code("00110101"), Code("000111"),   Code("0111"),     Code("1000"),     Code("1011"),     Code("1100"),
    Code("1110"),     Code("1111"),     Code("10011"),    Code("10100"),    Code("00111"),    Code("01000"),
    Code("001000"),   Code("000011"),   Code("110100"),   Code("110101"),   Code("101010"),   Code("101011"),
    Code("0100111"),  Code("0001100"),  Code("0001000"),  Code("0010111"),  Code("0000011"),  Code("0000100"),
    Code("0101000"),  Code("0101011"),  Code("0010011"),  Code("0100100"),  Code("0011000"),  Code("00000010"),
    Code("00000011"), Code("00011010"), Code("00011011"), Code("00010010"), Code("00010011"), Code("00010100"),
    Code("00010101"), Code("00010110"), Code("00010111"), Code("00101000"), Code("00101001"), Code("00101010"),
    Code("00101011"), Code("00101100"), Code("00101101"), Code("00000100"), Code("00000101"), Code("00001010"),
    Code("00001011"), Code("01010010"), Code("01010011"), Code("01010100"), Code("01010101"), Code("00100100"),
    Code("00100101"), Code("01011000"), Code("01011001"), Code("01011010"), Code("01011011"), Code("01001010"),
    Code("01001011"), Code("00110010"), Code("00110011"), Code("00110100")};
// The index is the run length. Element 0 is needed as well, because a run that is a multiple of 64
// still has to end with a terminating code: 64 black pixels are "0000001111" followed by
// "0000110111".
inline constexpr SCode kBlackTerminating[] = {
    Code("0000110111"),   Code("010"),          Code("11"),           Code("10"),           Code("011"),
    Code("0011"),         Code("0010"),         Code("00011"),        Code("000101"),       Code("000100"),
    Code("0000100"),      Code("0000101"),      Code("0000111"),      Code("00000100"),     Code("00000111"),
    Code("000011000"),    Code("0000010111"),   Code("0000011000"),   Code("0000001000"),   Code("00001100111"),
    Code("00001101000"),  Code("00001101100"),  Code("00000110111"),  Code("00000101000"),  Code("00000010111"),
    Code("00000011000"),  Code("000011001010"), Code("000011001011"), Code("000011001100"), Code("000011001101"),
    Code("000001101000"), Code("000001101001"), Code("000001101010"), Code("000001101011"), Code("000011010010"),
    Code("000011010011"), Code("000011010100"), Code("000011010101"), Code("000011010110"), Code("000011010111"),
    Code("000001101100"), Code("000001101101"), Code("000011011010"), Code("000011011011"), Code("000001010100"),
    Code("000001010101"), Code("000001010110"), Code("000001010111"), Code("000001100100"), Code("000001100101"),
    Code("000001010010"), Code("000001010011"), Code("000000100100"), Code("000000110111"), Code("000000111000"),
    Code("000000100111"), Code("000000101000"), Code("000001011000"), Code("000001011001"), Code("000000101011"),
    Code("000000101100"), Code("000001011010"), Code("000001100110"), Code("000001100111")};

// Table 3a: runs of 64 to 1728 pixels, in steps of 64.
inline constexpr SCode kWhiteMakeUp[] = {
    Code("11011"),     Code("10010"),     Code("010111"),    Code("0110111"),   Code("00110110"),  Code("00110111"),
    Code("01100100"),  Code("01100101"),  Code("01101000"),  Code("01100111"),  Code("011001100"), Code("011001101"),
    Code("011010010"), Code("011010011"), Code("011010100"), Code("011010101"), Code("011010110"), Code("011010111"),
    Code("011011000"), Code("011011001"), Code("011011010"), Code("011011011"), Code("010011000"), Code("010011001"),
    Code("010011010"), Code("011000"),    Code("010011011")};
// Element i stands for (i + 1) * 64 pixels. It must have as many elements as kWhiteMakeUp, because
// GetRunCode uses the size of the white table for both colours.
inline constexpr SCode kBlackMakeUp[] = {
    Code("0000001111"),    Code("000011001000"),  Code("000011001001"),  Code("000001011011"),  Code("000000110011"),
    Code("000000110100"),  Code("000000110101"),  Code("0000001101100"), Code("0000001101101"), Code("0000001001010"),
    Code("0000001001011"), Code("0000001001100"), Code("0000001001101"), Code("0000001110010"), Code("0000001110011"),
    Code("0000001110100"), Code("0000001110101"), Code("0000001110110"), Code("0000001110111"), Code("0000001010010"),
    Code("0000001010011"), Code("0000001010100"), Code("0000001010101"), Code("0000001011010"), Code("0000001011011"),
    Code("0000001100100"), Code("0000001100101")};

// Table 3b: runs of 1792 to 2560 pixels of either colour.
inline constexpr SCode kLongMakeUp[] = {
    Code("00000001000"),  Code("00000001100"),  Code("00000001101"),  Code("000000010010"), Code("000000010011"),
    Code("000000010100"), Code("000000010101"), Code("000000010110"), Code("000000010111"), Code("000000011100"),
    Code("000000011101"), Code("000000011110"), Code("000000011111")};

// Also the border between the two kinds of code: a value below it ends a run, while a value from
// it upwards needs another code after it.
inline constexpr int kMakeUpStep = 64;
// The last of the 13 shared codes: (27 + 13) * 64. A longer run repeats this code.
inline constexpr int kLongestMakeUp = 2560;

// `length` is below kMakeUpStep, or a multiple of it up to kLongestMakeUp.
constexpr SCode GetRunCode(Color color, int length) {
  const bool isWhite = color == Color::White;
  if (length < kMakeUpStep) return isWhite ? kWhiteTerminating[length] : kBlackTerminating[length];
  // Make-up codes start at 64 pixels, hence the - 1: 128 gives index 1, and 1792 gives 27, the
  // first index beyond the coloured tables.
  const auto index = static_cast<size_t>(length / kMakeUpStep - 1);
  // Colour plays no part from here on: 1792 takes element 0 and 2560 takes element 12, the last.
  if (index >= std::size(kWhiteMakeUp)) return kLongMakeUp[index - std::size(kWhiteMakeUp)];
  return isWhite ? kWhiteMakeUp[index] : kBlackMakeUp[index];
}

}  // namespace FAX
