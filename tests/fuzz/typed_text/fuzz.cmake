veltrune_add_fuzzer(fuzz_typed_text
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/TypedTextFuzz.cpp
    LIBRARIES veltrune_desktop_simulator)
