veltrune_add_fuzzer(fuzz_sign_in_answer
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SignInAnswerFuzz.cpp
    LIBRARIES veltrune_hosted)
