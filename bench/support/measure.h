// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct TQuarnelConverter;

namespace Bench {

// Processor time of the calling thread, and of the whole process, in seconds.
double ThreadSeconds();
double ProcessSeconds();
// Seconds on a steady clock.
double WallSeconds();

// The largest resident size of the process so far, in kilobytes.
long PeakKilobytes();

// The first three fields of /proc/loadavg: the machine is shared, and a figure means little without its load.
std::string LoadAverage();

// Converts a PDF held in memory through the C interface, and discards the output. On failure, `error` holds the
// converter's message.
bool ConvertInMemory(TQuarnelConverter* converter, std::string_view input, std::string* error = nullptr,
                     size_t* outputSize = nullptr);

// Converts the document as ConvertInMemory does and prints one line: what it is and how many, the processor time
// of the conversion, and the sizes. False if it failed or the document is empty.
bool MeasureConversion(std::string_view what, int count, const std::string& document);

}  // namespace Bench
