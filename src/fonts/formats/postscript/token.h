// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/string_table.h"
#include "base/text_hash.h"

namespace PS {

// The kind of a token. Every operator of the language is a kind of its own, counted from FirstOperator; name one with
// Operator("def").
enum class Token : int32_t {
  Integer = 1,
  Real,
  String,
  LiteralName,
  ExecutableName,  // A name that is no operator.
  ArrayBegin,
  ArrayEnd,
  ProcedureBegin,
  ProcedureEnd,
  DictionaryBegin,
  DictionaryEnd,
  Invalid,
  EndOfInput,
  FirstOperator,
};

// Sorted by byte value.
// clang-format off
inline constexpr std::array<std::string_view, 333> kOperatorNameList = {
    "FontDirectory", "GlobalFontDirectory", "ISOLatin1Encoding", "StandardEncoding", "UserObjects", "abs", "add",
    "aload", "anchorsearch", "and", "arc", "arcn", "arct", "arcto", "array", "ashow", "astore", "atan", "awidthshow",
    "begin", "bind", "bitshift", "bytesavailable", "cachestatus", "ceiling", "charpath", "clear", "cleardictstack",
    "cleartomark", "clip", "clippath", "cliprestore", "clipsave", "closefile", "closepath", "colorimage", "composefont",
    "concat", "concatmatrix", "copy", "copypage", "cos", "count", "countdictstack", "countexecstack", "counttomark",
    "cshow", "currentblackgeneration", "currentcacheparams", "currentcmykcolor", "currentcolor",
    "currentcolorrendering", "currentcolorscreen", "currentcolorspace", "currentcolortransfer", "currentdash",
    "currentdevparams", "currentdict", "currentfile", "currentflat", "currentfont", "currentglobal", "currentgray",
    "currentgstate", "currenthalftone", "currenthsbcolor", "currentlinecap", "currentlinejoin", "currentlinewidth",
    "currentmatrix", "currentmiterlimit", "currentobjectformat", "currentoverprint", "currentpacking",
    "currentpagedevice", "currentpoint", "currentrgbcolor", "currentscreen", "currentsmoothness", "currentstrokeadjust",
    "currentsystemparams", "currenttransfer", "currentundercolorremoval", "curveto", "cvi", "cvlit", "cvn", "cvr",
    "cvrs", "cvs", "cvx", "def", "defaultmatrix", "definefont", "defineresource", "defineuserobject", "deletefile",
    "dict", "dictstack", "div", "dtransform", "dup", "echo", "end", "eoclip", "eofill", "eq", "erasepage", "errordict",
    "exch", "exec", "execform", "execstack", "execuserobject", "executeonly", "executive", "exit", "exp", "false",
    "file", "filenameforall", "fileposition", "fill", "filter", "findcolorrendering", "findencoding", "findfont",
    "findresource", "flattenpath", "floor", "flush", "flushfile", "for", "forall", "gcheck", "ge", "get", "getinterval",
    "globaldict", "glyphshow", "grestore", "grestoreall", "gsave", "gstate", "gt", "identmatrix", "idiv", "idtransform",
    "if", "ifelse", "image", "imagemask", "index", "ineofill", "ineoufill", "infill", "initclip", "initgraphics",
    "initmatrix", "instroke", "inufill", "inustroke", "invertmatrix", "itransform", "known", "kshow", "languagelevel",
    "le", "length", "lineto", "ln", "load", "log", "loop", "lt", "makefont", "makepattern", "mark", "matrix",
    "maxlength", "mod", "moveto", "mul", "ne", "neg", "newpath", "noaccess", "not", "null", "nulldevice", "or",
    "packedarray", "pathbbox", "pathforall", "pop", "print", "printobject", "product", "prompt", "pstack", "put",
    "putinterval", "quit", "rand", "rcheck", "rcurveto", "read", "readhexstring", "readline", "readonly", "readstring",
    "realtime", "rectclip", "rectfill", "rectstroke", "renamefile", "repeat", "resetfile", "resourceforall",
    "resourcestatus", "restore", "reversepath", "revision", "rlineto", "rmoveto", "roll", "rootfont", "rotate", "round",
    "rrand", "run", "save", "scale", "scalefont", "search", "selectfont", "serialnumber", "setblackgeneration",
    "setbox", "setcachedevice", "setcachedevice2", "setcachelimit", "setcacheparams", "setcharwidth", "setcmykcolor",
    "setcolor", "setcolorrendering", "setcolorscreen", "setcolorspace", "setcolortransfer", "setdash", "setdevparams",
    "setfileposition", "setflat", "setfont", "setglobal", "setgray", "setgstate", "sethalftone", "sethsbcolor",
    "setlinecap", "setlinejoin", "setlinewidth", "setmatrix", "setmiterlimit", "setobjectformat", "setoverprint",
    "setpacking", "setpagedevice", "setpattern", "setrgbcolor", "setscreen", "setsmoothness", "setstrokeadjust",
    "setsystemparams", "settransfer", "setucacheparams", "setundercolorremoval", "setvmreclaim", "shfill", "show",
    "showpage", "sin", "sqrt", "srand", "stack", "start", "startjob", "status", "statusdict", "stop", "stopped",
    "store", "string", "stringwidth", "stroke", "strokepath", "sub", "systemdict", "token", "transform", "translate",
    "true", "truncate", "type", "uappend", "ucache", "ucachestatus", "ueofill", "ufill", "undef", "undefinefont",
    "undefineresource", "undefineuserobject", "upath", "userdict", "usertime", "ustroke", "ustrokepath", "version",
    "vmreclaim", "vmstatus", "wcheck", "where", "widthshow", "write", "writehexstring", "writeobject", "writestring",
    "xcheck", "xor", "xshow", "yshow",
};
// clang-format on
inline constexpr auto kOperatorNames = ZEB::MakeStringTable<kOperatorNameList>();

// The operators by ZEB::HashText, with linear probing: index + 1, or 0 for a free slot. A scanner looks up every name
// it reads here.
inline constexpr size_t kOperatorSlotCount = 1024;
inline constexpr auto kOperatorSlots = [] {
  std::array<uint16_t, kOperatorSlotCount> slots{};
  for (size_t index = 0; index < kOperatorNames.size(); ++index) {
    size_t slot = ZEB::HashText(kOperatorNames[index]) % kOperatorSlotCount;
    while (slots[slot] != 0) slot = (slot + 1) % kOperatorSlotCount;
    slots[slot] = static_cast<uint16_t>(index + 1);
  }
  return slots;
}();

constexpr std::optional<Token> FindOperator(std::string_view name) {
  for (size_t slot = ZEB::HashText(name) % kOperatorSlotCount;; slot = (slot + 1) % kOperatorSlotCount) {
    const size_t entry = kOperatorSlots[slot];
    if (entry == 0) return std::nullopt;
    if (kOperatorNames[entry - 1] == name)
      return static_cast<Token>(static_cast<int32_t>(Token::FirstOperator) + entry - 1);
  }
}

// The kind of an operator's token. A name that is no operator does not compile.
consteval Token Operator(std::string_view name) { return FindOperator(name).value(); }

// For `switch (NumberOf(kind))` with `case OperatorNumber("def")`.
constexpr int32_t NumberOf(Token kind) { return static_cast<int32_t>(kind); }
consteval int32_t OperatorNumber(std::string_view name) { return NumberOf(Operator(name)); }

}  // namespace PS
