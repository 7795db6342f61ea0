veltrune_add_fuzzer(fuzz_bound_keys_record
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/BoundKeysRecordFuzz.cpp
    LIBRARIES veltrune_driver)
