target_link_libraries(render_test PRIVATE Freetype::Freetype)
