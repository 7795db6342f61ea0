veltrune_add_fuzzer(fuzz_store_refresh
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/StoreRefreshFuzz.cpp
    LIBRARIES veltrune_hosted)
