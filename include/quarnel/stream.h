/* SPDX-License-Identifier: Apache-2.0 */
/* Streams that the caller implements and hands to the library. */

#ifndef QUARNEL_STREAM_H
#define QUARNEL_STREAM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A byte stream described by callbacks, each of which may be NULL. The library copies the record, so it need not
 * outlive the call that takes it. */
typedef struct TQuarnelStreamDescriptor {
  /* The total length in bytes, or -1 when it is unknown. */
  int64_t (*pfGetLength)(void* pHandle);
  /* Moves to an absolute position and returns 1; any other result is a failure. Makes the stream seekable. */
  int32_t (*pfSeek)(void* pHandle, uint64_t position);
  /* The current position, or -1 when it is unknown. */
  int64_t (*pfTell)(void* pHandle);
  /* Reads at most `size` bytes and returns their number: 0 at the end, (size_t)-1 on failure. An end short of the
   * length that pfGetLength gives, or data beyond it, is a failure. */
  size_t (*pfRead)(void* pHandle, void* pData, size_t size);
  /* Writes at most `size` bytes and returns their number, or (size_t)-1 on failure. */
  size_t (*pfWrite)(void* pHandle, const void* pData, size_t size);
  /* Called once, when the library no longer needs the stream. */
  void (*pfRelease)(void* pHandle);
  /* The first argument of every callback. */
  void* pHandle;
} TQuarnelStreamDescriptor;

#ifdef __cplusplus
}
#endif

#endif
