veltrune_add_fuzzer(fuzz_step_up_answers
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/StepUpAnswersFuzz.cpp
    LIBRARIES veltrune_hosted)
