// SPDX-License-Identifier: Apache-2.0
#pragma once

// The operands of Tr (ISO 32000-1, table 106).
namespace PDF::TextMode {

inline constexpr int kFill = 0;
inline constexpr int kStroke = 1;
inline constexpr int kFillStroke = 2;
inline constexpr int kInvisible = 3;
// Added to one of the four above.
inline constexpr int kClip = 4;

constexpr bool Fills(int mode) { return mode % kClip == kFill || mode % kClip == kFillStroke; }
constexpr bool Strokes(int mode) { return mode % kClip == kStroke || mode % kClip == kFillStroke; }
constexpr bool Clips(int mode) { return mode >= kClip; }

}  // namespace PDF::TextMode
