# SPDX-License-Identifier: Apache-2.0
target_link_libraries(render_test PRIVATE Freetype::Freetype)
