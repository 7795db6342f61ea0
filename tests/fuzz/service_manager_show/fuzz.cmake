veltrune_add_fuzzer(fuzz_service_manager_show
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ServiceManagerShowFuzz.cpp
    LIBRARIES veltrune_hosted)
