/* SPDX-License-Identifier: Apache-2.0 */
/* Converts a file to PDF/A and signs it. The secret comes from the environment, where other users cannot see it. */

#include <quarnel/quarnel.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  /* A message into a pipe whose reader has gone, or beyond the limit on the size of files, fails as a write, as the
     library's own writes do, so that the status still tells how the run went rather than a signal ending it. */
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  if (argc < 4 || argc > 5) {
    fputs("Usage: QUARNEL_SECRET=password-or-PIN quarnel-sign INPUT OUTPUT COMMON-NAME [PKCS11-MODULE]\n", stderr);
    return 2;
  }
  QuarnelInitialize();
  TQuarnelConverter* converter = QuarnelCreateObject();

  const float rect[] = {36, 36, 236, 96};
  TQuarnelSignature* signature = QuarnelSignatureCreateObject();
  QuarnelSignatureSetNameA(signature, argv[3]);
  QuarnelSignatureSetReasonA(signature, "Archived");
  QuarnelSignatureSetRect(signature, rect);
  QuarnelAddSignature(converter, signature);
  QuarnelSignatureDestroyObject(signature);

  const char* module = argv[4];
  QuarnelSetSessionPropertyStringA(converter, module ? "PIN" : "Password", getenv("QUARNEL_SECRET"));
  const int succeeded =
      QuarnelBeginSessionA(converter, module) && QuarnelConvertA(converter, argv[1], NULL, argv[2], NULL);
  if (!succeeded) fprintf(stderr, "quarnel-sign: error 0x%08X\n", (unsigned)QuarnelGetErrorCode(converter));

  QuarnelDestroyObject(converter);
  QuarnelTerminate();
  QuarnelUnInitialize();
  return !succeeded;
}
