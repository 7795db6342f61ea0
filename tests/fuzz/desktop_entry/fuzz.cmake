veltrune_add_fuzzer(fuzz_desktop_entry
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DesktopEntryFuzz.cpp
    LIBRARIES veltrune_platform)
