// SPDX-License-Identifier: Apache-2.0
// Points the sanitizers of a libFuzzer build at the symbolizer found when it was configured, so that the traces of
// a finding name their functions and lines. The environment's ASAN_OPTIONS and UBSAN_OPTIONS still come after this.

extern "C" const char* __asan_default_options() { return "external_symbolizer_path=" QUARNEL_SYMBOLIZER; }
extern "C" const char* __ubsan_default_options() { return "external_symbolizer_path=" QUARNEL_SYMBOLIZER; }
