veltrune_add_fuzzer(fuzz_http_answer
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/HTTPAnswerFuzz.cpp
    LIBRARIES veltrune_hosted)
