veltrune_add_fuzzer(fuzz_hosted_problem
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostedProblemFuzz.cpp
    LIBRARIES veltrune_hosted)
