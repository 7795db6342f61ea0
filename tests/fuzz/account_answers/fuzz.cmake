veltrune_add_fuzzer(fuzz_account_answers
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/AccountAnswersFuzz.cpp
    LIBRARIES veltrune_hosted)
