veltrune_add_fuzzer(fuzz_hosted_api
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostedAPIFuzz.cpp
    LIBRARIES veltrune_hosted)
