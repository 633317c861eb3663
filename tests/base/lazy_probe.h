// SPDX-License-Identifier: Apache-2.0
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// What a probe received.
struct TProbeArguments {
  int integers[5];
  double reals[8];
  long onStack;
  double realOnStack;
};

// On x86-64 Linux the pointer and five ints fill the integer registers and eight doubles the
// vector registers, so the last two arguments go on the stack.
double quarnel_lazy_probe_fixed(struct TProbeArguments* arguments, int a, int b, int c, int d, int e, double x0,
                                double x1, double x2, double x3, double x4, double x5, double x6, double x7,
                                long onStack, double realOnStack);
// Takes count doubles, at most 8, then one long.
long quarnel_lazy_probe_variadic(struct TProbeArguments* arguments, int count, ...);

#ifdef __cplusplus
}
#endif
