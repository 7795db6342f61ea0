veltrune_add_fuzzer(fuzz_atspi_facts
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/AtspiFactsFuzz.cpp
    LIBRARIES veltrune_driver)
