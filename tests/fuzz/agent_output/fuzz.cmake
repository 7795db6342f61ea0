veltrune_add_fuzzer(fuzz_agent_output
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/AgentOutputFuzz.cpp
    LIBRARIES veltrune_hosted)
