veltrune_add_fuzzer(fuzz_single_instance
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SingleInstanceFuzz.cpp
    LIBRARIES veltrune_screens)
