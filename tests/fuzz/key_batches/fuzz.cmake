veltrune_add_fuzzer(fuzz_key_batches
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/KeyBatchesFuzz.cpp ${PROJECT_SOURCE_DIR}/desktop-driver/keys/KeyBatches.cpp)
