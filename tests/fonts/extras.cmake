target_link_libraries(fonts_test PRIVATE Freetype::Freetype)
