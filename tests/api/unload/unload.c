// SPDX-License-Identifier: Apache-2.0
// A program that loads the library, converts a file on a thread of its own and unloads the library again, several
// times over, gets back all the memory that the library took. The thread ends before each unload, so that nothing the
// thread keeps holds the library in place. Then a thread whose conversion fails, and that so keeps its error, ends
// after the library is unloaded.
#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

typedef void (*TCall)(void);
typedef void* (*TCreate)(void);
typedef void (*TDestroy)(void*);
typedef int32_t (*TConvert)(void*, const char*, const char*, const char*, const char*);

enum { kRounds = 12, kWarmRounds = 8 };
// Bytes that a round may leave allocated, once the loader and the C library have settled what they keep of their own
// over the first rounds.
enum { kSlackPerRound = 1024 };

struct SRound {
  void* library;
  const char* input;
  const char* output;
  const char* log;
  int32_t result;
};

static void* Call(void* library, const char* name) {
  void* function = dlsym(library, name);
  if (!function) {
    fprintf(stderr, "%s is missing: %s\n", name, dlerror());
    exit(1);
  }
  return function;
}

static void* Convert(void* argument) {
  struct SRound* round = argument;
  ((TCall)Call(round->library, "QuarnelInitialize"))();
  void* converter = ((TCreate)Call(round->library, "QuarnelCreateObject"))();
  round->result =
      ((TConvert)Call(round->library, "QuarnelConvertA"))(converter, round->input, NULL, round->output, round->log);
  ((TDestroy)Call(round->library, "QuarnelDestroyObject"))(converter);
  ((TCall)Call(round->library, "QuarnelUnInitialize"))();
  return NULL;
}

struct SLateRound {
  struct SRound round;
  sem_t converted;
  sem_t unloaded;
};

static void* ConvertAndWait(void* argument) {
  struct SLateRound* late = argument;
  Convert(&late->round);
  sem_post(&late->converted);
  sem_wait(&late->unloaded);
  return NULL;
}

// The thread ends once the library is unloaded, or, where what the thread keeps holds the library in place, once the
// thread is done with it.
static int EndAfterUnload(const char* library) {
  struct SLateRound late = {
      {dlopen(library, RTLD_NOW | RTLD_LOCAL), "library-unload-absent.pdf", "library-unload-absent-out.pdf", NULL, 0}};
  if (!late.round.library || sem_init(&late.converted, 0, 0) != 0 || sem_init(&late.unloaded, 0, 0) != 0) return 1;
  pthread_t thread;
  if (pthread_create(&thread, NULL, ConvertAndWait, &late) != 0) return 1;
  sem_wait(&late.converted);
  if (late.round.result == 1) {
    fprintf(stderr, "a file that is absent was converted\n");
    return 1;
  }
  if (dlclose(late.round.library) != 0) return 1;
  sem_post(&late.unloaded);
  return pthread_join(thread, NULL) != 0;
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: %s LIBRARY INPUT OUTPUT LOG\n", argv[0]);
    return 2;
  }
  size_t warm = 0;
  for (int i = 0; i < kRounds; ++i) {
    struct SRound round = {dlopen(argv[1], RTLD_NOW | RTLD_LOCAL), argv[2], argv[3], argv[4], 0};
    if (!round.library) {
      fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
      return 1;
    }
    pthread_t thread;
    if (pthread_create(&thread, NULL, Convert, &round) != 0 || pthread_join(thread, NULL) != 0) return 1;
    if (round.result != 1) {
      fprintf(stderr, "round %d: the conversion failed\n", i);
      return 1;
    }
    if (dlclose(round.library) != 0 || dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD)) {
      fprintf(stderr, "round %d: the library stays loaded\n", i);
      return 1;
    }
    const size_t used = mallinfo2().uordblks;
    if (i + 1 == kWarmRounds) warm = used;
    if (i + 1 == kRounds && used > warm + (size_t)(kRounds - kWarmRounds) * kSlackPerRound) {
      fprintf(stderr, "%zu bytes are left allocated after %d more rounds\n", used - warm, kRounds - kWarmRounds);
      return 1;
    }
  }
  return EndAfterUnload(argv[1]);
}
