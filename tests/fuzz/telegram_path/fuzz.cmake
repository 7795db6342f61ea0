veltrune_add_fuzzer(fuzz_telegram_path
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/TelegramPathFuzz.cpp
    LIBRARIES veltrune_hosted)
