# SPDX-License-Identifier: Apache-2.0
# The XML document test has libxml2's allocations fail.
target_link_libraries(xmp_test PRIVATE LibXml2::LibXml2)
