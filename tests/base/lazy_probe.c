// SPDX-License-Identifier: Apache-2.0
// A library that the lazy-library test loads at its first call through generated entry points. Its functions give
// back every argument that reached them, in registers and on the stack.
#include "lazy_probe.h"

#include <stdarg.h>

double quarnel_lazy_probe_fixed(struct TProbeArguments* arguments, int a, int b, int c, int d, int e, double x0,
                                double x1, double x2, double x3, double x4, double x5, double x6, double x7,
                                long onStack, double realOnStack) {
  const int integers[] = {a, b, c, d, e};
  const double reals[] = {x0, x1, x2, x3, x4, x5, x6, x7};
  for (int i = 0; i < 5; ++i) arguments->integers[i] = integers[i];
  for (int i = 0; i < 8; ++i) arguments->reals[i] = reals[i];
  arguments->onStack = onStack;
  arguments->realOnStack = realOnStack;
  return x0 + x7 + realOnStack;
}

// A variadic function learns from %al how many vector registers hold arguments.
long quarnel_lazy_probe_variadic(struct TProbeArguments* arguments, int count, ...) {
  va_list list;
  va_start(list, count);
  for (int i = 0; i < count; ++i) arguments->reals[i] = va_arg(list, double);
  arguments->onStack = va_arg(list, long);
  va_end(list);
  return count;
}
