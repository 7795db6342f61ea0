veltrune_add_fuzzer(fuzz_driver_request
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DriverRequestFuzz.cpp
    LIBRARIES veltrune_driver)
