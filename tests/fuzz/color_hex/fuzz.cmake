veltrune_add_fuzzer(fuzz_color_hex
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ColorHexFuzz.cpp
    LIBRARIES veltrune_ui)
