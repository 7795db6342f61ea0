veltrune_add_fuzzer(fuzz_json_value
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/JSONValueFuzz.cpp
    LIBRARIES veltrune_hosted)
