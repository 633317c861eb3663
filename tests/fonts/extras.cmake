# SPDX-License-Identifier: Apache-2.0
target_link_libraries(fonts_test PRIVATE Freetype::Freetype)
