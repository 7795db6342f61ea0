veltrune_add_fuzzer(fuzz_ops_answers
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/OpsAnswersFuzz.cpp
    LIBRARIES veltrune_hosted)
