veltrune_add_fuzzer(fuzz_driver_descriptor
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DriverDescriptorFuzz.cpp
    LIBRARIES veltrune_driver)
