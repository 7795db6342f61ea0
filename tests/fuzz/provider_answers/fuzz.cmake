veltrune_add_fuzzer(fuzz_provider_answers
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProviderAnswersFuzz.cpp
    LIBRARIES veltrune_hosted)
