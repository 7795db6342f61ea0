veltrune_add_fuzzer(fuzz_incoming_link
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/IncomingLinkFuzz.cpp
    LIBRARIES veltrune_hosted)
