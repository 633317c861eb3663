# SPDX-License-Identifier: Apache-2.0
# The lazy-library test loads zlib, and compares what it finds with the linked functions.
target_link_libraries(platform_test PRIVATE ZLIB::ZLIB)
