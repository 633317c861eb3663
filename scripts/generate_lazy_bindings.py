#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Makes the entry points of a shared library that is loaded when one of its functions is first called.

usage: generate_lazy_bindings.py NAME SONAME SYMBOLS_TXT OUTPUT_CPP

For every function named in SYMBOLS_TXT (one a line; # starts a comment) the output defines a hidden function of that
name which jumps through a slot of a table. A slot starts out at a thunk that has the library loaded and every slot set
to its function, so that later calls jump straight to it. The code is for x86-64 and the System V calling convention:
the thunk keeps every register that can carry an argument, and describes its frame, so that the error thrown for a
library that cannot be loaded passes through it to the caller.
"""

import re
import sys
from pathlib import Path

BANNER = "// Generated from {source} by scripts/generate_lazy_bindings.py. Do not edit.\n"
SYMBOL = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")

# The thunk's frame: seven saved integer registers, then eight vector registers and padding that leave the stack
# aligned to 16 bytes for the call, as the index pushed on entry left it at a multiple of 16.
COMMON = """\
  .pushsection .text.{prefix}_bind,"ax",@progbits
  .p2align 4
  .type {prefix}_bind, @function
{prefix}_bind:
  .cfi_startproc
  .cfi_adjust_cfa_offset 8
  push %rdi
  .cfi_adjust_cfa_offset 8
  push %rsi
  .cfi_adjust_cfa_offset 8
  push %rdx
  .cfi_adjust_cfa_offset 8
  push %rcx
  .cfi_adjust_cfa_offset 8
  push %r8
  .cfi_adjust_cfa_offset 8
  push %r9
  .cfi_adjust_cfa_offset 8
  push %rax
  .cfi_adjust_cfa_offset 8
  sub $136, %rsp
  .cfi_adjust_cfa_offset 136
  movdqu %xmm0, 0(%rsp)
  movdqu %xmm1, 16(%rsp)
  movdqu %xmm2, 32(%rsp)
  movdqu %xmm3, 48(%rsp)
  movdqu %xmm4, 64(%rsp)
  movdqu %xmm5, 80(%rsp)
  movdqu %xmm6, 96(%rsp)
  movdqu %xmm7, 112(%rsp)
  mov 192(%rsp), %rdi
  call {prefix}_resolve
  mov %rax, %r11
  movdqu 0(%rsp), %xmm0
  movdqu 16(%rsp), %xmm1
  movdqu 32(%rsp), %xmm2
  movdqu 48(%rsp), %xmm3
  movdqu 64(%rsp), %xmm4
  movdqu 80(%rsp), %xmm5
  movdqu 96(%rsp), %xmm6
  movdqu 112(%rsp), %xmm7
  add $136, %rsp
  .cfi_adjust_cfa_offset -136
  pop %rax
  .cfi_adjust_cfa_offset -8
  pop %r9
  .cfi_adjust_cfa_offset -8
  pop %r8
  .cfi_adjust_cfa_offset -8
  pop %rcx
  .cfi_adjust_cfa_offset -8
  pop %rdx
  .cfi_adjust_cfa_offset -8
  pop %rsi
  .cfi_adjust_cfa_offset -8
  pop %rdi
  .cfi_adjust_cfa_offset -8
  add $8, %rsp
  .cfi_adjust_cfa_offset -8
  jmp *%r11
  .cfi_endproc
  .size {prefix}_bind, .-{prefix}_bind
  .popsection
"""

ENTRY = """\
  .pushsection .text.{symbol},"ax",@progbits
  .p2align 4
  .globl {symbol}
  .hidden {symbol}
  .type {symbol}, @function
{symbol}:
  .cfi_startproc
  jmp *{prefix}_slots+{offset}(%rip)
  .cfi_endproc
  .size {symbol}, .-{symbol}
  .popsection
"""

THUNK = """\
  .pushsection .text.{prefix}_bind,"ax",@progbits
  .type {prefix}_thunk_{index}, @function
{prefix}_thunk_{index}:
  .cfi_startproc
  push ${index}
  .cfi_adjust_cfa_offset 8
  jmp {prefix}_bind
  .cfi_endproc
  .size {prefix}_thunk_{index}, .-{prefix}_thunk_{index}
  .popsection
"""


def read_symbols(path):
    symbols = []
    for number, line in enumerate(Path(path).read_text().splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        if not SYMBOL.fullmatch(line):
            sys.exit(f"{path}:{number}: not a function name: {line}")
        symbols.append(line)
    if len(set(symbols)) != len(symbols):
        sys.exit(f"{path}: a name is listed twice")
    return symbols


def generate(name, soname, symbols, source):
    prefix = f"quarnel_lazy_{name}"
    assembly = [COMMON.format(prefix=prefix)]
    for index, symbol in enumerate(symbols):
        assembly.append(ENTRY.format(symbol=symbol, prefix=prefix, offset=8 * index))
        assembly.append(THUNK.format(prefix=prefix, index=index))
    thunks = "\n".join(f"void {prefix}_thunk_{index}();" for index in range(len(symbols)))
    slots = "\n".join(f"    reinterpret_cast<void*>(&{prefix}_thunk_{index})," for index in range(len(symbols)))
    names = "\n".join(f'    "{symbol}\\0"' for symbol in symbols)
    return f"""{BANNER.format(source=source)}
#include "base/lazy_library.h"

extern "C" {{

{thunks}

__attribute__((visibility("hidden"))) void* {prefix}_slots[] = {{
{slots}
}};

}}  // extern "C"

namespace {{

constexpr char kNames[] =
{names};

constinit ZEB::CLazyLibrary library("{soname}", {{kNames, sizeof(kNames) - 1}}, {prefix}_slots);

}}  // namespace

extern "C" __attribute__((visibility("hidden"))) void* {prefix}_resolve(unsigned long index) {{
  return library.Resolve(index);
}}

asm(R"(
{"".join(assembly)})");
"""


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    name, soname, symbols_path, output = sys.argv[1:]
    text = generate(name, soname, read_symbols(symbols_path), Path(symbols_path).name)
    output = Path(output)
    output.parent.mkdir(parents=True, exist_ok=True)
    if not output.exists() or output.read_text() != text:
        output.write_text(text)


if __name__ == "__main__":
    main()
