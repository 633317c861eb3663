/* SPDX-License-Identifier: Apache-2.0 */
#ifndef QUARNEL_EXPORT_H
#define QUARNEL_EXPORT_H

#ifdef __cplusplus
/* Exports a function from the shared library, with C linkage under C++. */
#define QUARNEL_API extern "C" __attribute__((visibility("default")))
#else
#include <uchar.h>
#define QUARNEL_API __attribute__((visibility("default")))
#endif

#endif
