veltrune_add_fuzzer(fuzz_field_read_back
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/FieldReadBackFuzz.cpp ${PROJECT_SOURCE_DIR}/desktop-driver/keys/FieldReadBack.cpp)
