veltrune_add_fuzzer(fuzz_agent_health
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/AgentHealthFuzz.cpp
    LIBRARIES veltrune_hosted)
