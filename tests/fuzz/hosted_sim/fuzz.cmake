veltrune_add_fuzzer(fuzz_hosted_sim
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostedSimFuzz.cpp
    LIBRARIES veltrune_hostedsim)
