veltrune_add_fuzzer(fuzz_platform_text_files
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlatformTextFilesFuzz.cpp
    LIBRARIES veltrune_platform)
