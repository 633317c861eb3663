/* SPDX-License-Identifier: Apache-2.0 */
#include <quarnel/quarnel.h>
#include <stdio.h>

int main(int argc, char** argv) {
  /* Exit status 2 means wrong usage, 1 a failed conversion. */
  if (argc != 3) return 2;
  QuarnelInitialize();
  TQuarnelConverter* converter = QuarnelCreateObject();
  QuarnelSetCompliance(converter, ePDFA2b);
  int32_t converted = QuarnelConvertA(converter, argv[1], NULL, argv[2], "");
  /* The message is asked of the converter, so this comes before the converter is destroyed. */
  if (!converted) fprintf(stderr, "%s\n", QuarnelGetErrorMessageA(converter));
  QuarnelDestroyObject(converter);
  QuarnelUnInitialize();
  return converted ? 0 : 1;
}
