veltrune_add_fuzzer(fuzz_desktop_tree
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DesktopTreeFuzz.cpp
    LIBRARIES veltrune_desktop_simulator)
