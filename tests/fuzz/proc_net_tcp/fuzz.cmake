find_package(Qt6 6.4 REQUIRED COMPONENTS Network)
veltrune_add_fuzzer(fuzz_proc_net_tcp
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProcNetTcpFuzz.cpp ${PROJECT_SOURCE_DIR}/hosted/local/ProcNetTcp.cpp
    LIBRARIES Qt6::Network)
